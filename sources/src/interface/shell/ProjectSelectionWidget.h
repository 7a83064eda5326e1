#pragma once
// The start page, first tab of the main window: buttons to create or open a
// project and the list of recently opened projects. It opens nothing itself:
// the main window connects its signals to the project lifecycle.
//
// So far the two project buttons and the signals; the page's form, the
// manual, video and examples buttons and the recent list come with the page.

#include <QString>
#include <QWidget>

class QPushButton;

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
  // Rebuilds the recent list from the settings, marking the open project's entry.
  void updateRecentProjects(QString curProjectFilePath);

protected:
  void changeEvent(QEvent* event) override;

private:
  void retranslate();

  QPushButton* newProjectButton_ = nullptr;
  QPushButton* openProjectButton_ = nullptr;
};
