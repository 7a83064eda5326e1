// Small services of the main window: title, enabling of the project widgets,
// the error box and the 3-D view's help text.

#include "interface/shell/MainWindow.h"

#include "common/core/ApplicationConstants.h"
#include "interface/widgets/DialogSeam.h"

QString MainWindow::buildWindowTitle() const {
  QString title;
  if (!projectFile.absoluteFilePath().isEmpty()) title = projectFile.fileName() + (saved ? "" : "*") + " - ";
  return title + QString::fromStdString(APPLICATION_NAME) + " " + QString::fromStdString(APPLICATION_VERSION);
}

void MainWindow::updateWindowTitle() {
  setWindowTitle(buildWindowTitle());
  emit titleChanged();
}

void MainWindow::setProjectWidgetsEnabled(bool enabled) {
  ui.sceneWidget->setEnabled(enabled);
  for (int i = 1; i < ui.tabWidget->count(); ++i) ui.tabWidget->setTabEnabled(i, enabled);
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
            "translations</li><li>Scroll or left button to zoom or rescale the selected objects</li></ul></p>"
            "</body></html>");
}
