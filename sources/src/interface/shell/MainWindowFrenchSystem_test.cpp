// A first start (no language chosen) on a French system installs the French
// catalogue; catalogues of other languages stay in the menu, uninstalled.
// Later starts stay French until the user chooses another language, and the
// manual is the French one.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/shell/DesktopOpener.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"

#include <QDir>
#include <QFileInfo>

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

TEST_F(MainWindowTest, LaterStartsOnAFrenchSystemStayFrenchAndOpenTheFrenchManual) {
  resources.installTestCatalogue("fr.qm");
  QDir(resources.path()).mkpath("doc");
  resources.writeFile("doc/Documentation_en.pdf", "%PDF");
  resources.writeFile("doc/Documentation_fr.pdf", "%PDF");
  QStringList opened;
  desktop::ScopedOpener viewer([&](const QUrl& url) {
    opened << QFileInfo(url.toLocalFile()).fileName();
    return true;
  });
  const auto french = [](MainWindow& window) {
    return MainWindowProbe::currentLanguageIndex(window) == 1 &&
           MainWindowProbe::ui(window).actionOpen->text() == "Ouvrir";
  };

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const auto window = makeWindow();
    EXPECT_TRUE(french(*window));
    MainWindowProbe::world(*window).projectLoaded = true;  // the first project, closed with the window
    window->show();
    MainWindowProbe::ui(*window).actionUser_Manual->trigger();
    EXPECT_EQ(opened, QStringList{"Documentation_fr.pdf"});
    opened.clear();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(shellSettings().contains("language")) << "the system's language is no choice to store";
  }

  // The user's choice is kept, whatever the system's language.
  {
    const auto window = makeWindow();
    MainWindowProbe::ui(*window).menuLanguages->actions().front()->trigger();
    EXPECT_TRUE(window->close());
  }
  const auto english = makeWindow();
  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*english), 0);
  EXPECT_EQ(MainWindowProbe::ui(*english).actionOpen->text(), "Open");
  MainWindowProbe::ui(*english).actionUser_Manual->trigger();
  EXPECT_EQ(opened, QStringList{"Documentation_en.pdf"});
}

}  // namespace
