// Small services of the main window: title, enabling of the project widgets,
// the error box, the 3-D view's help text, the spectrum export, the update
// check and the logs.

#include "interface/shell/MainWindow.h"
#include "interface/shell/ProjectFiles.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "interface/app/UpdateCheck.h"
#include "interface/app/UpdateDialog.h"
#include "interface/logs/LogSendingDialog.h"
#include "interface/logs/LogViewerDialog.h"
#include "interface/widgets/DialogSeam.h"
#include "runs/SetupFigures.h"

QString MainWindow::buildWindowTitle() const {
  QString title;
  if (!projectFile.absoluteFilePath().isEmpty()) {
    title = projectFile.fileName() + (saved ? "" : "*");
    if (projectfiles::readOnlyProject(projectFile.absoluteFilePath()) != projectfiles::ReadOnly::No)
      title += " " + tr("(read-only)");
    title += " - ";
  }
  return title + QString::fromStdString(APPLICATION_NAME) + " " + QString::fromStdString(APPLICATION_VERSION);
}

void MainWindow::updateWindowTitle() {
  setWindowTitle(buildWindowTitle());
  emit titleChanged();
}

void MainWindow::setProjectWidgetsEnabled(bool enabled) {
  ui.sceneWidget->setEnabled(enabled);
  for (int i = 1; i < ui.tabWidget->count(); ++i) ui.tabWidget->setTabEnabled(i, enabled);
  // Without a project there is nothing to write: the entries say so by being off.
  ui.actionSave->setEnabled(enabled);
  ui.actionSaveAs->setEnabled(enabled);
}

void MainWindow::showErrorMessage(QString message) {
  dialogs::MessageBoxRequest box;
  box.text = tr("Error: ") + message;
  box.buttons = QMessageBox::Ok;
  box.parent = this;
  dialogs::messageBox(box);
}

QString MainWindow::viewerToolTip() {
  return tr("<html><head/><body><p>Mouse allows to handle movements of the view or to move the selected objects "
            "when holding the Shift key:<ul><li>Left button for rotations</li><li>Middle button for "
            "translations</li><li>Scroll or right button to zoom or rescale the selected objects</li></ul></p>"
            "</body></html>");
}

void MainWindow::saveSpectrums(QString prefix) {
  // The document's spectrum, computed off this thread: one still computed is
  // saved once it has come, a failed one is not computed again here.
  if (document.spectrumPending()) {
    auto* waiter = new QObject(this);
    const auto saveOnce = [this, waiter, prefix] {
      if (!waiter->parent()) return;
      waiter->setParent(nullptr);
      waiter->deleteLater();
      saveSpectrums(prefix);
    };
    connect(&document, &ProjectDocument::spectrumReady, waiter, saveOnce);
    connect(&document, &ProjectDocument::figuresFailed, waiter, saveOnce);
    return;
  }
  const Spectrum* spectrum = document.spectrum();
  if (!spectrum) {
    const QString why = document.spectrumError().isEmpty() ? tr("The spectrum was not computed") : document.spectrumError();
    KVR_LOG(error) << "The spectrums are not saved: " << why.toStdString();
    dialogs::warning(this, tr("Save spectrums"), tr("The spectrums are not saved:\n%1").arg(why));
    return;
  }
  const std::string file = prefix.toUtf8().toStdString();
  spectrum->saveSpectrums(file + "_fullSpectrums.dat");
  spectrum->saveComponents(file + "_spectrumComponents.dat");
}

void MainWindow::checkForUpdates() {
  std::uint64_t major = 0, minor = 0, patch = 0;
  QString reason;
  const int result = checkForProductUpdates(major, minor, patch, &reason);
  if (result == kNewerVersionAvailable) {
    UpdateDialog dialog(major, minor, patch);
    if (dialogs::exec(dialog) != QDialog::Accepted) return;
    if (launchProductUpgrade()) {
      close();
      return;
    }
    dialogs::warning(nullptr, QObject::tr("Product upgrade failed"),
                     QObject::tr("Failed to launch product upgrade process, please check logs"));
  } else if (result == kProductUpToDate) {
    dialogs::information(this, tr("No new version available"),
                         tr("No new version is available: Pelorix version %1.%2.%3 is up to date.")
                             .arg(APPLICATION_VERSION_MAJOR)
                             .arg(APPLICATION_VERSION_MINOR)
                             .arg(APPLICATION_VERSION_PATCH));
  } else {
    QString text = tr("Failed to check for new version of Pelorix software, please check logs");
    if (!reason.isEmpty()) text += "\n\n" + reason;
    dialogs::warning(this, tr("Failed to check for new version"), text);
  }
}

void MainWindow::showLogViewer() {
  if (logViewerOpen) {
    // One viewer at a time: the one open comes to the front, out of the
    // task bar if it was minimised.
    if (logViewer) {
      logViewer->setWindowState(logViewer->windowState() & ~Qt::WindowMinimized);
      logViewer->raise();
      logViewer->activateWindow();
    }
    return;
  }
  logViewerOpen = true;
  auto* viewer = new LogViewerDialog();
  logViewer = viewer;
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  // The same order at every change: the viewer, then the project it belongs to.
  const auto showTitle = [this, viewer] { viewer->setWindowTitle(tr("Log viewer") + " - " + buildWindowTitle()); };
  showTitle();
  const QMetaObject::Connection title = connect(this, &MainWindow::titleChanged, viewer, showTitle, Qt::DirectConnection);
  connect(viewer, &QDialog::finished, this, [this, title] {
    disconnect(title);
    logViewerOpen = false;
  }, Qt::DirectConnection);
  connect(this, &MainWindow::closeWindow, viewer, &QDialog::accept);
  viewer->show();
}

void MainWindow::showLogSendingDialog() {
  KVR_LOG(info) << "Opening log sending dialog";
  LogSendingDialog dialog(this);
  dialogs::exec(dialog);
}
