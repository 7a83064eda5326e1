// The translations of the main window: the ones found at start-up, the menu
// that lists them and the switch between them.

#include "interface/shell/MainWindow.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/AboutWidget.h"
#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/shell/ShellSettings.h"
#include "interface/widgets/DialogSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace {

// A file named after a language alone ("fr") serves every country of that
// language: the system's locale always names its country ("fr_FR").
bool isSystemLocale(const QString& localeName) {
  const QString system = QLocale::system().name();
  return system == localeName || system.startsWith(localeName + '_');
}

}  // namespace

void MainWindow::loadTranslations() {
  const QString folder = resourcesDirectory + "/i18n";
  const QStringList files = QDir(folder).entryList({"*.qm"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  const bool followsTheSystem = currentLanguage.isEmpty();
  for (const QString& file : files) {
    const QString localeName = file.left(file.lastIndexOf('.'));
    auto* translator = new QTranslator;
    translator->setObjectName(QLocale(localeName).nativeLanguageName());
    if (!translator->load(localeName, folder)) {
      KVR_LOG(info) << "Cannot load translation file : " << localeName.toStdString() << "in"
                    << kvr::excerpt(folder.toStdString());
      delete translator;
      continue;
    }
    translators.push_back(translator);
    const bool chosen = followsTheSystem ? isSystemLocale(localeName) : translator->objectName() == currentLanguage;
    if (chosen && QCoreApplication::installTranslator(translator))
      currentLanguageIndex = static_cast<std::int32_t>(translators.size());
  }
  // The language shown is the one the manuals are looked up in.
  if (followsTheSystem && currentLanguageIndex > 0) currentLanguage = translators[currentLanguageIndex - 1]->objectName();
}

void MainWindow::createLanguageMenu() {
  connect(ui.actionSplashScreen, &QAction::triggered, &splashScreen, &QWidget::show);
  connect(ui.actionAbout, &QAction::triggered, this, [] {
    AboutWidget about(APPLICATION_VERSION_MAJOR, APPLICATION_VERSION_MINOR, APPLICATION_VERSION_PATCH);
    dialogs::exec(about);
  });
  connect(ui.actionAdvancedSettings, &QAction::triggered, this, [this] {
    AdvancedSettingsDialog settings(&world, nullptr);
    connect(&settings, &AdvancedSettingsDialog::onHighlightSaturationChanged, ui.projectionTab,
            &ProjectionWidget::setHighlightSaturation);
    dialogs::exec(settings);
  });
  // The close handling decides whether the window really closes.
  connect(ui.actionQuit, &QAction::triggered, this, &QWidget::close);
  // The manuals open through the bus, whose handlers know the language.
  connect(ui.actionQuick_Start_Guide, &QAction::triggered, this, [] { WorldAccessor::notifyOpenQuickStartup(); });
  connect(ui.actionUser_Manual, &QAction::triggered, this, [] { WorldAccessor::notifyOpenDocumentation(); });
  connect(ui.actionCheckForUpdates, &QAction::triggered, this, &MainWindow::checkForUpdates);
  connect(ui.actionSend_logs, &QAction::triggered, this, &MainWindow::showLogSendingDialog);
  connect(ui.actionView_log, &QAction::triggered, this, &MainWindow::showLogViewer);
  connect(ui.actionVersion_history, &QAction::triggered, this, [this] { showVersionHistory(); });
  connect(ui.actionNew, &QAction::triggered, this, &MainWindow::newProject);
  connect(ui.actionOpen, &QAction::triggered, this, &MainWindow::open);
  connect(ui.actionSave, &QAction::triggered, this, &MainWindow::save);
  connect(ui.actionSaveAs, &QAction::triggered, this, &MainWindow::saveAs);
  // Edit style has no reaction.

  for (std::size_t i = 0; i <= translators.size(); ++i) {
    const QString language = i == 0 ? QStringLiteral("english") : translators[i - 1]->objectName();
    QAction* entry = ui.menuLanguages->addAction(language);
    connect(entry, &QAction::triggered, this, [this, language](bool checked) { changeLanguage(language, checked); });
    entry->setCheckable(true);
    entry->setChecked(static_cast<std::int32_t>(i) == currentLanguageIndex);
  }
}

void MainWindow::changeLanguage(const QString& language, bool checked) {
  const QList<QAction*> entries = ui.menuLanguages->actions();
  for (int i = 0; i < entries.size(); ++i) {
    QAction* entry = entries[i];
    if (entry->text() != language) {
      entry->setChecked(false);
      continue;
    }
    // The entries are not exclusive: taking the mark off the current language puts it back.
    if (!checked) {
      entry->setChecked(true);
      return;
    }
    if (currentLanguageIndex > 0 && currentLanguageIndex <= static_cast<std::int32_t>(translators.size())) {
      QTranslator* installed = translators[currentLanguageIndex - 1];
      if (QCoreApplication::removeTranslator(installed))
        KVR_LOG(info) << "Translator removed : " << installed->objectName().toStdString();
      else
        KVR_LOG(info) << "Cannot remove translator : " << installed->objectName().toStdString();
    }
    if (i == 0) {
      currentLanguage.clear();
    } else {
      QTranslator* chosen = translators[i - 1];
      if (QCoreApplication::installTranslator(chosen)) {
        currentLanguage = chosen->objectName();
        KVR_LOG(info) << "Translator added : " << currentLanguage.toStdString();
      } else {
        KVR_LOG(info) << "Cannot add translator : " << chosen->objectName().toStdString();
      }
    }
    currentLanguageIndex = i;
    ui.retranslateUi(this);
    ui.viewer3dWidget->setHelpTip(viewerToolTip());
    // The title's followers (the log viewer's "Log viewer - ...") take the new language.
    updateWindowTitle();
  }
  KVR_LOG(info) << "Saving current language, which is: " << currentLanguage.toStdString();
  shellSettings().setValue("language", currentLanguage.isEmpty() ? QStringLiteral("english") : currentLanguage);
}
