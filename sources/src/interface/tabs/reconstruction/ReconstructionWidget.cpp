#include "interface/tabs/reconstruction/ReconstructionWidget.h"

#include "common/core/Errors.h"

#include <stdexcept>

ReconstructionWidget::ReconstructionWidget(QWidget* parent) : QWidget(parent) {}

ReconstructionWidget::~ReconstructionWidget() = default;

void ReconstructionWidget::setWorld(World* world) {
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  world_ = world;
}
