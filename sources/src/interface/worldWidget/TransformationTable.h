#pragma once
// The transformation table of the component form: translation (metres),
// rotation (degrees on the page, radians in the model) and scale (factor x
// 1000) of the body, one editor per cell, or one scale editor across the row
// while the scale-link button links the three factors; a read-only size row
// with the extents of the body's bounding box. Shared by the component and
// subcomponent pages.
//
// Every pose edit goes to the World's change through the body's setters
// (which carry bound bodies along); once taken, transformationChange.

#include <QObject>
#include <QSize>

#include <glm/vec3.hpp>

#include "interface/worldWidget/SampleBody.h"

class SpinBox;
class QWidget;
class World;

namespace Ui {
class ComponentForm;
}

class TransformationTable : public QObject {
  Q_OBJECT

public:
  TransformationTable(Ui::ComponentForm& ui, const World* world, SampleBody body, QWidget* page);

  // Linked when the Y and Z factors are within 0.1 % of X (both relative to the larger of X and Y).
  static bool scalesLinked(const glm::dvec3& scale);
  // The single step of a translation editor for these extents (metres).
  static double translationStep(double dx, double dy, double dz);

  void createTransformationCell(int row, int column);
  void setTransformationValue(int row, int column, double value);
  // The whole table from the World (at construction and after undo and
  // redo): the scale link as a page built on these factors has it, then
  // updateTransformation.
  void updateUI();
  // Refills the translation, rotation and scale rows, then the size row.
  void updateTransformation();
  // Refills the size row and the translation step.
  void updateSize();
  void setScalesLinked(bool checked);
  // The resize rule: the table keeps the size that shows all its cells.
  void fitToContents();

  SpinBox* cell(int row, int column) const;
  // Icon and text of the scale-link button for its checked state.
  void showLinkState();

signals:
  void transformationChange();

private:
  // The scale row as one editor across the row (linked) or one per axis,
  // and the link button showing which.
  void placeScaleEditors(bool linked);

  Ui::ComponentForm& ui_;
  const World* world_;
  SampleBody body_;
  QWidget* page_;
  bool updating_ = false;
};
