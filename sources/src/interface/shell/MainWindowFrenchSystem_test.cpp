// A first start (no language chosen) on a French system installs the French
// catalogue; catalogues of other languages stay in the menu, uninstalled.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/testing/QtPrinters.h"

#include <QLocale>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using kvr::test::MainWindowTest;

TEST_F(MainWindowTest, FirstStartOnAFrenchSystemInstallsFrench) {
  ASSERT_EQ(QLocale::system().name(), "fr_FR");
  // Found in name order: de (Deutsch), fr, fr_CA; the test catalogue under each name.
  resources.installTestCatalogue("fr_CA.qm");
  resources.installTestCatalogue("fr.qm");
  resources.installTestCatalogue("de.qm");
  const auto window = makeWindow();

  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*window), 2) << "fr.qm, second in the list";
  QStringList entries, checked;
  for (const QAction* entry : MainWindowProbe::ui(*window).menuLanguages->actions()) {
    entries << entry->text();
    if (entry->isChecked()) checked << entry->text();
  }
  EXPECT_EQ(entries, (QStringList{"english", "Deutsch", "français", "français canadien"}));
  EXPECT_EQ(checked, QStringList{"français"});
  EXPECT_EQ(MainWindowProbe::ui(*window).actionOpen->text(), "Ouvrir");
}

}  // namespace
