// The new-project dialog: name checks, location, project folder, and what it reports.

#include "interface/shell/NewProjectWindow.h"

#include "interface/shell/ShellSettings.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using dialogs::Kind;
using kvr::test::FakeDialogs;

// Each test gets its own dialog, an empty temporary location and a spy on newProjectName. The
// tests queue answers in a FakeDialogs, press Ok, then look at what was asked, what was reported
// and what lies on disk.
class NewProjectWindowTest : public ::testing::Test {
protected:
  // A previousProject stored by one test would otherwise set the start folder of the next. The
  // window already exists by now, which does no harm: it reads the setting only when it asks for
  // the location.
  void SetUp() override { shellSettings().clear(); }

  // Types the name and presses Ok.
  void pressOkWith(const QString& name) {
    window.findChild<QLineEdit*>()->setText(name);
    okButton()->click();
  }
  QPushButton* okButton() { return buttonNamed("Ok"); }
  QPushButton* buttonNamed(const QString& text) {
    // Matches the exact label and gives null when no button has it, so a renamed button must be
    // renamed here as well.
    for (QPushButton* button : window.findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  // Hidden entries count too, so a dot file left behind by the dialog would also fail the checks
  // for an empty folder.
  QStringList entriesOf(const QString& path) const {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir location;
  // Declared before the spy, which takes its address, and so destroyed after it.
  NewProjectWindow window{nullptr, "New project"};
  QSignalSpy reported{&window, &NewProjectWindow::newProjectName};
};

TEST_F(NewProjectWindowTest, IsBuiltAsTheNameRowAndTwoButtons) {
  EXPECT_EQ(window.windowTitle(), "New project");
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  // The height is left out, as the layout may need more than the 50 pixels asked for.
  EXPECT_EQ(window.width(), 500);
  EXPECT_EQ(window.findChild<QLineEdit*>()->placeholderText(), "Project name");
  ASSERT_TRUE(okButton() && buttonNamed("Cancel"));
  EXPECT_TRUE(okButton()->autoDefault());
  EXPECT_FALSE(buttonNamed("Cancel")->autoDefault());
}

TEST_F(NewProjectWindowTest, RefusedNamesKeepTheDialogOpen) {
  // The marker is tried at the start, in the middle and at the end of the name, as validate looks
  // for it anywhere.
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"", "No project name specified"},
      {".autosave_scan", "A project name containing \".autosave_\" isn't valid."},
      {"scan.autosave_2", "A project name containing \".autosave_\" isn't valid."},
      {"scan.autosave_", "A project name containing \".autosave_\" isn't valid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake for each name, so that asked() holds the requests of this press alone. The
    // window is shared by all the cases: each refusal must leave it fit for the next try.
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Project name error");
    pressOkWith(c.name);
    ASSERT_EQ(fake.asked().size(), 1u) << "no folder is asked for";
    EXPECT_EQ(fake.asked()[0].text, c.message);
    EXPECT_EQ(fake.asked()[0].messageBox.icon, QMessageBox::Warning);
    EXPECT_EQ(fake.asked()[0].messageBox.parent, &window);
    EXPECT_EQ(window.findChild<QLineEdit*>()->text(), c.name);
  }
  EXPECT_EQ(reported.count(), 0);
  // Rejected is also the result a dialog starts with, so this shows that accept never ran, not
  // that the dialog was closed.
  EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(NewProjectWindowTest, ANewProjectGetsItsFolderAndFilePathOfTheSameName) {
  FakeDialogs fake;
  fake.answerExistingFolder(location.path(), "Select project location...");
  // The marker in other letter case is an ordinary name.
  pressOkWith("scan.Autosave_1");

  ASSERT_EQ(reported.count(), 1);
  const QString folder = location.path() + "/scan.Autosave_1";
  EXPECT_EQ(reported[0][0].toString(), folder);
  EXPECT_EQ(reported[0][1].toString(), folder + "/scan.Autosave_1.vexa");
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_TRUE(entriesOf(folder).isEmpty()) << "the dialog writes no file";
  EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(NewProjectWindowTest, TheFolderDialogStartsWhereThePreviousProjectLies) {
  FakeDialogs fake;
  // An empty folder is what a cancelled folder dialog returns, and validate stops there without a
  // message.
  fake.answerExistingFolder("");
  pressOkWith("scan");
  // Set between two presses on the same window: the start folder must follow the setting as it is
  // at each press, not as it was when the dialog was built.
  shellSettings().setValue("previousProject", "/data/projects/first");
  fake.answerExistingFolder("");
  pressOkWith("scan");

  const std::vector<kvr::test::AskedDialog> asked = fake.asked(Kind::ExistingFolder);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].file.directory, "");
  EXPECT_EQ(asked[1].file.directory, "/data/projects");
  EXPECT_EQ(asked[1].title, "Select project location...");
  EXPECT_EQ(asked[1].file.options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
  // Cancelled: still open, nothing reported or made.
  EXPECT_EQ(reported.count(), 0);
  EXPECT_TRUE(entriesOf(location.path()).isEmpty());
  EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(NewProjectWindowTest, AnExistingProjectFolderIsReusedOnlyAfterYes) {
  // The folder gets something inside, so that the check after Yes can tell a folder kept as it was
  // from one emptied or made again.
  ASSERT_TRUE(QDir(location.path()).mkpath("scan/data"));
  FakeDialogs fake;
  // The answers follow the order of validate: first the location, then the question about the
  // folder found there.
  fake.answerExistingFolder(location.path()).answerMessageBox(QMessageBox::No, "Project path exists");
  pressOkWith("scan");
  EXPECT_EQ(reported.count(), 0);
  EXPECT_EQ(window.result(), QDialog::Rejected);

  fake.answerExistingFolder(location.path()).answerMessageBox(QMessageBox::Yes, "Project path exists");
  pressOkWith("scan");
  ASSERT_EQ(reported.count(), 1);
  EXPECT_EQ(reported[0][1].toString(), location.path() + "/scan/scan.vexa");
  // Agreeing to overwrite removes nothing here, and no project file appears either: the dialog
  // only reports the path.
  EXPECT_EQ(entriesOf(location.path() + "/scan"), QStringList{"data"});

  // The first of the two questions, the one answered with No.
  const dialogs::MessageBoxRequest question = fake.asked(Kind::MessageBox).at(0).messageBox;
  EXPECT_EQ(question.text, "A project named scan in " + location.path() +
                               " already exists. Do you want to continue and overwrite the files in this project?");
  EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.defaultButton, QMessageBox::No);
}

TEST_F(NewProjectWindowTest, AFolderThatCannotBeMadeIsReported) {
  ASSERT_TRUE(QDir(location.path()).mkdir("inner"));
  const QString notOneName = "the name must be one folder name, without \"/\" and other than \".\" or \"..\"";
  // The last two names lead to folders that exist, "<location>/.." and "<location>/inner/.", yet
  // must get the error and not the offer to reuse them. "inner/scan" could not be made by accident
  // of a missing parent: "inner" is there, so only the name check stops it.
  const struct {
    QString location;
    QString name;
    QString cause;
  } cases[] = {
      {location.path() + "/missing", "scan", std::strerror(ENOENT)},  // one level only
      {location.path(), "inner/scan", notOneName},
      {location.path(), "..", notOneName},  // would lie outside the location
      {location.path() + "/inner", ".", notOneName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    FakeDialogs fake;
    fake.answerExistingFolder(c.location).answerMessageBox(QMessageBox::Ok, "Project error");
    pressOkWith(c.name);
    // Exactly one message box means that the question about an existing folder was not asked
    // before the error.
    ASSERT_EQ(fake.asked(Kind::MessageBox).size(), 1u);
    EXPECT_EQ(fake.asked(Kind::MessageBox)[0].text,
              "Impossible to create the project directory " + c.location + "/" + c.name + ": " + c.cause);
    EXPECT_EQ(fake.asked(Kind::MessageBox)[0].messageBox.icon, QMessageBox::Critical);
  }
  EXPECT_EQ(reported.count(), 0);
  // Also shows that "missing" was not created on the way to "missing/scan".
  EXPECT_EQ(entriesOf(location.path()), QStringList{"inner"});
  EXPECT_TRUE(entriesOf(location.path() + "/inner").isEmpty());
}

TEST_F(NewProjectWindowTest, EnterInTheNamePressesOkAndCancelRejects) {
  // The window has to be on screen first: a dialog never shown is not visible anyway, and the
  // check after Cancel would prove nothing.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Project name error");
    // The name is still empty, so the warning alone proves that Enter reached validate, with no
    // folder dialog to answer.
    QTest::keyClick(window.findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(fake.askedTitles(), QStringList{"Project name error"});
  }
  EXPECT_TRUE(window.isVisible());
  buttonNamed("Cancel")->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_EQ(reported.count(), 0);
}

}  // namespace
