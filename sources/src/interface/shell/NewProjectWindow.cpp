/*
 * Turns a typed name and a chosen location into a project folder on disk and hands its path to
 * whoever listens. Ok leads to validate, which checks the name, gets the location from
 * askLocation, passes it to prepareProjectFolder and only then emits newProjectName and accepts; a
 * refusal at any step returns early. The name travels in a member, so prepareProjectFolder relies
 * on validate having stored it first.
 */
#include "interface/shell/NewProjectWindow.h"

#include "interface/shell/ShellSettings.h"
#include "interface/widgets/DialogSeam.h"
#include "common/core/UserMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <boost/filesystem/operations.hpp>

namespace {

// A name that is one folder name here: no separator, and not "." or "..",
// which would put the project folder outside the chosen location.
bool isSingleFolderName(const QString& name) {
  // A NUL would end the path early once it reaches the system as a C string, making a folder of a
  // shorter name. An empty name passes here; validate has refused it before.
  return !name.contains('/') && !name.contains(QChar('\0')) && name != "." && name != "..";
}

}  // namespace

NewProjectWindow::NewProjectWindow(QWidget* parent, const QString& title, const QString& name) : QDialog(parent) {
  setWindowTitle(title);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  nameEdit_ = new QLineEdit(this);
  nameEdit_->setPlaceholderText(tr("Project name"));
  nameEdit_->setText(name);
  nameEdit_->selectAll();
  auto* form = new QFormLayout;
  form->addRow(tr("Name: "), nameEdit_);

  // Ok is the only auto-default button: Enter in the name field presses it.
  auto* okButton = new QPushButton(QObject::tr("Ok"), this);
  okButton->setAutoDefault(true);
  auto* cancelButton = new QPushButton(QObject::tr("Cancel"), this);
  // A push button in a QDialog is auto-default unless told otherwise, so this must be switched off
  // explicitly.
  cancelButton->setAutoDefault(false);
  // Ok is not wired to accept: the dialog closes as accepted only when validate gets to its end.
  connect(okButton, &QPushButton::clicked, this, &NewProjectWindow::validate);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(500, 50);
}

NewProjectWindow::~NewProjectWindow() = default;

void NewProjectWindow::validate() {
  projectName = nameEdit_->text();
  if (projectName.isEmpty()) {
    dialogs::warning(this, tr("Project name error"), tr("No project name specified"));
    return;
  }
  // Autosave copies carry this marker: a project named with it would be taken for one.
  if (projectName.contains(".autosave_")) {
    dialogs::warning(this, tr("Project name error"), tr("A project name containing \".autosave_\" isn't valid."));
    return;
  }
  const QString location = askLocation();
  if (location.isEmpty() || !prepareProjectFolder(location)) return;
  // For "scan" in "/p" this reports "/p/scan" and "/p/scan/scan.vexa". Slots connected directly
  // run before accept, while the dialog is still open.
  emit newProjectName(projectFolder, projectFolder + "/" + projectName + ".vexa");
  accept();
}

QString NewProjectWindow::askLocation() {
  const QSettings settings = shellSettings();
  // The previous project's folder lies in the location chosen last time.
  const QString previous = settings.value("previousProject").toString();
  // path() drops the last component: "/data/projects/first" starts the dialog in "/data/projects".
  const QString start = previous.isEmpty() ? QString() : QFileInfo(previous).path();
  return dialogs::getExistingDirectory(this, tr("Select project location..."), start,
                                       QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool NewProjectWindow::prepareProjectFolder(const QString& location) {
  projectFolder = location + "/" + projectName;
  // The name is checked before existence because "<location>/.." does exist: without the check the
  // user would be offered to reuse a folder outside the location.
  if (isSingleFolderName(projectName) && QFileInfo::exists(projectFolder)) {
    const QString question =
        tr("A project named %1 in %2 already exists. Do you want to continue and overwrite the files in this project?")
            .arg(projectName, location);
    return dialogs::warning(this, tr("Project path exists"), question, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
  }
  QString cause;
  if (!isSingleFolderName(projectName)) {
    cause = tr("the name must be one folder name, without \"/\" and other than \".\" or \"..\"");
  } else {
    boost::system::error_code error;
    // Makes the last level only, so a location that has vanished meanwhile ends in the error below
    // instead of being recreated.
    if (boost::filesystem::create_directory(boost::filesystem::path(projectFolder.toStdString()), error)) return true;
    cause = QString::fromStdString(error.message());
  }
  dialogs::critical(this, tr("Project error"),
                    tr("Impossible to create the project directory %1: %2")
                        .arg(QString::fromStdString(kvr::excerpt(projectFolder.toStdString())), cause));
  return false;
}
