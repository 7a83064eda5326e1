#include "interface/tabs/projection/ProjectionWidget.h"

#include "common/core/Errors.h"

#include <stdexcept>

ProjectionWidget::ProjectionWidget(QWidget* parent) : QWidget(parent) {}

ProjectionWidget::~ProjectionWidget() = default;

void ProjectionWidget::setWorld(World* world) {
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  world_ = world;
}

void ProjectionWidget::setHighlightSaturation(bool highlight) {
  if (!world_) return;
  highlightSaturation_ = highlight;
}
