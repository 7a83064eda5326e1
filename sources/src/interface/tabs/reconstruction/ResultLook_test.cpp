// A result is shown as its record says it was made: a volume reconstructed
// with other settings than the pages show now keeps its own voxel size on
// the axes, and its label names each setting that differs, in English and in
// French.

#include "interface/tabs/reconstruction/ResultLook.h"

#include <QTranslator>
#include <functional>

#include "common/image/MadeFrom.h"
#include "interface/tabs/reconstruction/ReconstructionTabTestSupport_test.h"
#include "interface/viewers/image/ImageViewer.h"
#include "runs/ProjectionSeries.h"
#include "world/SetUpLooks.h"

namespace {

using recontab::test::TabFixture;

struct LookRow {
  const char* name;
  // The settings the volume is reconstructed with; then the pages as shown.
  std::function<void(World&)> madeWith, shown;
  const char* settingsLine;  // the label's second line; empty: none
  float pixelSize;           // metres, of the shown slice's axes
};

void manualVoxels(World& w, float size) {
  w.autoGeomConfig = false;
  w.voxelSize_x = w.voxelSize_y = w.voxelSize_z = size;
}

class ResultLookOnTheTab : public TabFixture {};

// A row per kind of difference: the volume is reconstructed, the pages
// change, and the project is shown again as when it is opened.
TEST_F(ResultLookOnTheTab, TheLabelNamesTheDifferencesAndTheAxesTakeTheRecordedVoxelSize) {
  const LookRow rows[] = {
      {"the same settings", [](World&) {}, [](World&) {}, "", 0.0f},
      {"settings only", [](World& w) { w.apodizationStart = 0.5f; }, [](World& w) { w.apodizationStart = 0.6f; },
       "Made with other settings than the pages show: Ramp apodization 50 % (shown: 60 %).", 0.0f},
      {"voxel size", [](World& w) { manualVoxels(w, 50e-6f); }, [](World& w) { manualVoxels(w, 25e-6f); },
       "Made with other settings than the pages show: Voxel size 50 x 50 x 50 \u00b5m (shown: 25 x 25 x 25 \u00b5m).",
       50e-6f},
      {"switches and numbers",
       [](World& w) {
         w.doPaganin = true;
         w.deltaOverBeta = 100.0f;
       },
       [](World& w) { w.deltaOverBeta = 1000.0f; },
       "Made with other settings than the pages show: Phase retrieval on (shown: off); Delta / beta 100 (shown: "
       "1000).",
       0.0f},
  };
  const World pristine = world;
  for (const LookRow& row : rows) {
    SCOPED_TRACE(row.name);
    world = pristine;
    row.madeWith(world);
    const float madeSize = world.voxelSize_x;
    tab->refresh();
    tab->startReconstruction(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isRunning(); }, kvr::test::kPatientMs));
    world = pristine;
    row.shown(world);
    tab->refresh();
    tab->showImage("Volume", 0);
    // The record is read off the window's thread: the label says when it is in.
    const QString line = QString::fromUtf8(row.settingsLine);
    EXPECT_TRUE(labelSays("Reconstructed from: Projections without scatter" + (line.isEmpty() ? "" : "\n" + line)));
    ImageViewer* viewer = part<ImageViewer>("sliceViewerWidget");
    ASSERT_TRUE(viewer->image());
    const double axes = row.pixelSize > 0.0f ? double(row.pixelSize) : double(madeSize);
    EXPECT_EQ(viewer->image()->pixelSizeX, axes);
    EXPECT_EQ(viewer->image()->pixelSizeY, axes);
    // The axes run from the first voxel's centre to the 16th's at that size.
    EXPECT_EQ(viewer->xScale().pixelSize, axes);
    EXPECT_NEAR(viewer->xScale().extent.size(), 15 * axes, 15 * axes * 1e-6);
  }
}

// A language switch says the label again in the new language.
TEST_F(ResultLookOnTheTab, ALanguageSwitchSaysTheLabelAgain) {
  world.apodizationStart = 0.5f;
  tab->startReconstruction(-1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isRunning(); }, kvr::test::kPatientMs));
  world.apodizationStart = 0.6f;
  tab->refresh();
  tab->showImage("Volume", 0);
  ASSERT_TRUE(labelSays("Reconstructed from: Projections without scatter\nMade with other settings than the pages "
                        "show: Ramp apodization 50 % (shown: 60 %)."));
  QTranslator french;
  ASSERT_TRUE(french.load(QStringLiteral(PELORIX_RESOURCES_DIR "/i18n/fr.qm")));
  QCoreApplication::installTranslator(&french);
  QLabel* label = part<QLabel>("resultSeriesLabel");
  EXPECT_TRUE(QTest::qWaitFor([&] { return label->text().contains(QString::fromUtf8("Apodisation de la rampe 50 %")); },
                              kvr::test::kPatientMs))
      << label->text().toStdString();
  EXPECT_TRUE(label->text().startsWith(QString::fromUtf8("Reconstruit à partir de"))) << label->text().toStdString();
  QCoreApplication::removeTranslator(&french);
}

World pagesWorld() {
  World w;
  w.voxelSize_x = w.voxelSize_y = w.voxelSize_z = 25e-6f;
  w.apodizationStart = 0.6f;
  return w;
}

RecordedSettings recordOf(const std::function<void(World&)>& change) {
  World made = pagesWorld();
  change(made);
  return {setup::reconstructionDigest(made), setup::reconstructionSettings(made), true};
}

TEST(ResultLook, WithoutSettingsByNameTheDigestTellsAndThePagesGiveTheAxes) {
  const World pages = pagesWorld();
  const RecordedSettings other = recordOf([](World& w) { w.apodizationStart = 0.5f; });
  const struct {
    const char* name;
    RecordedSettings recorded;
    const char* said;
  } rows[] = {
      {"not looked for yet", {}, ""},
      {"no record", {{}, {}, true},
       "No record tells the voxel size it was made with: its scale is assumed from the pages (25 x 25 \u00b5m)."},
      {"an earlier record of the same settings", {setup::reconstructionDigest(pages), "", true}, ""},
      {"an earlier record of others",
       {other.digest, "", true},
       "Made with other settings than the pages show, which its record does not name: the axes take the voxel "
       "size shown."},
      {"settings by name that cannot be read",
       {other.digest, "{garbled", true},
       "Made with other settings than the pages show, which its record does not name: the axes take the voxel "
       "size shown."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ResultLook look = resultLook(row.recorded, pages);
    EXPECT_EQ(look.otherSettings, QString::fromUtf8(row.said));
    EXPECT_EQ(look.pixelSizeX, double(pages.voxelSize_x));
    EXPECT_EQ(look.pixelSizeY, double(pages.voxelSize_y));
  }
}

// The setting of another version the page does not show is named by its key.
TEST(ResultLook, ASettingThePageDoesNotShowIsNamedByItsKey) {
  RecordedSettings recorded = recordOf([](World&) {});
  recorded.byName.insert(1, "\"laterSetting\":2,");
  EXPECT_EQ(resultLook(recorded, pagesWorld()).otherSettings,
            "Made with other settings than the pages show: laterSetting 2 (shown: none).");
}

TEST(ResultLook, IsFrenchWithTheFrenchCatalogue) {
  QTranslator french;
  ASSERT_TRUE(french.load(QStringLiteral(PELORIX_RESOURCES_DIR "/i18n/fr.qm")));
  QCoreApplication::installTranslator(&french);
  const RecordedSettings recorded = recordOf([](World& w) {
    w.apodizationStart = 0.5f;
    w.autoGeomConfig = false;
    w.voxelSize_x = w.voxelSize_y = w.voxelSize_z = 50e-6f;
  });
  EXPECT_EQ(resultLook(recorded, pagesWorld()).otherSettings,
            QString::fromUtf8("Calculé avec d'autres réglages que ceux des pages\u00a0: Apodisation de la rampe 50 % "
                              "(affiché\u00a0: 60 %); Géométrie manuelle oui (affiché\u00a0: non); "
                              "Taille de voxel 50 x 50 x 50 µm (affiché\u00a0: 25 x 25 x 25 µm)."));
  const RecordedSettings earlier{recorded.digest, "", true};
  EXPECT_EQ(resultLook(earlier, pagesWorld()).otherSettings,
            QString::fromUtf8("Calculé avec d'autres réglages que ceux des pages, que son enregistrement ne nomme "
                              "pas\u00a0: les axes prennent la taille de voxel affichée."));
  QCoreApplication::removeTranslator(&french);
}

}  // namespace
