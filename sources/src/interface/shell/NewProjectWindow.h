#pragma once
// The dialog that asks for a new project's name and the folder in which its
// project folder is made ("New project" and "Save project as", the latter
// with the current project's name filled in). On Ok it checks the
// name, asks for the location through the folder dialog, makes the project
// folder (or, after a question, reuses an existing one), reports the folder
// and the project file path through newProjectName and accepts. It writes no
// file. Every refusal leaves it open with the name as typed.

#include <QDialog>
#include <QString>

class QLineEdit;

class NewProjectWindow : public QDialog {
  Q_OBJECT

public:
  NewProjectWindow(QWidget* parent, const QString& title, const QString& name = {});
  ~NewProjectWindow() override;

  // What Ok runs.
  void validate();

signals:
  // The project folder, then the project file "<folder>/<name>.vexa".
  void newProjectName(QString projectFolder, QString projectFile);

private:
  // The chosen folder, or empty when the user cancelled.
  QString askLocation();
  // The project folder exists afterwards: made now, or kept after the user
  // agreed to reuse it. False when the dialog must stay open.
  bool prepareProjectFolder(const QString& location);

  QString projectName;
  QString projectFolder;
  QLineEdit* nameEdit_ = nullptr;
};
