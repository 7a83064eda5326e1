#pragma once
// STAND-IN for the 3-D scene viewer `Viewer3D_V2` of the scene viewer's room
// (interface/viewers/scene3d/Viewer3D_V2.h). It exists so that the main
// window's form can hold its viewer page before the viewer library is linked
// into the shell; it draws nothing. When the viewer lands, the form's custom
// widget header names the viewer's own header, and this file and its .cpp go.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "interface/bus/MetaTypes.h"

class Viewer3D_V2 : public QWidget {
  Q_OBJECT

public:
  explicit Viewer3D_V2(QWidget* parent = nullptr);
  ~Viewer3D_V2() override;

  bool screenVisible = false;
  bool fieldOfViewVisible = false;

signals:
  void objectSelectionChanged(std::vector<uint64_t> selectedObjectUuids);
  void selectedObjectsTransformation(glm::dmat4 mat);
};
