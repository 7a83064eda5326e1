// The advanced settings dialog: what it shows of the World and the settings,
// the guarded switches, the thread count and the GPU list.

#include "interface/shell/AdvancedSettingsDialog.h"

#include "common/core/Log.h"
#include "interface/document/ProjectDocument.h"
#include "interface/shell/GpuCheck.h"
#include "interface/shell/ShellSettings.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <boost/filesystem/operations.hpp>
#include <omp.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using kvr::test::field;

// One GiB in bytes, matching the shift by 30 with which the dialog turns a device's memory into
// whole GiB.
constexpr std::size_t kGiB = std::size_t(1) << 30;

// Settings are cleared before the fixture's World reads them.
struct FirstStartSettings {
  FirstStartSettings() { shellSettings().clear(); }
};

// Base classes are constructed in the order written, so FirstStartSettings must stay first;
// swapped, the World would be built from whatever settings an earlier test left.
class AdvancedSettingsTest : public FirstStartSettings, public kvr::test::EditorPageTest {
protected:
  QCheckBox& box(AdvancedSettingsDialog& dialog, const char* name) { return field<QCheckBox>(dialog, name); }
  SpinBox& threads(AdvancedSettingsDialog& dialog) { return field<SpinBox>(dialog, "nbCPUSpinBox"); }

  // The check boxes under "GPU:", in order.
  static std::vector<QCheckBox*> gpuBoxes(AdvancedSettingsDialog& dialog) {
    // The layout also holds the "GPU:" label, which the cast turns into null and the loop skips.
    // Boxes therefore come in the order the devices were listed, and a missing layout gives an
    // empty result.
    auto* layout = dialog.findChild<QVBoxLayout*>("GPULayout");
    std::vector<QCheckBox*> boxes;
    for (int i = 0; layout && i < layout->count(); ++i)
      if (auto* check = qobject_cast<QCheckBox*>(layout->itemAt(i)->widget())) boxes.push_back(check);
    return boxes;
  }

  // Without a fake list the machine's devices would appear.
  gpucheck::ScopedDevices noDevice{{}};
};

// One starting state and what the dialog must show for it. The stored and shown values are
// separate because a setting that was never stored falls back to its own default: off for the
// highlight, on for copying the meshes.
struct ShownCase {
  const char* name;
  bool disableNoise, disablePhaseSim, individualComponents;
  std::optional<bool> storedHighlight, storedCopyMeshes;  // nullopt: never stored
  bool highlightShown, copyMeshesShown;
};

TEST_F(AdvancedSettingsTest, ShowsTheWorldAndTheSettingsAndChangesNothing) {
  const ShownCase cases[] = {
      {"defaults, never stored", false, false, false, std::nullopt, std::nullopt, false, true},
      {"all on", true, true, true, true, true, true, true},
      {"settings off", false, true, false, false, false, false, false},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the keys of the previous case, so that nullopt really means that the key is absent.
    shellSettings().clear();
    if (c.storedHighlight) shellSettings().setValue("highlightSaturation", *c.storedHighlight);
    if (c.storedCopyMeshes) shellSettings().setValue("copyMeshesWithProjectData", *c.storedCopyMeshes);
    // Taken after the case has stored its values, so any key added later comes from building the
    // dialog.
    const QStringList storedKeys = shellSettings().allKeys();
    world.disableNoise = c.disableNoise;
    world.disablePhaseSim = c.disablePhaseSim;
    world.saveImageComponentsSeparately = c.individualComponents;
    // The device list is empty here, so GPU 1 gets no check box, yet it must still be in the
    // World's list afterwards.
    world.GPUids = {1};
    world.Ncpu = 2;

    AdvancedSettingsDialog dialog(&world);
    EXPECT_EQ(box(dialog, "disableNoiseCheckBox").isChecked(), c.disableNoise);
    EXPECT_EQ(box(dialog, "disablePhaseSimCheckBox").isChecked(), c.disablePhaseSim);
    EXPECT_EQ(box(dialog, "checkBoxIndividualComponents").isChecked(), c.individualComponents);
    EXPECT_EQ(box(dialog, "highlightCheckBox").isChecked(), c.highlightShown);
    EXPECT_EQ(box(dialog, "copyMeshesWithProjectDataCheckBox").isChecked(), c.copyMeshesShown);
    // The dialog is never shown, so isVisible would be false for every widget; isHidden tells
    // which ones were hidden explicitly. The highlight box still carries its setting while hidden.
    EXPECT_TRUE(box(dialog, "highlightCheckBox").isHidden());
    EXPECT_TRUE(field<QLabel>(dialog, "label").isHidden());
    EXPECT_FALSE(box(dialog, "disablePhaseSimCheckBox").isHidden());
    EXPECT_FALSE(field<QLabel>(dialog, "disablePhaseSimLabel").isHidden());

    EXPECT_EQ(shellSettings().allKeys(), storedKeys) << "building stores nothing";
    EXPECT_TRUE(bus.emitted().isEmpty());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(world.Ncpu, 2);
    EXPECT_EQ(world.GPUids, (std::vector<std::int32_t>{1}));
  }
}

// Pins what the form file defines together with what the constructor sets on top of it, such as
// the Close button's defaults and the thread count's range, so that an edit of the form which
// loses one of these is noticed.
TEST_F(AdvancedSettingsTest, FormFacts) {
  AdvancedSettingsDialog dialog(&world);
  EXPECT_EQ(dialog.objectName(), "AdvancedSettingsDialog");
  EXPECT_EQ(dialog.windowTitle(), "Advanced settings");
  EXPECT_TRUE(dialog.isModal());
  for (const char* name : {"disableNoiseLabel", "disablePhaseSimLabel", "copyMeshesWithProjectDataLabel", "label",
                           "label_2", "processingDevicesLabel", "nbCPULabel", "label_3"})
    EXPECT_EQ(field<QLabel>(dialog, name).font().pointSize(), 7) << name;
  for (const char* name : {"disableNoiseLabel", "disablePhaseSimLabel", "copyMeshesWithProjectDataLabel", "label",
                           "label_2"})
    EXPECT_TRUE(field<QLabel>(dialog, name).alignment().testFlag(Qt::AlignRight)) << name << ": two lines, both right";
  EXPECT_TRUE(field<QLabel>(dialog, "processingDevicesLabel").font().bold());
  EXPECT_EQ(field<QLabel>(dialog, "disablePhaseSimLabel").text(), "Disable phase\ncontrast simulation:");
  EXPECT_EQ(threads(dialog).font().pointSize(), 7);
  auto& autoButton = field<QPushButton>(dialog, "autoNbCPUPushButton");
  EXPECT_EQ(autoButton.font().pointSize(), 7);
  EXPECT_FALSE(autoButton.autoDefault());
  EXPECT_EQ(autoButton.toolTip(), "Set the number of threads to the number of physical CPU cores.");
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_TRUE(buttons);
  EXPECT_EQ(buttons->font().pointSize(), 7);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  ASSERT_TRUE(close);
  EXPECT_FALSE(close->isDefault());
  EXPECT_FALSE(close->autoDefault());

  // Must equal kIntegerDisplay in the dialog's source, which is not visible from here.
  EXPECT_EQ(threads(dialog).displayMode(), 5);
  EXPECT_EQ(threads(dialog).minimum(), 1);
  EXPECT_EQ(threads(dialog).maximum(), AdvancedSettingsDialog::physicalCoreCount());
}

TEST_F(AdvancedSettingsTest, CloseRejectsAndEnterDoesNotClose) {
  AdvancedSettingsDialog dialog(&world);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Enter is tried from three places, a field, the dialog itself and a check box, because QDialog
  // reacts to it by clicking a default button wherever the focus is. With Close neither default
  // nor auto-default there must be nothing to click.
  threads(dialog).setFocus();
  QTest::keyClick(&threads(dialog), Qt::Key_Return);
  QTest::keyClick(&dialog, Qt::Key_Enter);
  box(dialog, "disableNoiseCheckBox").setFocus();
  QTest::keyClick(&box(dialog, "disableNoiseCheckBox"), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(bus.emitted().isEmpty()) << "Enter changes nothing";

  // Close has the reject role, so the result is Rejected although the changes made in the dialog
  // stay.
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(AdvancedSettingsTest, StoredThreadCountAboveTheCoresShowsTheCores) {
  const int cores = AdvancedSettingsDialog::physicalCoreCount();
  // Three above the maximum forces the clamp: with 8 cores the World holds 11 and the field shows
  // 8.
  world.Ncpu = cores + 3;
  AdvancedSettingsDialog dialog(&world);
  EXPECT_EQ(threads(dialog).value(), cores);
  EXPECT_EQ(world.Ncpu, cores + 3) << "kept until the user changes it";
  // The clamp happens before the handler is connected, so it must not reach the setting either.
  EXPECT_FALSE(shellSettings().contains("Ncpu"));

  // Here -1 stands for every logical thread, so the field shows OpenMP's count limited to the
  // cores: 16 threads on 8 cores show 8, while a limit of 4 threads shows 4. The World must keep
  // the -1 itself, not the number shown.
  world.Ncpu = -1;
  AdvancedSettingsDialog all(&world);
  EXPECT_EQ(threads(all).value(), std::min(omp_get_max_threads(), cores));
  EXPECT_EQ(world.Ncpu, -1);
}

TEST_F(AdvancedSettingsTest, TypedCountReachesTheWorldAndTheSettings) {
  AdvancedSettingsDialog dialog(&world);
  // One is the only count within the field's range on every machine, since the minimum is 1 and
  // the maximum at least 1.
  kvr::test::typeInto(threads(dialog), "1");
  EXPECT_EQ(world.Ncpu, 1);
  EXPECT_EQ(shellSettings().value("Ncpu").toInt(), 1);
  EXPECT_TRUE(bus.emitted().isEmpty()) << "not a change of the project";
}

TEST_F(AdvancedSettingsTest, AutoSetsThePhysicalCores) {
  const int cores = AdvancedSettingsDialog::physicalCoreCount();
  // A count the field shows as it is, a clamped one, and every thread (-1):
  // in each case the World and the setting end at the cores.
  for (const int stored : {1, cores + 3, -1}) {
    SCOPED_TRACE(stored);
    // Without this the value written by the previous pass would satisfy the last check even if
    // this click stored nothing.
    shellSettings().remove("Ncpu");
    world.Ncpu = stored;
    AdvancedSettingsDialog dialog(&world);
    // On 8 cores, a stored 1 makes the field change to 8 and the handler follows its signal. A
    // stored 11 already shows as 8, so no signal comes and the button has to apply the count
    // directly.
    field<QPushButton>(dialog, "autoNbCPUPushButton").click();
    EXPECT_EQ(threads(dialog).value(), cores);
    EXPECT_EQ(world.Ncpu, cores);
    EXPECT_EQ(shellSettings().value("Ncpu").toInt(), cores);
  }
}

// One click on a guarded switch. Without an answer no message box may appear at all; applied is
// the expected end state of both the World's field and the check box, which must not drift apart.
struct GuardedCase {
  const char* name;
  const char* box;
  bool World::*field;
  bool radiographs;
  std::optional<QMessageBox::StandardButton> answer;  // to the guard's box
  bool applied;
};

TEST_F(AdvancedSettingsTest, GuardedSwitchesAskWhenRadiographsExist) {
  const GuardedCase cases[] = {
      {"noise, nothing stored", "disableNoiseCheckBox", &World::disableNoise, false, std::nullopt, true},
      {"noise, Ok", "disableNoiseCheckBox", &World::disableNoise, true, QMessageBox::Ok, true},
      {"noise, Cancel", "disableNoiseCheckBox", &World::disableNoise, true, QMessageBox::Cancel, false},
      {"phase, nothing stored", "disablePhaseSimCheckBox", &World::disablePhaseSim, false, std::nullopt, true},
      {"phase, Ok", "disablePhaseSimCheckBox", &World::disablePhaseSim, true, QMessageBox::Ok, true},
      {"phase, Cancel", "disablePhaseSimCheckBox", &World::disablePhaseSim, true, QMessageBox::Cancel, false},
  };
  for (const GuardedCase& c : cases) {
    SCOPED_TRACE(c.name);
    settleFiles();
    // Removes the radiographs of the case before; otherwise "phase, nothing stored", which follows
    // the noise cases, would find some and be asked.
    boost::filesystem::remove_all(world.projectionsDirectory);
    // Through the document, as the dialog edits it: the series written is
    // told against the digests of the state it makes.
    WorldAccessor::change(world, [&c](World& w) { w.*c.field = false; });
    if (c.radiographs) writeStoredRadiographs();
    // Preparing the case may emit as well, so the list is emptied to leave only what the click
    // causes.
    bus.clear();
    AdvancedSettingsDialog dialog(&world);
    // A new fake for each case starts with no recorded questions, so the count below belongs to
    // this click alone.
    kvr::test::FakeDialogs fake;
    if (c.answer) fake.answerMessageBox(*c.answer, kvr::test::kProjectionsGuardTitle);

    // The field was set to false above, so the click always asks for true, and Cancel must put
    // both the World and the box back to false.
    box(dialog, c.box).click();
    EXPECT_EQ(world.*c.field, c.applied);
    EXPECT_EQ(box(dialog, c.box).isChecked(), c.applied);
    EXPECT_EQ(bus.emitted(), c.applied ? kvr::test::kRadiographChange : QStringList{});
    EXPECT_EQ(fake.asked().size(), c.answer ? 1u : 0u);
  }
}

// Radiographs are stored first so that a guard would have something to ask about. The switch is
// clicked both ways because neither direction may ask or notify.
TEST_F(AdvancedSettingsTest, IndividualComponentsNeverAskNorNotify) {
  writeStoredRadiographs();
  AdvancedSettingsDialog dialog(&world);
  box(dialog, "checkBoxIndividualComponents").click();
  EXPECT_TRUE(world.saveImageComponentsSeparately);
  box(dialog, "checkBoxIndividualComponents").click();
  EXPECT_FALSE(world.saveImageComponentsSeparately);
  EXPECT_TRUE(dialogs.asked().empty());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The project file holds the switch: on the project's document it marks the
// project modified, so that the save keeps it.
TEST_F(AdvancedSettingsTest, IndividualComponentsMarkTheProject) {
  // Declared before the document, so it is destroyed after it and the project directory exists for
  // the document's whole life.
  QTemporaryDir folder;
  ProjectDocument doc;
  World& w = doc.world();
  w.projectLoaded = true;
  w.projectDirectory = folder.path().toStdString();
  w.saveImageComponentsSeparately = false;
  // Cleared after the direct writes to the World, so that the mark checked at the end can only
  // come from the click.
  doc.setModified(false);
  AdvancedSettingsDialog dialog(&w);
  box(dialog, "checkBoxIndividualComponents").click();
  EXPECT_TRUE(w.saveImageComponentsSeparately);
  EXPECT_TRUE(doc.isModified());
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(AdvancedSettingsTest, SettingSwitchesAreStoredAndLogged) {
  // A copy by value, to show at the end that the setting switches left the threads and GPUs alone.
  const World before = world;
  AdvancedSettingsDialog dialog(&world);
  QSignalSpy highlight(&dialog, &AdvancedSettingsDialog::onHighlightSaturationChanged);
  kvr::log::CaptureSink log;

  // A programmatic click works on this box although it is hidden, since it only needs to be
  // enabled.
  box(dialog, "highlightCheckBox").click();
  EXPECT_TRUE(shellSettings().value("highlightSaturation").toBool());
  EXPECT_TRUE(log.contains("highlightSaturation setting changed to 1"));
  ASSERT_EQ(highlight.count(), 1);
  EXPECT_EQ(highlight.at(0).at(0).toBool(), true);

  box(dialog, "copyMeshesWithProjectDataCheckBox").click();
  // The fallback is the opposite of the expected value, here and in the check after the second
  // click, so a key that was never written fails the test instead of passing by default.
  EXPECT_FALSE(shellSettings().value("copyMeshesWithProjectData", true).toBool());
  EXPECT_TRUE(log.contains("CopyMeshesWithProjectData setting changed to 0"));
  box(dialog, "copyMeshesWithProjectDataCheckBox").click();
  EXPECT_TRUE(shellSettings().value("copyMeshesWithProjectData", false).toBool());
  EXPECT_TRUE(log.contains("CopyMeshesWithProjectData setting changed to 1"));

  // Still one: the two clicks on the copy switch must not send the highlight signal.
  EXPECT_EQ(highlight.count(), 1);
  EXPECT_TRUE(bus.emitted().isEmpty());
  EXPECT_EQ(world.Ncpu, before.Ncpu);
  EXPECT_EQ(world.GPUids, before.GPUids);
}

TEST_F(AdvancedSettingsTest, NoDeviceShowsOnlyTheGpuLabel) {
  AdvancedSettingsDialog dialog(&world);
  EXPECT_TRUE(gpuBoxes(dialog).empty());
  auto* layout = dialog.findChild<QVBoxLayout*>("GPULayout");
  // The label belongs to the form, so it stays as the layout's only item when no device adds a
  // box.
  ASSERT_EQ(layout->count(), 1);
  EXPECT_EQ(qobject_cast<QLabel*>(layout->itemAt(0)->widget())->text(), "GPU:");
}

TEST_F(AdvancedSettingsTest, OneBoxPerDeviceEditsTheGpuList) {
  // The list must be replaced before the dialog is built, because the devices are read only in the
  // constructor. The sizes sit just beside whole values: 5 bytes over 8 GiB still reads 8, and one
  // byte short of 24 GiB reads 23.
  gpucheck::ScopedDevices two({{0, "Fake A", 8 * kGiB + 5}, {1, "Fake B", 24 * kGiB - 1}});
  // Device 2 is selected but not listed, so it has no box through which it could be removed.
  world.GPUids = {0, 2};
  AdvancedSettingsDialog dialog(&world);
  const std::vector<QCheckBox*> boxes = gpuBoxes(dialog);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->text(), "Fake A - 8 GB");
  EXPECT_EQ(boxes[1]->text(), "Fake B - 23 GB") << "whole GiB, truncated";
  EXPECT_TRUE(boxes[0]->isChecked());
  EXPECT_FALSE(boxes[1]->isChecked());
  EXPECT_FALSE(shellSettings().contains("GPUids"));

  // A newly ticked device is appended, not sorted in, hence 0, 2, 1.
  boxes[1]->click();
  EXPECT_EQ(world.GPUids, (std::vector<std::int32_t>{0, 2, 1})) << "device 2 is absent but kept";
  EXPECT_EQ(shellSettings().value("GPUids").toString(), "0 2 1 ");

  // Changed behind the open dialog, which works because the handler reads the World's list again
  // at each click. Box 0 is still ticked, so the click unticks it and must remove both zeros.
  world.GPUids = {0, 2, 0};
  boxes[0]->click();
  EXPECT_EQ(world.GPUids, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(shellSettings().value("GPUids").toString(), "2 ");

  // Ticking a device the list already holds changes nothing but still saves.
  boxes[1]->setChecked(false);
  world.GPUids = {1};  // the World got device 1 back from elsewhere
  // With the key removed, finding "1 " afterwards proves that the click saved even though the list
  // stayed {1}.
  shellSettings().remove("GPUids");
  boxes[1]->click();
  EXPECT_EQ(world.GPUids, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(shellSettings().value("GPUids").toString(), "1 ");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// Undo and redo go back through the project's states; the threads, the GPUs
// and how the images are written stay as the user last set them.
TEST_F(AdvancedSettingsTest, UndoAndRedoKeepTheMachineSettings) {
  const int cores = AdvancedSettingsDialog::physicalCoreCount();
  // The test types 1 into a field that starts at the core count, which is no change on a single
  // core.
  if (cores < 2) GTEST_SKIP() << "one core: no other thread count to choose";
  gpucheck::ScopedDevices two({{0, "Fake A", 8 * kGiB}, {1, "Fake B", 8 * kGiB}});
  QTemporaryDir folder;
  ProjectDocument doc;
  World& w = doc.world();
  w.projectLoaded = true;
  w.projectDirectory = folder.path().toStdString();
  w.projectionsDirectory = w.projectDirectory + "/projections/";
  w.reconstructionDirectory = w.projectDirectory + "/reconstructions/";
  // These go into the recorded states on purpose: an undo that restored them would bring back the
  // core count and GPU 1, which the checks below would catch.
  w.Ncpu = cores;
  w.GPUids = {1};
  w.saveImageComponentsSeparately = false;
  // Two states are needed for a step back; they differ in d0, which shows whether the step really
  // happened.
  doc.recordState();
  w.d0 = 0.5;
  doc.recordState();

  {
    AdvancedSettingsDialog dialog(&w);
    kvr::test::typeInto(threads(dialog), "1");
    // Ticking device 0 gives {1, 0}, then unticking device 1 leaves {0}, so the final list shares
    // nothing with the recorded one.
    gpuBoxes(dialog)[0]->click();
    gpuBoxes(dialog)[1]->click();
    box(dialog, "checkBoxIndividualComponents").click();
  }
  // Checks the World's fields first, then builds a fresh dialog, since a restored value could also
  // show up only in what a new dialog reads.
  const auto expectChosen = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(w.Ncpu, 1);
    EXPECT_EQ(w.getNcpu(), 1);
    EXPECT_EQ(w.GPUids, std::vector<std::int32_t>{0});
    EXPECT_TRUE(w.saveImageComponentsSeparately);
    AdvancedSettingsDialog shown(&w);
    EXPECT_EQ(threads(shown).value(), 1) << "the dialog and the World agree";
  };

  ASSERT_TRUE(doc.stepHistory(-1));
  EXPECT_NE(w.d0, 0.5) << "the project went back";
  expectChosen("after undo");
  // A state recorded with the new choices, then undone past: still the user's.
  w.d0 = 0.7;
  doc.recordState();
  ASSERT_TRUE(doc.stepHistory(-1));
  // The step back passes a state recorded with the old thread count and GPU, so the choices have
  // to survive both directions; 0.7 confirms that the redo arrived.
  ASSERT_TRUE(doc.stepHistory(+1));
  EXPECT_DOUBLE_EQ(w.d0, 0.7);
  expectChosen("after undo and redo");
  EXPECT_EQ(shellSettings().value("Ncpu").toInt(), 1);
  EXPECT_EQ(shellSettings().value("GPUids").toString(), "0 ");
  // Waits while the document and the temporary folder both still exist, before leaving the test
  // destroys them.
  doc.waitForRemovals(5000);
}

}  // namespace
