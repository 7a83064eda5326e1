#pragma once
// What the tests of the editor pages share: a World in a temporary project
// folder, stored radiographs to make a change ask, the dialog fake, a
// recorder of the bus's signals and of the changes made, and typing into a
// page's fields by their form names, as the user does.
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

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "interface/bus/ChangeGate.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "world/World.h"

class QComboBox;
class SpinBox;

namespace kvr::test {

// Names of the bus signals emitted while it lives, and of the changes made
// through the bus that make results stale (changeName), in the order they
// came. The changes take the bus's road without a document: nothing runs,
// and every change asks on its own.
class BusRecorder : public QObject {
  Q_OBJECT

public:
  BusRecorder();
  ~BusRecorder() override;
  const QStringList& emitted() const { return emitted_; }
  void clear() { emitted_.clear(); }
  // What a view does with each change made, for a test that stands in for it.
  void followChanges(std::function<void(const gate::StateDifference&)> follow) { follow_ = std::move(follow); }

private slots:
  void record();

private:
  WorldAccessor::Applied change(World& world, const WorldAccessor::Edit& edit);

  QStringList emitted_;
  gate::ChangeGate gate_;
  std::function<void(const gate::StateDifference&)> follow_;
};

// What a change differs in, of what results are computed from: the
// radiographs ("radiographs", with ", preview image" when the preview sees
// it), whatever was derived from them with them; else its parts ("scatter",
// "reconstruction", "reconstruction geometry") joined by ", ".
QString changeName(const gate::StateDifference& d);

// The question's box when stored radiographs would become stale.
inline const QString kProjectionsGuardTitle = "Simulation already generated";
// A change of what the radiographs are computed from.
inline const QStringList kRadiographChange{"radiographs, preview image"};
// The same for a change no preview sees (the number of images, the starting
// angle): the scene and the detector screen stay as drawn.
inline const QStringList kCountChange{"radiographs"};

class EditorPageTest : public ::testing::Test {
protected:
  // A World of 8 x 8 pixels, 2 projections, 2 flat and 2 dark images, whose
  // output folders are in a temporary project folder.
  EditorPageTest();

  // Writes the complete float32 series proj_, ref_ and dark_ of the World's
  // size and counts, so that a change of them asks.
  void writeStoredRadiographs();

  TempDir dir;
  World world;
  FakeDialogs dialogs;
  BusRecorder bus;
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
// both at info severity.
template <class Page, class... Args>
void expectPageLog(World& world, const std::string& name, Args... args) {
  kvr::log::CaptureSink log;
  auto page = std::make_unique<Page>(&world, args...);
  EXPECT_TRUE(log.contains(name + " created"));
  page.reset();
  const auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().message, name + " destroyed");
  EXPECT_EQ(records.back().severity, kvr::log::Severity::info);
}

}  // namespace kvr::test
