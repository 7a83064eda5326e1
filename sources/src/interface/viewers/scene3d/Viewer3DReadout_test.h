#pragma once
// The VTK classes through which tests of other rooms (the main window's) read
// what the 3-D view draws: actor properties, mappers and the camera. Only this
// room includes VTK's rendering headers; tests elsewhere include this one.

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTexture.h>
