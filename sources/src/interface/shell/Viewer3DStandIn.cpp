/*
 * Builds a bare widget that its Qt parent, when given, owns and deletes.
 */
#include "interface/shell/Viewer3DStandIn.h"

Viewer3D_V2::Viewer3D_V2(QWidget* parent) : QWidget(parent) {}

Viewer3D_V2::~Viewer3D_V2() = default;
