// What the main window opens for the user to read: the manuals, the tutorial
// video, the examples folder, and the version history with the notes of a
// first installation or an upgrade.

#include "interface/shell/MainWindow.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/shell/DesktopOpener.h"
#include "interface/shell/ShellSettings.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/TextEditor.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <array>

struct MainWindow::ManualTexts {
  const char* pattern;
  const char* prefix;
  const char* fallback;
  const char* noLanguage;
  const char* logFailure;
  const char* failure;
  // The file is there, but no program on this desktop opens it.
  const char* noViewer;
};

namespace desktop {

Opener& opener() {
  static Opener open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return open;
}

}  // namespace desktop

namespace {

const char* const kHelpTitle = QT_TRANSLATE_NOOP("MainWindow", "Opening help");

// Opens a local file with the desktop's handler; on failure the log record and
// the box. A missing file fails here: the desktop's handler would start and
// then fail out of the user's sight.
void openLocalFile(QWidget* parent, const QString& path, const char* logFailure, const char* failure,
                   const char* noViewer) {
  KVR_LOG(info) << "Opening help in: " << kvr::excerpt(path.toStdString());
  const bool present = QFileInfo::exists(path);
  if (present && desktop::opener()(QUrl::fromLocalFile(path))) return;
  KVR_LOG(info) << logFailure << kvr::excerpt(path.toStdString())
                << (present ? " (no program opens it)" : " (missing)");
  const QString shown = QString::fromStdString(kvr::excerpt(QDir::toNativeSeparators(path).toStdString()));
  dialogs::warning(parent, MainWindow::tr(kHelpTitle),
                   present ? MainWindow::tr(noViewer).arg(shown) : MainWindow::tr(failure) + shown);
}

// The previous version as the setting "version" holds it; 0.0.0 for none or
// for fewer than three parts.
std::array<int, 3> previousVersion(const QString& stored) {
  const QStringList parts = stored.split('.');
  if (stored.isEmpty() || parts.size() < 3) return {0, 0, 0};
  return {parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
}

}  // namespace

void MainWindow::openUserManual() {
  static const ManualTexts texts{"Documentation_*.pdf",
                                 "Documentation_",
                                 "/doc/Documentation_en.pdf",
                                 QT_TR_NOOP("No documentation found for the current language "),
                                 "Impossible to open the user manual in: ",
                                 QT_TR_NOOP("Cannot open user manual in: "),
                                 QT_TR_NOOP("No program to open PDF files is installed. The user manual is "
                                            "here: %1")};
  openManual(texts);
}

void MainWindow::openQuickStartGuide() {
  static const ManualTexts texts{"QuickStart_*.pdf",
                                 "QuickStart_",
                                 "/doc/QuickStart_en.pdf",
                                 QT_TR_NOOP("No quick start found for the current language "),
                                 "Impossible to open the quick start manual in: ",
                                 QT_TR_NOOP("Cannot open quick start manual in: "),
                                 QT_TR_NOOP("No program to open PDF files is installed. The quick start guide "
                                            "is here: %1")};
  openManual(texts);
}

// The first manual, in name order, whose language is the current one; the
// English manual when none is. The fallback path goes to the desktop as it
// is: in quotes it would name a file that never exists.
void MainWindow::openManual(const ManualTexts& texts) {
  const QString folder = resourcesDirectory + "/doc";
  const QStringList files =
      QDir(folder).entryList({texts.pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  const bool english = currentLanguage.isEmpty() || currentLanguage.compare("english", Qt::CaseInsensitive) == 0;
  for (const QString& file : files) {
    const QString code = file.left(file.lastIndexOf('.')).remove(texts.prefix);
    if (currentLanguage == QLocale(code).nativeLanguageName() || (english && code == "en")) {
      openLocalFile(this, QDir(folder).absoluteFilePath(file), texts.logFailure, texts.failure, texts.noViewer);
      return;
    }
  }
  dialogs::warning(this, tr(kHelpTitle), tr(texts.noLanguage) + currentLanguage);
  openLocalFile(this, resourcesDirectory + texts.fallback, texts.logFailure, texts.failure, texts.noViewer);
}

// The project publishes no video: its address comes from the setting
// "tutorialVideoUrl", and without one the user is told there is none.
void MainWindow::showTutorialVideo() {
  const QString address = shellSettings().value("tutorialVideoUrl").toString().trimmed();
  if (address.isEmpty()) {
    dialogs::information(this, tr("Video tutorial"), tr("No video tutorial is available."));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

// A plain local path: quotes around it would name a folder that does not exist.
void MainWindow::openExamplesFolder() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(resourcesDirectory + "/examples"));
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  const std::array<int, 3> previous = previousVersion(shellSettings().value("version", "").toString());
  const std::array<int, 3> current{int(APPLICATION_VERSION_MAJOR), int(APPLICATION_VERSION_MINOR),
                                   int(APPLICATION_VERSION_PATCH)};
  if (previous >= current) return;

  const QString product = QString::fromStdString(APPLICATION_NAME);
  const QString version = QString::fromStdString(APPLICATION_VERSION);
  const QString notes =
      previous == std::array<int, 3>{0, 0, 0}
          ? QString("# Thank you for installing %1 version %2  \n &nbsp; \n &nbsp; \n").arg(product, version)
          : QString("# %1 was upgraded from the version %2.%3.%4 to the version %5  \n &nbsp; \n &nbsp; \n")
                .arg(product)
                .arg(previous[0])
                .arg(previous[1])
                .arg(previous[2])
                .arg(version);
  showVersionHistory(notes);
  shellSettings().setValue("version",
                           QString("%1.%2.%3").arg(current[0]).arg(current[1]).arg(current[2]));
}

void MainWindow::showVersionHistory() { showVersionHistory(QString()); }

void MainWindow::showVersionHistory(QString msg) {
  const QString path = resourcesDirectory + "/history.txt";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    KVR_LOG(info) << "Cannot open version history file: " << kvr::excerpt(path.toStdString());
    dialogs::warning(this, tr("Opening history"), tr("Cannot open history in: ") +
                                                      QString::fromStdString(kvr::excerpt(path.toStdString())));
    return;
  }
  KVR_LOG(info) << "Opening version history file: " << kvr::excerpt(path.toStdString());
  TextEditor editor(this);
  editor.setWindowTitle(QString::fromStdString(APPLICATION_NAME) + " " + QString::fromStdString(APPLICATION_VERSION) +
                        " - " + tr("Version history"));
  editor.setMarkdown(msg + QString::fromUtf8(file.readAll()));
  editor.setReadOnly(true);
  dialogs::exec(editor);
}
