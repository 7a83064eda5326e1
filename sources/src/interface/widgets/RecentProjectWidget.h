#pragma once
// One entry of the start page's list of recently opened projects: an icon,
// the project's name, its creation and modification dates and its full path.
// The entry of the project that is already open is disabled.

#include <QDateTime>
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

  // Fills the entry from the file: its name (recentProjectName), dates and path.
  void setProjectFile(const QString& path);
  // The open project's entry shows the opened icon and cannot be chosen.
  void setProjectOpened(bool opened);
  QString projectFilePath() const;

  // As wide as the entry must be, no wider: the list gives it its width.
  QSize sizeHint() const override;

protected:
  void changeEvent(QEvent* event) override;

private:
  std::unique_ptr<Ui::RecentProjectForm> ui_;
};

// The name an entry shows: the file name without its extension (dots inside
// the name kept); for an autosave copy, whose name is a date, the name of its
// project (the folder's) marked as a copy.
QString recentProjectName(const QString& path);

// When the project was made: the birth of its folder, which saving never
// renews (each save writes a new file in place of the old one), or of the file
// when that is earlier. Invalid where the file system keeps no birth times.
QDateTime projectCreationTime(const QString& path);
