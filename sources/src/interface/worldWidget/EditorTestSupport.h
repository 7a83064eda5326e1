#pragma once
// What the tests of the editor pages share: a project document without its
// window, whose World lies in a temporary project folder (the pages' edits
// take the document's road, as in the program), a recorded series of
// radiographs to make a change ask, the dialog fake, a recorder of the bus's
// signals and of the changes made, and typing into a page's fields by their
// form names, as the user does.
//
//   using MyPageTest = kvr::test::EditorPageTest;
//   TEST_F(MyPageTest, ...) {
//     MyWidget page(&world);
//     typeInto(field<SpinBox>(page, "voltageSpinBox"), "80 kV");
//     EXPECT_EQ(bus.emitted(), kRadiographChange);
//   }

#include <QObject>
#include <QString>
#include <QByteArray>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "interface/document/ProjectDocument.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "world/World.h"

class QComboBox;
class SpinBox;

namespace kvr::test {

// Names of the bus signals emitted while it lives, and of the document's
// edits that make results stale (changeName), in the order they came. The
// document's listings of the projections folder and the steps of its undo
// history are left out; the document hands the removals an edit makes to
// its run state, never to the bus, so a removal asked over the bus shows.
class BusRecorder : public QObject {
  Q_OBJECT

public:
  explicit BusRecorder(ProjectDocument& document);
  const QStringList& emitted() const { return emitted_; }
  void clear() { emitted_.clear(); }

private slots:
  void record();

private:
  QStringList emitted_;
};

// What a change differs in, of what results are computed from: the
// radiographs ("radiographs", with ", preview image" when the preview sees
// it), whatever was derived from them with them; else its parts ("scatter",
// "reconstruction", "reconstruction geometry") joined by ", ".
QString changeName(const document::StateDifference& d);

// The question's box when stored radiographs would become stale.
inline const QString kProjectionsGuardTitle = "Simulation already generated";
// A change of what the radiographs are computed from.
inline const QStringList kRadiographChange{"radiographs, preview image"};
// The same for a change no preview sees (the number of images, the starting
// angle): the scene and the detector screen stay as drawn.
inline const QStringList kCountChange{"radiographs"};

// A clock that is a second further at each look.
Debounce::Clock editsApart();

class EditorPageTest : public ::testing::Test {
protected:
  // The document's World, of 8 x 8 pixels, 2 projections, 2 flat and 2 dark
  // images, whose output folders are in a temporary project folder.
  EditorPageTest();

  // Writes the complete series proj_, ref_ and dark_ of the World's size and
  // counts with its record, as a run of the World as it is, and waits until
  // the document has listed it, so that a change of what it was computed
  // from asks.
  void writeStoredRadiographs();

  // Waits until the removals the document was asked for have ended and no
  // listing of the projections folder is under way: the folder is the test's.
  void settleFiles();

  TempDir dir;
  // Its clock a second further at each look: every edit of a test is a
  // gesture of its own, asked on its own, as a user's edits a while apart.
  ProjectDocument document{editsApart()};
  World& world = document.world();
  FakeDialogs dialogs;
  BusRecorder bus{document};
};

// The page's child of that object name; fails the test when there is none.
template <class T>
T& field(QWidget& page, const char* name) {
  T* child = page.findChild<T*>(name);
  if (!child) {
    ADD_FAILURE() << "the page has no " << T::staticMetaObject.className() << " named " << name;
    throw std::runtime_error(std::string("no field ") + name);
  }
  return *child;
}

// How a numeric field shows its value: display mode, unit, range, digit
// budget and whether it steps by decades.
struct FieldLook {
  int mode;
  QString unit;
  double minimum;
  double maximum;
  int digitBudget;
  bool adaptive;
};
void expectFieldLook(const SpinBox& field, const FieldLook& look);

// Types the text into the field and presses Return.
void typeInto(SpinBox& field, const QString& text);

// Chooses the entry of the list as the user does (activated follows).
void choose(QComboBox& list, int index);

// A language whose texts of one context are the English ones in brackets
// ("[Distances]"); installing it sends the windows a language change.
class BracketTranslator : public QTranslator {
public:
  explicit BracketTranslator(const char* context) : context_(context) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    return context_ == context ? QString("[%1]").arg(source) : QString();
  }

private:
  QByteArray context_;
};

// Builds a page on the World (and the further arguments of its constructor)
// and destroys it: "<name> created" and, as the last line, "<name> destroyed",
// both at debug severity: what the window builds is no news for the user.
template <class Page, class... Args>
void expectPageLog(World& world, const std::string& name, Args... args) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  auto page = std::make_unique<Page>(&world, args...);
  EXPECT_TRUE(log.contains(name + " created"));
  page.reset();
  const auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().message, name + " destroyed");
  EXPECT_EQ(records.back().severity, kvr::log::Severity::debug);
}

}  // namespace kvr::test
