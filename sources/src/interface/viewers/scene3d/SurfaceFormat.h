#pragma once
// VTK's OpenGL widget draws nothing unless the application's default surface
// format is VTK's own, and that default must be set before the QApplication
// exists. Program and test mains call this, so that no code outside the 3-D
// viewer's room includes VTK.

void useViewer3DSurfaceFormat();
