#include "interface/shell/ProjectSelectionWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ProjectSelectionWidget::ProjectSelectionWidget(QWidget* parent) : QWidget(parent) {
  setStyleSheet("QPushButton{font-size: 12pt;}");
  newProjectButton_ = new QPushButton(QIcon(":/commonDark/new.svg"), QString(), this);
  newProjectButton_->setObjectName("newProjectButton");
  openProjectButton_ = new QPushButton(QIcon(":/commonDark/open.svg"), QString(), this);
  openProjectButton_->setObjectName("openProjectButton");
  for (QPushButton* button : {newProjectButton_, openProjectButton_}) {
    button->setIconSize(QSize(24, 24));
    button->setMaximumSize(200, 60);
    button->setStyleSheet("text-align:left;");
  }

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(newProjectButton_);
  buttons->addWidget(openProjectButton_);
  auto* row = new QHBoxLayout;
  row->addLayout(buttons);
  row->addStretch();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addSpacing(20);
  page->addLayout(row);
  page->addStretch();

  // The buttons answer the press, not the release.
  connect(newProjectButton_, &QPushButton::pressed, this, &ProjectSelectionWidget::newProject);
  connect(openProjectButton_, &QPushButton::pressed, this, &ProjectSelectionWidget::open);
  retranslate();
}

ProjectSelectionWidget::~ProjectSelectionWidget() = default;

void ProjectSelectionWidget::updateRecentProjects(QString) {}

void ProjectSelectionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslate();
    return;
  }
  QWidget::changeEvent(event);
}

void ProjectSelectionWidget::retranslate() {
  newProjectButton_->setText(QCoreApplication::translate("ProjectSelectionForm", "New project"));
  newProjectButton_->setToolTip(QCoreApplication::translate("ProjectSelectionForm", "New project"));
  openProjectButton_->setText(QCoreApplication::translate("ProjectSelectionForm", "Open project"));
  openProjectButton_->setToolTip(QCoreApplication::translate("ProjectSelectionForm", "Open project"));
}
