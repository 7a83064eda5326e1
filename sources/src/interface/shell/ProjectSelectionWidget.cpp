/*
 * Builds the start page from its form, turns its input into signals or event bus requests, and
 * fills the recent list. Each row keeps its project path in an embedded widget rather than in the
 * list item, so a click is resolved from the item to that widget before the path is emitted.
 */
#include "interface/shell/ProjectSelectionWidget.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/widgets/RecentProjectWidget.h"

#include <QEvent>
#include <QFileInfo>
#include <QListWidgetItem>

ProjectSelectionWidget::ProjectSelectionWidget(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  setStyleSheet("QPushButton{font-size: 12pt;}");
  // The page's style sheet selects push buttons only, so the label needs its own font size.
  ui.recentProjectLabel->setStyleSheet("font-size: 12pt;");

  // The project buttons answer the press, not the release.
  connect(ui.newProjectButton, &QPushButton::pressed, this, &ProjectSelectionWidget::newProject);
  connect(ui.openProjectButton, &QPushButton::pressed, this, &ProjectSelectionWidget::open);
  // The open project's entry is disabled, but the list still reports clicks on its row.
  connect(ui.recentProjectListWidget, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The cast gives null for a row without such a widget, hence the check before use.
    const auto* entry = qobject_cast<RecentProjectWidget*>(ui.recentProjectListWidget->itemWidget(item));
    if (entry && entry->isEnabled()) emit openProject(entry->projectFilePath());
  });
  connect(ui.StartupManualButton, &QPushButton::clicked, this, [] { WorldAccessor::notifyOpenDocumentation(); });
  connect(ui.videoTutorialButton, &QPushButton::clicked, this, [] { WorldAccessor::notifyShowTutorialVideo(); });
  connect(ui.ExamplesButton, &QPushButton::clicked, this, [] { WorldAccessor::notifyOpenExamplesDir(); });
}

ProjectSelectionWidget::~ProjectSelectionWidget() = default;

void ProjectSelectionWidget::updateRecentProjects(QString curProjectFilePath) {
  QListWidget* list = ui.recentProjectListWidget;
  list->clear();
  for (const QString& path : projectfiles::recentProjects()) {
    if (!QFileInfo::exists(path)) continue;
    auto* entry = new RecentProjectWidget(list);
    entry->setProjectFile(path);
    auto* item = new QListWidgetItem(list);
    // An item does not take its size from the widget placed on it; without the hint the row would
    // not fit the entry.
    item->setSizeHint(entry->sizeHint());
    if (path == curProjectFilePath) entry->setProjectOpened(true);
    list->setItemWidget(item, entry);
  }
}

void ProjectSelectionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // Only the form's own texts are renewed; the recent rows are not rebuilt here.
    ui.retranslateUi(this);
    return;
  }
  QWidget::changeEvent(event);
}
