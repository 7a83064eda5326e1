#pragma once
// One entry of the start page's list of recently opened projects: an icon,
// the project's name, its creation and modification dates and its full path.
// The entry of the project that is already open is disabled.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class RecentProjectForm;
}

class RecentProjectWidget : public QWidget {
  Q_OBJECT

public:
  explicit RecentProjectWidget(QWidget* parent = nullptr);
  ~RecentProjectWidget() override;

  // Fills the entry from the file: its base name (up to the first "."), dates and path.
  void setProjectFile(const QString& path);
  // The open project's entry shows the opened icon and cannot be chosen.
  void setProjectOpened(bool opened);
  QString projectFilePath() const;

protected:
  void changeEvent(QEvent* event) override;

private:
  std::unique_ptr<Ui::RecentProjectForm> ui_;
};
