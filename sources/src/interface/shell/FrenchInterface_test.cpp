// The program in French with the build's own catalogue (i18n/fr.qm): the main
// window with its menus, its start page and the editor pages show no text that
// the catalogue translates, and every text they look up in one of the
// catalogue's contexts is there (a text translated in a context the catalogue
// does not hold for it would stay English).

#include "interface/shell/MainWindowTestSupport.h"
#include "interface/shell/BuildCatalogue_test.h"

#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/shell/LoadingDialog.h"
#include "interface/worldWidget/AcquisitionChainWidget.h"
#include "interface/worldWidget/CameraWidget.h"
#include "interface/worldWidget/DetectorWidget.h"
#include "interface/worldWidget/LensWidget.h"
#include "interface/worldWidget/MonteCarloWidget.h"
#include "interface/worldWidget/PSFWidget.h"
#include "interface/worldWidget/ReconstructionTreeWidget.h"
#include "interface/worldWidget/ScintillatorWidget.h"
#include "interface/worldWidget/SourceWidget.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QTabWidget>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

const QString kFrench = QStringLiteral("français");
const QRegularExpression kQtClass(QStringLiteral("^Q[A-Z]"));

QString entryKey(const QString& context, const QString& source) { return context + QChar(0x1f) + source; }

// What the test needs of the catalogue's source (.ts): its contexts, its
// entries, its English texts, and those whose French is another text.
struct Catalogue {
  QSet<QString> contexts;
  QSet<QString> entries;
  QSet<QString> english;
  QSet<QString> translatedEnglish;
};

Catalogue readCatalogue(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  Catalogue catalogue;
  QXmlStreamReader xml(&file);
  QString context;
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
      catalogue.contexts.insert(context);
    } else if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
      catalogue.entries.insert(entryKey(context, source));
      catalogue.english.insert(source);
    } else if (xml.name() == QLatin1String("translation")) {
      if (xml.readElementText() != source) catalogue.translatedEnglish.insert(source);
    }
  }
  if (xml.hasError()) throw std::runtime_error(path.toStdString() + ": " + xml.errorString().toStdString());
  return catalogue;
}

const Catalogue& frenchCatalogue() {
  static const Catalogue catalogue = readCatalogue(QStringLiteral(PELORIX_FRENCH_CATALOGUE));
  return catalogue;
}

// Installed over the program's own translator, it answers nothing and notes
// each text the catalogue lacks in the context it is looked up in: a text of
// one of the catalogue's contexts, or one of its texts in a context of the
// program (a class the catalogue does not know, as when lupdate filed the
// text under another name). Qt's own classes look up their own texts.
class LookupRecorder : public QTranslator {
public:
  LookupRecorder() { QCoreApplication::installTranslator(this); }
  ~LookupRecorder() override { QCoreApplication::removeTranslator(this); }

  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    static_cast<void>(disambiguation);
    static_cast<void>(n);
    const QString where = QString::fromUtf8(context);
    const QString text = QString::fromUtf8(source);
    const Catalogue& catalogue = frenchCatalogue();
    const bool ours = catalogue.contexts.contains(where) ||
                      (catalogue.english.contains(text) && !kQtClass.match(where).hasMatch());
    if (!text.isEmpty() && ours && !catalogue.entries.contains(entryKey(where, text))) {
      QMutexLocker lock(&mutex_);
      missing_.insert(where + " / " + text);
    }
    return QString();
  }

  QStringList missing() const {
    QMutexLocker lock(&mutex_);
    QStringList texts(missing_.begin(), missing_.end());
    texts.sort();
    return texts;
  }

private:
  mutable QMutex mutex_;
  mutable QSet<QString> missing_;
};

// Every text of a menu and of its sub-menus: titles, entries, tips.
void appendMenuTexts(const QMenu& menu, QStringList& texts) {
  texts << menu.title();
  for (const QAction* action : menu.actions()) {
    texts << action->text() << action->toolTip();
    if (action->menu()) appendMenuTexts(*action->menu(), texts);
  }
}

// What the user can read on the widget: its shown texts, the tips of its
// visible widgets and tabs, every entry of its combo boxes, and its menus.
QStringList readableTexts(const QWidget& root) {
  QStringList texts = kvr::test::shownTexts(root);
  texts << root.windowTitle() << root.toolTip();
  for (const QWidget* child : root.findChildren<QWidget*>()) {
    if (!child->isVisibleTo(&root)) continue;
    texts << child->toolTip();
    if (auto* combo = qobject_cast<const QComboBox*>(child))
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    if (auto* tabs = qobject_cast<const QTabWidget*>(child))
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i) << tabs->tabToolTip(i);
  }
  for (const QMenu* menu : root.findChildren<QMenu*>()) appendMenuTexts(*menu, texts);
  texts.removeAll(QString());
  texts.removeDuplicates();
  return texts;
}

// The readable texts that are English texts of the catalogue with another French text.
QStringList englishTexts(const QWidget& root) {
  QStringList english;
  for (const QString& text : readableTexts(root))
    if (frenchCatalogue().translatedEnglish.contains(text)) english << text;
  return english;
}

// Push buttons narrower than their text needs: a longer French text cut off.
QStringList clippedButtons(const QWidget& root) {
  QStringList clipped;
  for (const QPushButton* button : root.findChildren<QPushButton*>())
    if (button->isVisibleTo(&root) && !button->text().isEmpty() && button->width() < button->sizeHint().width())
      clipped << button->text();
  return clipped;
}

class FrenchInterface : public kvr::test::MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(kvr::test::installBuildCatalogue(resources));
    shellSettings().setValue("language", kFrench);
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  }
};

TEST_F(FrenchInterface, TheTestReadsTheCatalogue) {
  // Read wrong, the catalogue would let every check below pass.
  const Catalogue& catalogue = frenchCatalogue();
  EXPECT_TRUE(catalogue.contexts.contains("MainWindow"));
  EXPECT_TRUE(catalogue.entries.contains(entryKey("MainWindow", "Open")));
  EXPECT_TRUE(catalogue.translatedEnglish.contains("Open"));
  EXPECT_FALSE(catalogue.translatedEnglish.contains("PSF")) << "a name the French keeps";
}

TEST_F(FrenchInterface, MainWindowAndStartPage) {
  LookupRecorder lookups;
  const auto window = makeWindow();
  ASSERT_EQ(MainWindowProbe::currentLanguage(*window), kFrench);
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  window->resize(1280, 800);
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindow_fr",
                                        {"Projet", "Spectre", "Vue 3D", "Nouveau projet", "Ouvrir un projet"}));
  EXPECT_EQ(englishTexts(*window), QStringList());
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui.projectSelectionTab, "startPage_fr",
                                        {"Nouveau projet", "Ouvrir un projet", "Projets récents"}));
  EXPECT_EQ(englishTexts(*ui.projectSelectionTab), QStringList());
  EXPECT_EQ(clippedButtons(*window), QStringList());
  // The menus are not shown: their texts are read from the actions.
  QStringList menus;
  appendMenuTexts(*ui.fileMenu, menus);
  appendMenuTexts(*ui.helpMenu, menus);
  EXPECT_TRUE(menus.contains("Fichier")) << menus.join(", ").toStdString();
  EXPECT_TRUE(menus.contains("Guide de démarrage rapide")) << menus.join(", ").toStdString();
  EXPECT_EQ(lookups.missing(), QStringList());
}

// Each tab of the window as the user opens it (without a project: the tabs
// show their empty state).
TEST_F(FrenchInterface, EveryTabOfTheWindow) {
  LookupRecorder lookups;
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  window->resize(1280, 800);
  const QStringList names = {"projectTab_fr", "spectrumTab_fr", "viewer3dTab_fr", "projectionsTab_fr",
                             "reconstructionTab_fr"};
  ASSERT_EQ(ui.tabWidget->count(), names.size());
  for (int i = 0; i < ui.tabWidget->count(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    ui.tabWidget->setCurrentIndex(i);
    EXPECT_TRUE(kvr::test::takeScreenshot(*window, names[i], {ui.tabWidget->tabText(i)}));
    EXPECT_EQ(englishTexts(*window), QStringList());
    EXPECT_EQ(clippedButtons(*window), QStringList());
  }
  EXPECT_EQ(lookups.missing(), QStringList());
}

// The records a catalogue page edits beside the World's own: the user's
// unsaved entry of the catalogue.
struct CustomRecords {
  Scintillator scintillator;
  Screen screen;
  Lens lens;
  std::optional<Lens> lensBeforeFlatPanel;
};

using MakePage = std::function<std::unique_ptr<QWidget>(World&, CustomRecords&)>;

// A page of the program, built on the set-up of a new project.
struct Page {
  const char* name;
  QSize size;
  MakePage make;
  QStringList frenchTexts;
};

void PrintTo(const Page& page, std::ostream* out) { *out << page.name; }

template <class Widget>
MakePage page() {
  return [](World& world, CustomRecords&) { return std::make_unique<Widget>(&world); };
}

const Page kPages[] = {
    {"acquisition_chain_page_fr", {600, 626}, page<AcquisitionChainWidget>(),
     {"Distances", "Échantillon", "Détecteur", "Temps d'exposition", "Nbre d'images de référence",
      "Nbre d'images de noir"}},
    {"source_page_fr", {513, 450},
     [](World& w, CustomRecords&) {
       // A monochromatic beam: the tube kinds need element data the window's folder lacks.
       w.source.type = 4;
       w.source.name = "Monochromatic";
       return std::make_unique<SourceWidget>(&w);
     },
     {"Type de source", "Monochromatique", "Dimensions du foyer (LMH)", "Filtres"}},
    {"detector_page_fr", {450, 214}, page<DetectorWidget>(), {"Détecteur"}},
    {"scintillator_page_fr", {504, 260}, [](World& w, CustomRecords& c) { return std::make_unique<ScintillatorWidget>(&w, &c.scintillator); },
     {"Scintillateur", "Épaisseur", "Indice de réfraction"}},
    {"camera_page_fr", {581, 351}, [](World& w, CustomRecords& c) { return std::make_unique<CameraWidget>(&w, &c.screen); },
     {"Capteur", "Pas des pixels", "Rendement quantique", "Courant d'obscurité"}},
    {"lens_page_fr", {446, 265}, [](World& w, CustomRecords& c) { return std::make_unique<LensWidget>(&w, &c.lens, &c.lensBeforeFlatPanel); },
     {"Objectif", "Détecteur plan", "Rendement du couplage scintillateur/capteur"}},
    {"psf_page_fr", {450, 200}, page<PSFWidget>(), {"Fonction d'étalement du point", "Modèle"}},
    {"montecarlo_page_fr", {450, 500}, page<MonteCarloWidget>(), {"Activer la simulation de la diffusion"}},
    {"reconstruction_settings_page_fr", {450, 500}, page<ReconstructionTreeWidget>(),
     {"Récupération de phase", "Géométrie manuelle"}},
    {"advanced_settings_fr", {300, 450}, page<AdvancedSettingsDialog>(),
     {"Processeurs de calcul", "Nombre de threads"}},
    {"loading_dialog_fr", {320, 110},
     [](World&, CustomRecords&) {
       const QString text = QCoreApplication::translate("MainWindow", "Loading project %1");
       return std::make_unique<LoadingDialog>(text.arg("demo.vexa"), nullptr);
     },
     {"Chargement du projet demo.vexa", "Annuler"}},
};

class FrenchPage : public FrenchInterface, public ::testing::WithParamInterface<Page> {};

TEST_P(FrenchPage, ShowsNoEnglishAndCutsNoText) {
  const auto window = makeWindow();
  ASSERT_EQ(MainWindowProbe::currentLanguage(*window), kFrench);
  LookupRecorder lookups;
  World world;
  CustomRecords custom;
  const std::unique_ptr<QWidget> shown = GetParam().make(world, custom);
  shown->resize(GetParam().size);
  EXPECT_TRUE(kvr::test::takeScreenshot(*shown, GetParam().name, GetParam().frenchTexts));
  EXPECT_EQ(englishTexts(*shown), QStringList());
  EXPECT_EQ(clippedButtons(*shown), QStringList());
  EXPECT_EQ(lookups.missing(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Pages, FrenchPage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

}  // namespace
