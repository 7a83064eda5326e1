// The dialog seam: Qt's dialogs behind the default handlers, and what the
// functions hand to a replaced handler and give back to their callers.

#include "interface/widgets/DialogSeam.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "interface/testing/EventWait.h"
#include "interface/testing/ModalAction.h"
#include "interface/testing/QtPrinters.h"

namespace {

// The added button is the default and has index 0, which is the number the answer carries when it
// is chosen.
dialogs::MessageBoxRequest closeProjectBox() {
  dialogs::MessageBoxRequest r;
  r.icon = QMessageBox::Warning;
  r.title = "Close project";
  r.text = "A computation is running.";
  r.informativeText = "Wait for it or close anyway.";
  r.buttons = QMessageBox::Ok | QMessageBox::Cancel;
  r.addedButtons = {{"Close anyway", QMessageBox::AcceptRole}};
  r.defaultAddedButton = 0;
  return r;
}

// An added button has no StandardButton value to look it up by, so its exact text serves instead.
// The first match wins, and null means none.
QAbstractButton* buttonWithText(QMessageBox& box, const QString& text) {
  for (QAbstractButton* b : box.buttons())
    if (b->text() == text) return b;
  return nullptr;
}

// One way to end the box and the answer it must give. A standard button comes back with
// addedButton at -1, an added one as NoButton with its index.
struct BoxAction {
  const char* name;
  std::function<void(QMessageBox&)> act;
  QMessageBox::StandardButton button;
  int addedButton;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const BoxAction& a, std::ostream* out) { *out << a.name; }

class QtMessageBox : public ::testing::TestWithParam<BoxAction> {};

TEST_P(QtMessageBox, ShowsTheRequestAndGivesTheButtonChosen) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  QString title, text, informative;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool addedIsDefault = false;
  // Set up before the call that opens the box, because that call does not return until the box is
  // answered. What the box shows is copied into locals here and checked afterwards.
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return;
    title = box->windowTitle();
    text = box->text();
    informative = box->informativeText();
    icon = box->icon();
    // The first test matters: with no default button and no button of that text, both sides would
    // be null and compare equal.
    addedIsDefault = box->defaultButton() && box->defaultButton() == buttonWithText(*box, "Close anyway");
    GetParam().act(*box);
  });
  const dialogs::MessageBoxAnswer answer = dialogs::messageBox(closeProjectBox());
  EXPECT_EQ(answer.button, GetParam().button);
  EXPECT_EQ(answer.addedButton, GetParam().addedButton);
  EXPECT_EQ(title, "Close project");
  EXPECT_EQ(text, "A computation is running.");
  EXPECT_EQ(informative, "Wait for it or close anyway.");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_TRUE(addedIsDefault);
}

// The box has a Cancel button, which QMessageBox takes as the answer to Escape and to closing the
// window. Enter goes to the default, here the added button, hence NoButton and 0. The names become
// part of the test names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Actions, QtMessageBox,
    ::testing::Values(
        BoxAction{"Ok", [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }, QMessageBox::Ok, -1},
        BoxAction{"Added", [](QMessageBox& b) { buttonWithText(b, "Close anyway")->click(); }, QMessageBox::NoButton,
                  0},
        BoxAction{"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, QMessageBox::Cancel, -1},
        BoxAction{"EnterTakesTheDefault", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); },
                  QMessageBox::NoButton, 0},
        BoxAction{"Close", [](QMessageBox& b) { b.close(); }, QMessageBox::Cancel, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A short message under a longer title: the box is wide enough for the title.
TEST(DialogSeam, AQtMessageBoxIsWideEnoughForItsTitle) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  const QString title = "Loading error while reading the project file";
  int width = 0, titleWidth = 0;
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return;
    // Measured while the box is on screen, with the title's width taken in the box's own font. The
    // message "Cancelled." is far shorter, so the text alone would not ask for this width.
    width = box->width();
    titleWidth = box->fontMetrics().horizontalAdvance(title);
    box->button(QMessageBox::Ok)->click();
  });
  dialogs::warning(nullptr, title, "Cancelled.");
  EXPECT_GT(width, titleWidth);
}

// A file's name or a record's words holding markup are shown as they are,
// in the text and the informative text alike.
TEST(DialogSeam, AQtMessageBoxShowsMarkupAsText) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  // Both texts hold tags that a QLabel left on automatic detection could take for rich text.
  const QString named = "Couldn't open file: /tmp/<h1>big</h1><a href=\"x\">link</a>.vexa";
  std::vector<Qt::TextFormat> formats;
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return;
    // These are the object names Qt gives the two labels inside a QMessageBox. A label that isn't
    // found adds no entry, so the comparison below fails on the count as well as on a wrong
    // format.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
      if (auto* label = box->findChild<QLabel*>(name)) formats.push_back(label->textFormat());
    box->button(QMessageBox::Ok)->click();
  });
  dialogs::MessageBoxRequest request;
  request.text = named;
  request.informativeText = "<b>record</b>";
  dialogs::messageBox(request);
  EXPECT_EQ(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
}

// A handler that keeps the request and answers with a fixed button.
struct RecordingBoxes {
  // Declared before scope because the handler writes here: members are built in this order and
  // destroyed in reverse, so the handler is out of use before the request goes away.
  dialogs::MessageBoxRequest request;
  dialogs::ScopedHandlers scope{recording()};

  // Runs while scope is being initialised. The handler keeps this pointer, so the object must stay
  // where it was built for as long as the scope lasts.
  dialogs::Handlers recording() {
    dialogs::Handlers h;
    h.messageBox = [this](const dialogs::MessageBoxRequest& r) {
      request = r;
      // Yes is returned even when the request offers only Ok, as for information, so getting Yes
      // back shows that the answer is the handler's own.
      return dialogs::MessageBoxAnswer{QMessageBox::Yes, -1};
    };
    return h;
  }
};

TEST(DialogSeam, StandardBoxesBuildTheirRequest) {
  using Box = std::function<QMessageBox::StandardButton()>;
  // The first two cases name no buttons and so pin the defaults: Ok for information, Yes and No
  // for question, with no default button in either. The other two check that given buttons pass
  // through.
  const struct {
    Box show;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  } cases[] = {
      {[] { return dialogs::information(nullptr, "T", "x"); }, QMessageBox::Information, QMessageBox::Ok,
       QMessageBox::NoButton},
      {[] { return dialogs::question(nullptr, "T", "x"); }, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::NoButton},
      {[] { return dialogs::warning(nullptr, "T", "x", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel); },
       QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
      {[] { return dialogs::critical(nullptr, "T", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::No); },
       QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
  };
  for (const auto& c : cases) {
    // A new recorder for each case starts with an empty request, so nothing left from the case
    // before can satisfy the checks.
    RecordingBoxes boxes;
    EXPECT_EQ(c.show(), QMessageBox::Yes);
    EXPECT_EQ(boxes.request.icon, c.icon);
    EXPECT_EQ(boxes.request.title, "T");
    EXPECT_EQ(boxes.request.text, "x");
    EXPECT_EQ(boxes.request.buttons, c.buttons);
    EXPECT_EQ(boxes.request.defaultButton, c.defaultButton);
    EXPECT_EQ(boxes.request.parent, nullptr);
  }
}

// A text of a megabyte took Qt seconds to wrap on the window's thread; what a
// box is given is cut before any handler lays it out. Short texts pass whole.
TEST(DialogSeam, ABoxNeverLaysOutAHugeText) {
  const QString huge = QString(1'000'000, QChar('7'));
  // QString counts UTF-16 units: 2999 letters, two units for the emoji and one for "b" make 3002.
  // A cut at 3000 would fall between the emoji's two halves, so the text shown ends after 2999.
  const QString emoji = QString(2999, QChar('a')) + QString::fromUtf8("\U0001F600") + "b";
  const struct {
    QString text;
    QString shown;
  } cases[] = {
      {"short", "short"},
      {huge, huge.left(3000) + " ..."},
      {emoji, QString(2999, QChar('a')) + " ..."},  // the pair of a character is never split
  };
  for (const auto& c : cases) {
    RecordingBoxes boxes;
    dialogs::MessageBoxRequest request;
    request.text = c.text;
    // The limit applies to each text by itself, so both fields get the long text and both must
    // come back cut.
    request.informativeText = c.text;
    dialogs::messageBox(request);
    EXPECT_EQ(boxes.request.text, c.shown) << c.text.size();
    EXPECT_EQ(boxes.request.informativeText, c.shown) << c.text.size();
  }
}

TEST(DialogSeam, FileChoosersPassTheRequestAndTakeTheAnswer) {
  std::vector<dialogs::FileRequest> asked;
  // One answer serves all four functions. It holds two files, so those that return a single name
  // must take the first, and its filter differs from the one passed in, so that writing it back
  // can be seen.
  dialogs::FileAnswer answer{{"/data/a.stl", "/data/b.stl"}, "Raw (*.raw)"};
  dialogs::Handlers h;
  // The answer is captured by reference, so assigning to it further down changes what the
  // installed handler gives.
  h.file = [&](const dialogs::FileRequest& r) {
    asked.push_back(r);
    return answer;
  };
  dialogs::ScopedHandlers scope(h);
  QWidget parent;

  EXPECT_EQ(dialogs::getOpenFileName(&parent, "Open", "/data", "Meshes (*.stl)"), "/data/a.stl");
  EXPECT_EQ(dialogs::getOpenFileNames(nullptr, "Meshes"), (QStringList{"/data/a.stl", "/data/b.stl"}));
  // The filter goes both ways: its value reaches the handler as selectedFilter, and the answer's
  // filter replaces it.
  QString filter = "Tiff (*.tif)";
  EXPECT_EQ(dialogs::getSaveFileName(nullptr, "Save", "/data/x.tif", "Tiff (*.tif);;Raw (*.raw)", &filter),
            "/data/a.stl");
  EXPECT_EQ(filter, "Raw (*.raw)");
  EXPECT_EQ(dialogs::getExistingDirectory(nullptr, "Folder", "/data"), "/data/a.stl");

  // An assertion that stops the test, since the lines below index the four entries.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].kind, dialogs::Kind::OpenFile);
  EXPECT_EQ(asked[0].parent, &parent);
  EXPECT_EQ(asked[0].caption, "Open");
  EXPECT_EQ(asked[0].directory, "/data");
  EXPECT_EQ(asked[0].filter, "Meshes (*.stl)");
  EXPECT_EQ(asked[1].kind, dialogs::Kind::OpenFiles);
  EXPECT_EQ(asked[2].kind, dialogs::Kind::SaveFile);
  EXPECT_EQ(asked[2].selectedFilter, "Tiff (*.tif)");
  EXPECT_EQ(asked[3].kind, dialogs::Kind::ExistingFolder);
  EXPECT_EQ(asked[3].options, QFileDialog::ShowDirsOnly);

  // Cancelled: nothing chosen, and the caller's filter stays as it was.
  answer = {};
  // Set again because the earlier save left "Raw (*.raw)" here. The empty answer carries an empty
  // filter, which would wipe this text if it were copied on a cancel.
  filter = "Tiff (*.tif)";
  EXPECT_TRUE(dialogs::getSaveFileName(nullptr, "Save", {}, {}, &filter).isEmpty());
  EXPECT_EQ(filter, "Tiff (*.tif)");
  EXPECT_TRUE(dialogs::getOpenFileNames(nullptr).isEmpty());
}

TEST(DialogSeam, QtSaveDialogShowsTheCaptionAndGivesTheChosenFile) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  QTemporaryDir dir;
  // Only a name; the file is never created, so accepting the dialog raises no question about
  // overwriting.
  const QString wanted = dir.filePath("volume.raw");
  QString caption;
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* chooser = qobject_cast<QFileDialog*>(&w);
    if (!chooser) {
      // Another kind of modal widget is closed, so the call waiting on it can return and the
      // checks fail instead of the test hanging.
      w.close();
      return;
    }
    caption = chooser->windowTitle();
    chooser->selectFile(wanted);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(chooser)->accept();
  });
  EXPECT_EQ(dialogs::getSaveFileName(nullptr, "Save volume", dir.path(), "Raw (*.raw)", nullptr,
                                     QFileDialog::DontUseNativeDialog),
            wanted);
  EXPECT_EQ(caption, "Save volume");
}

// A project's autosave copies are dot files: the project chooser lists them
// beside the project file, and hands over the one chosen.
TEST(DialogSeam, TheChooserShowingHiddenNamesListsTheAutosaveCopies) {
  QTemporaryDir dir;
  // Of the three files, the filter "*.vexa" leaves out notes.txt, and the leading dot would hide
  // the autosave copy in an ordinary chooser. Two names are therefore expected.
  for (const char* name : {"scan.vexa", ".autosave_2024_3_7_9_5_0.vexa", "notes.txt"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  dialogs::FileRequest request;
  request.caption = "Open a simulation...";
  request.directory = dir.path();
  request.filter = "*.vexa";
  request.options = QFileDialog::DontUseNativeDialog;
  request.showHidden = true;
  const std::unique_ptr<QFileDialog> chooser = dialogs::openFileDialogShowingHidden(request);
  chooser->show();
  // The object name Qt gives the list in its own file dialog. A native dialog has no such child,
  // which is why the request asks for Qt's.
  auto* view = chooser->findChild<QListView*>("listView");
  ASSERT_NE(view, nullptr);
  // Reads the rows below the view's root, which are those of the folder on show, and sorts them so
  // that the view's order doesn't matter.
  const auto listed = [&] {
    QStringList names;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
      names << model->index(row, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
  };
  // Qt's file system model reads a folder in the background, so the rows arrive some time after
  // show(). On a timeout the names found so far are printed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed().size() == 2; }, kvr::test::kPatientMs))
      << listed().join(", ").toStdString();
  EXPECT_EQ(listed(), (QStringList{".autosave_2024_3_7_9_5_0.vexa", "scan.vexa"}));
  EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);

  // Through the seam: the request says so, and Qt's handler gives the copy chosen.
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  const QString copy = dir.filePath(".autosave_2024_3_7_9_5_0.vexa");
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* modal = qobject_cast<QFileDialog*>(&w);
    if (!modal) {
      w.close();
      return;
    }
    modal->selectFile(copy);
    static_cast<QDialog*>(modal)->accept();
  });
  EXPECT_EQ(dialogs::getOpenFileNameShowingHidden(nullptr, "Open a simulation...", dir.path(), "*.vexa"), copy);
  dialogs::FileRequest asked;
  // The first member, the message box handler, is left empty and the second is the file handler.
  // This scope lies over the Qt one and ends before it.
  dialogs::ScopedHandlers recording(dialogs::Handlers{{}, [&](const dialogs::FileRequest& r) {
                                                        asked = r;
                                                        return dialogs::FileAnswer{};
                                                      }});
  dialogs::getOpenFileNameShowingHidden(nullptr, "Open a simulation...", dir.path(), "*.vexa");
  EXPECT_TRUE(asked.showHidden);
  EXPECT_EQ(asked.kind, dialogs::Kind::OpenFile);
}

TEST(DialogSeam, QtTextInputAndColourDialogs) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  kvr::test::actOnNextModal([](QWidget& w) {
    auto* input = qobject_cast<QInputDialog*>(&w);
    if (!input) {
      w.close();
      return;
    }
    // The result is built from what the dialog shows, so "Name: sphere" proves that both the label
    // and the initial text arrived and that the edited text is returned.
    input->setTextValue(input->labelText() + ": " + input->textValue());
    input->accept();
  });
  bool ok = false;
  EXPECT_EQ(dialogs::getText(nullptr, "Rename", "Name", QLineEdit::Normal, "sphere", &ok), "Name: sphere");
  EXPECT_TRUE(ok);

  kvr::test::actOnNextModal([](QWidget& w) { static_cast<QDialog&>(w).reject(); });
  // ok is still true from the call before, so finding it false shows that a cancel writes to it.
  EXPECT_TRUE(dialogs::getText(nullptr, "Rename", "Name", QLineEdit::Normal, "sphere", &ok).isEmpty());
  EXPECT_FALSE(ok);

  kvr::test::actOnNextModal([](QWidget& w) {
    auto* picker = qobject_cast<QColorDialog*>(&w);
    if (!picker) {
      w.close();
      return;
    }
    picker->setCurrentColor(QColor(10, 20, 30));
    picker->accept();
  });
  EXPECT_EQ(dialogs::getColor(Qt::white, nullptr, "Screen colour", QColorDialog::DontUseNativeDialog),
            QColor(10, 20, 30));
  kvr::test::actOnNextModal([](QWidget& w) { static_cast<QDialog&>(w).reject(); });
  // Cancelling gives an invalid colour and not the initial white, so a caller can tell it from a
  // choice.
  EXPECT_FALSE(dialogs::getColor(Qt::white, nullptr, "Screen colour", QColorDialog::DontUseNativeDialog).isValid());
}

TEST(DialogSeam, QtColourPickerShowsEachMoveBeforeItsAnswer) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  std::vector<QColor> previews;
  const auto record = [&previews](const QColor& c) { previews.push_back(c); };
  QString title;
  kvr::test::actOnNextModal([&title](QWidget& w) {
    auto* picker = qobject_cast<QColorDialog*>(&w);
    if (!picker) {
      w.close();
      return;
    }
    title = picker->windowTitle();
    // Two moves before accepting: each must be previewed, in order, and the last is the answer.
    picker->setCurrentColor(QColor(10, 20, 30));
    picker->setCurrentColor(QColor(40, 50, 60));
    picker->accept();
  });
  EXPECT_EQ(dialogs::getColorWithPreview(Qt::white, nullptr, "Top colour", record, QColorDialog::DontUseNativeDialog),
            QColor(40, 50, 60));
  EXPECT_EQ(title, "Top colour");
  // The initial colour is no preview.
  EXPECT_EQ(previews, (std::vector<QColor>{QColor(10, 20, 30), QColor(40, 50, 60)}));

  previews.clear();
  kvr::test::actOnNextModal([](QWidget& w) {
    // The move is previewed although the picker is then cancelled. The list checked below holds
    // just this colour, so no further preview takes it back.
    if (auto* picker = qobject_cast<QColorDialog*>(&w)) picker->setCurrentColor(QColor(1, 2, 3));
    static_cast<QDialog&>(w).reject();
  });
  EXPECT_EQ(dialogs::getColorWithPreview(Qt::white, nullptr, "Top colour", record, QColorDialog::DontUseNativeDialog),
            std::nullopt);
  EXPECT_EQ(previews, (std::vector<QColor>{QColor(1, 2, 3)}));

  // Without a preview function the picker still answers.
  kvr::test::actOnNextModal([](QWidget& w) { static_cast<QDialog&>(w).accept(); });
  // Accepted without a move, so the initial colour is the answer.
  EXPECT_EQ(dialogs::getColorWithPreview(QColor(7, 8, 9), nullptr, "Top colour", {}, QColorDialog::DontUseNativeDialog),
            QColor(7, 8, 9));
}

TEST(DialogSeam, ExecRunsTheDialogModallyOrHandsItToTheHandler) {
  QDialog dialog;
  {
    dialogs::ScopedHandlers qt(dialogs::qtHandlers());
    bool wasModal = false;
    kvr::test::actOnNextModal([&](QWidget& w) {
      // Compares addresses: the dialog run must be the caller's own object.
      wasModal = &w == &dialog;
      dialog.accept();
    });
    EXPECT_EQ(dialogs::exec(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasModal);
  }
  dialogs::Handlers h;
  QDialog* handed = nullptr;
  h.exec = [&](QDialog& d) {
    handed = &d;
    // Neither Rejected (0) nor Accepted (1), so a 7 can only have come from the handler.
    return 7;
  };
  dialogs::ScopedHandlers scope(h);
  EXPECT_EQ(dialogs::exec(dialog), 7);
  EXPECT_EQ(handed, &dialog);
}

TEST(DialogSeam, EmptyHandlersFallBackToQtAndScopesRestore) {
  // std::function objects can't be compared with each other, so the type of the stored callable
  // stands for the handler in place before the scope.
  const auto refusing = dialogs::handlers().messageBox.target_type().hash_code();
  {
    dialogs::ScopedHandlers empty{dialogs::Handlers{}};
    bool shown = false;
    kvr::test::actOnNextModal([&](QWidget& w) {
      shown = qobject_cast<QMessageBox*>(&w) != nullptr;
      w.close();
    });
    // The box offers Yes and No without Cancel. Qt then takes the only button with the No role as
    // the answer to closing the window.
    EXPECT_EQ(dialogs::question(nullptr, "Quit", "Quit now?"), QMessageBox::No);
    EXPECT_TRUE(shown);
  }
  EXPECT_EQ(dialogs::handlers().messageBox.target_type().hash_code(), refusing);
}

}  // namespace
