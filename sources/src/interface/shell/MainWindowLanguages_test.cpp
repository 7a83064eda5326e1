// Translations of the main window: the catalogues found at start-up, the
// Languages menu and the switch between languages (with the test catalogue,
// which translates every text of the form into French).

#include "interface/shell/MainWindowTestSupport.h"

#include "common/core/Log.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"

#include <QMenu>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using kvr::test::MainWindowTest;

// The catalogue's language under its own name: the same string is the menu entry's text, the
// stored setting's value and what the log prints.
const QString kFrench = "français";

// Texts come in menu order, so a comparison checks the order of the entries as well as their
// names.
QStringList entryTexts(QMenu& menu) {
  QStringList texts;
  for (const QAction* entry : menu.actions()) texts << entry->text();
  return texts;
}

// Returns a list rather than one name, so that a menu with no mark, or with two, fails the
// comparison with a single expected language.
QStringList checkedEntries(QMenu& menu) {
  QStringList texts;
  for (const QAction* entry : menu.actions())
    if (entry->isChecked()) texts << entry->text();
  return texts;
}

// Finds an entry by its exact text, which works in either language because language names are not
// translated. The result is nullptr when nothing matches and the tests use it unchecked, so the
// catalogue has to be installed before makeWindow().
QAction* entry(MainWindow& window, const QString& text) {
  for (QAction* action : MainWindowProbe::ui(window).menuLanguages->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Every text the form translates, as the window shows it now.
QStringList formTexts(MainWindow& window) {
  Ui::MainWindow& ui = MainWindowProbe::ui(window);
  QStringList texts;
  // Only direct children named "action..." count, which keeps actions of nested widgets out of the
  // list. They come in child order, so a new action in the form shifts the texts after it and both
  // expected lists need it at the same place.
  for (QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
    if (action->objectName().startsWith("action")) texts << action->text();
  for (QMenu* menu : {ui.fileMenu, ui.settingsMenu, ui.menuLanguages, ui.menuTools, ui.helpMenu})
    texts << menu->title();
  for (int i = 0; i < ui.tabWidget->count(); ++i) texts << ui.tabWidget->tabText(i);
  texts << ui.tabWidget->tabToolTip(0);
  return texts;
}

// Items of the scene tree once the language change has reached it (it comes
// to the widgets as a posted event): none while no project is open.
int sceneTreeItems(MainWindow& window) {
  // Without this turn of the event loop the posted change would still be waiting, and the count
  // would describe the tree before it.
  QCoreApplication::processEvents();
  const auto* tree = MainWindowProbe::ui(window).sceneWidget->findChild<QTreeWidget*>();
  // -1 tells a missing tree from an empty one, so a test that expects 0 also proves that the tree
  // exists.
  return tree ? tree->topLevelItemCount() : -1;
}

// Ordered as formTexts() collects: 15 actions, 5 menu titles, 5 tab titles, then the first tab's
// tooltip, 26 texts in all.
const QStringList kEnglishTexts = {
    "Open", "Save", "Save as...", "Quit", "Splash screen", "About", "Advanced Settings", "New",
    "Check for updates...", "Send logs", "Quick Start Guide", "User Manual", "View log", "Version history",
    "Edit style", "File", "Settings", "Languages", "Tools", "Help", "Project", "Spectrum", "Viewer 3d",
    "Projections", "Reconstruction", "Manage Pelorix projects"};
// Matches kEnglishTexts position by position. Each pair differs, even "Reconstruction" and
// "Reconstruction 3D", so a text left untranslated shows up wherever it is.
const QStringList kFrenchTexts = {
    "Ouvrir", "Enregistrer", "Enregistrer sous...", "Quitter", "Écran d'accueil", "À propos",
    "Paramètres avancés", "Nouveau", "Rechercher des mises à jour...", "Envoyer les journaux",
    "Guide de démarrage rapide", "Manuel utilisateur", "Voir le journal", "Historique des versions",
    "Modifier le style", "Fichier", "Réglages", "Langues", "Outils", "Aide", "Projet", "Spectre", "Vue 3D",
    "Radiographies", "Reconstruction 3D", "Gérer les projets Pelorix"};

TEST_F(MainWindowTest, WithoutCataloguesTheMenuHoldsEnglishChecked) {
  const auto window = makeWindow();
  QMenu& languages = *MainWindowProbe::ui(*window).menuLanguages;
  EXPECT_EQ(entryTexts(languages), QStringList{"english"});
  QAction* english = languages.actions().front();
  EXPECT_TRUE(english->isCheckable());
  EXPECT_TRUE(english->isChecked());
  EXPECT_TRUE(english->icon().isNull());
  // Index 0 is the English entry; catalogues follow it, which makes French 1 in the tests that
  // install one.
  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*window), 0);
  EXPECT_EQ(formTexts(*window), kEnglishTexts);
}

TEST_F(MainWindowTest, TheStoredLanguageIsInstalledBeforeTheFormExists) {
  resources.installTestCatalogue();
  // The setting has to be stored before the window is made, since nothing after makeWindow() asks
  // for the language here.
  shellSettings().setValue("language", kFrench);
  // Opened ahead of the window to catch what is logged during construction.
  kvr::log::CaptureSink log;
  const auto window = makeWindow();
  EXPECT_TRUE(log.contains("Current language is: " + kFrench.toStdString()));
  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*window), 1);
  EXPECT_EQ(entryTexts(*MainWindowProbe::ui(*window).menuLanguages), (QStringList{"english", kFrench}));
  EXPECT_EQ(checkedEntries(*MainWindowProbe::ui(*window).menuLanguages), QStringList{kFrench});
  EXPECT_EQ(formTexts(*window), kFrenchTexts);
}

TEST_F(MainWindowTest, AnUnreadableCatalogueIsLoggedAndSkipped) {
  resources.installTestCatalogue();
  resources.writeFile("i18n/de.qm", "not a catalogue");
  kvr::log::CaptureSink log;
  const auto window = makeWindow();
  EXPECT_TRUE(log.contains("Cannot load translation file : dein" + resources.path().toStdString() + "/i18n"));
  EXPECT_EQ(entryTexts(*MainWindowProbe::ui(*window).menuLanguages), (QStringList{"english", kFrench}));
  // Only the French catalogue loaded: the refused file leaves no translator behind, and English
  // needs none.
  EXPECT_EQ(MainWindowProbe::translators(*window).size(), 1u);
}

TEST_F(MainWindowTest, AnotherSystemLanguageInstallsNothing) {
  // The tests run in the C locale: English.
  resources.installTestCatalogue();
  // With no language stored, a catalogue on disk must not be enough to change the texts.
  const auto window = makeWindow();
  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*window), 0);
  EXPECT_EQ(checkedEntries(*MainWindowProbe::ui(*window).menuLanguages), QStringList{"english"});
  EXPECT_EQ(formTexts(*window), kEnglishTexts);
}

TEST_F(MainWindowTest, ChoosingALanguageRetranslatesEverythingAndStoresIt) {
  resources.installTestCatalogue();
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  // Opened after the window, so the messages checked below come from the switch and not from
  // start-up.
  kvr::log::CaptureSink log;

  entry(*window, kFrench)->trigger();
  EXPECT_EQ(formTexts(*window), kFrenchTexts);
  // formTexts() does not collect widget tooltips, so this one is checked separately.
  EXPECT_EQ(ui.viewer3dWidget->toolTip(),
            "<html><head/><body><p>La souris déplace la vue, ou les objets sélectionnés avec la touche Maj.</p>"
            "</body></html>");
  EXPECT_EQ(entryTexts(*ui.menuLanguages), (QStringList{"english", kFrench})) << "language names stay as they are";
  EXPECT_EQ(checkedEntries(*ui.menuLanguages), QStringList{kFrench});
  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*window), 1);
  EXPECT_EQ(MainWindowProbe::currentLanguage(*window), kFrench);
  EXPECT_EQ(shellSettings().value("language").toString(), kFrench);
  EXPECT_TRUE(log.contains("Translator added : " + kFrench.toStdString()));
  EXPECT_TRUE(log.contains("Saving current language, which is: " + kFrench.toStdString()));
  EXPECT_EQ(window->windowTitle(), "Pelorix 1.4.12") << "the title is not a text of the form";
  EXPECT_EQ(sceneTreeItems(*window), 0) << "no project is open";
}

TEST_F(MainWindowTest, EnglishRemovesTheTranslation) {
  resources.installTestCatalogue();
  // Starting in French gives the switch a translator to remove.
  shellSettings().setValue("language", kFrench);
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  kvr::log::CaptureSink log;

  entry(*window, "english")->trigger();
  EXPECT_EQ(formTexts(*window), kEnglishTexts);
  EXPECT_TRUE(ui.viewer3dWidget->toolTip().startsWith("<html><head/><body><p>Mouse allows"));
  EXPECT_EQ(checkedEntries(*ui.menuLanguages), QStringList{"english"});
  EXPECT_EQ(MainWindowProbe::currentLanguageIndex(*window), 0);
  EXPECT_EQ(MainWindowProbe::currentLanguage(*window), "");
  EXPECT_EQ(shellSettings().value("language").toString(), "english");
  EXPECT_TRUE(log.contains("Translator removed : " + kFrench.toStdString()));
  // Asks the application directly, which returns the source text when no installed translator
  // knows it. This shows that the translator is gone, not merely that the widgets were given
  // English texts.
  EXPECT_EQ(QCoreApplication::translate("MainWindow", "Open"), "Open");
  EXPECT_EQ(sceneTreeItems(*window), 0) << "no project is open";
}

TEST_F(MainWindowTest, TakingTheMarkOffTheCurrentLanguagePutsItBack) {
  resources.installTestCatalogue();
  shellSettings().setValue("language", kFrench);
  const auto window = makeWindow();
  // With the key gone, any save during the trigger would bring it back. Left in place, it would
  // already hold the value a save writes and hide it.
  shellSettings().remove("language");
  kvr::log::CaptureSink log;

  QAction* french = entry(*window, kFrench);
  french->trigger();  // checked entry: the trigger takes the mark off
  EXPECT_TRUE(french->isChecked());
  EXPECT_EQ(checkedEntries(*MainWindowProbe::ui(*window).menuLanguages), QStringList{kFrench});
  EXPECT_EQ(formTexts(*window), kFrenchTexts);
  EXPECT_FALSE(shellSettings().contains("language")) << "nothing is saved";
  EXPECT_FALSE(log.contains("Saving current language"));
}

TEST_F(MainWindowTest, TheWindowTakesItsTranslationsAlongWhenItGoes) {
  resources.installTestCatalogue();
  shellSettings().setValue("language", kFrench);
  // Destroys the window at once. Translators are installed on the application, which outlives the
  // window, so one left behind would go on translating in the tests that follow.
  makeWindow().reset();
  EXPECT_EQ(QCoreApplication::translate("MainWindow", "Open"), "Open");
}

}  // namespace
