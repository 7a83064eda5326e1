#include "interface/worldWidget/SceneWidget.h"

#include "common/core/Errors.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

SceneWidget::SceneWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sceneTreeWidget = new QTreeWidget(this);
  sceneTreeWidget->setObjectName("sceneTreeWidget");
  sceneTreeWidget->header()->hide();
  layout->addWidget(sceneTreeWidget);
}

SceneWidget::~SceneWidget() = default;

void SceneWidget::setWorld(World* world) {
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  world_ = world;
}

void SceneWidget::updateTree() {
  sceneTreeWidget->clear();
  for (const QString& name : {tr("Source"), tr("Detector"), tr("Reconstruction"), tr("Sample")})
    new QTreeWidgetItem(sceneTreeWidget, QStringList{name});
}
