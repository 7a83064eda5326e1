#pragma once
// The start page, first tab of the main window: buttons to create or open a
// project, to open the manual, the video tutorial and the examples, and the
// list of recently opened projects that still exist. It opens nothing itself:
// the main window connects newProject, open and openProject to its project
// lifecycle, and the three help buttons ask over the event bus.

#include <QString>
#include <QWidget>

#include "ui_ProjectSelectionForm.h"

class ProjectSelectionWidget : public QWidget {
  Q_OBJECT

public:
  // The tab widget adopts the page.
  explicit ProjectSelectionWidget(QWidget* parent = nullptr);
  ~ProjectSelectionWidget() override;

signals:
  void newProject();
  void open();
  void openProject(QString newProjectFileName);

public slots:
  // Rebuilds the recent list from the settings: entries whose file is gone
  // are left out (and stay in the settings); the entry whose path is exactly
  // curProjectFilePath is shown as open and cannot be chosen.
  void updateRecentProjects(QString curProjectFilePath);

protected:
  void changeEvent(QEvent* event) override;

private:
  Ui::ProjectSelectionForm ui;
};
