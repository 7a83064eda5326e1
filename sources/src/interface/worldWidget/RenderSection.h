#pragma once
// The "3D render" group of the component form: colour, opacity and display
// mode of the body in the 3-D view. None of them changes a radiograph: the
// World's change marks the project and asks nothing, and the page's signals
// carry the change to the 3-D view. Shared by the component and subcomponent
// pages.

#include <QObject>
#include <QString>

#include <glm/vec4.hpp>

#include "interface/worldWidget/SampleBody.h"

class QWidget;
class World;

namespace Ui {
class ComponentForm;
}

class RenderSection : public QObject {
  Q_OBJECT

public:
  // colorTitle: the colour dialog's title, a source text of the context
  // "ComponentWidget" (the component's by default).
  RenderSection(Ui::ComponentForm& ui, const World* world, SampleBody body, QWidget* page,
                const char* colorTitle = nullptr);

  // Colour, display mode and opacity from the World: the section's one fill,
  // at construction and after undo and redo.
  void updateUI();

  // "QPushButton { background-color: rgba(r,g,b,a); }", each 0..1 value x 255
  // with 6 significant digits.
  static QString colorStyle(const glm::vec4& color);

  void selectColor();
  void setOpacity(int value);
  void setDisplayMode(int index);

signals:
  void colorChange();
  void displayModeChange();

private:
  void showOpacity(float alpha);

  Ui::ComponentForm& ui_;
  const World* world_;
  SampleBody body_;
  QWidget* page_;
  const char* colorTitle_;
};
