#pragma once
// The sections of the component form for one body (material, 3-D render,
// transformation and mesh tables), built together on a page and refreshed
// together from the World. The component and subcomponent pages each hold
// one: a page's refresh after an undo or a redo reaches every section, and
// shows what the same page built anew shows.

#include <string>

#include "interface/worldWidget/SampleBody.h"

class MaterialSection;
class MeshTable;
class QWidget;
class RenderSection;
class TransformationTable;
class World;

namespace Ui {
class ComponentForm;
}

class BodySections {
public:
  // name: the body's name, for the log lines and the World's error keys.
  // colorTitle: as RenderSection's.
  BodySections(Ui::ComponentForm& ui, const World* world, const SampleBody& body, const std::string& name,
               QWidget* page, const char* colorTitle = nullptr);

  // Every section from the World.
  void updateUI();
  // The texts of the sections' states, once the form's own texts were applied again.
  void retranslate();

  MaterialSection* const material;
  TransformationTable* const transformation;
  RenderSection* const render;
  MeshTable* const meshes;
};
