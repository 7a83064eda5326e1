#pragma once
// The body of the desktop program's test main, for test programs that need a
// step of their own before the QApplication exists (the 3-D viewer's tests
// choose the OpenGL surface format there).

namespace kvr::test {

// Runs every test of the program in a QApplication with the programs' names,
// in temporary user folders (settings, HOME, XDG), with a dialog seam that
// fails any dialog a test did not answer. Returns RUN_ALL_TESTS' result.
int runGuiTests(int argc, char** argv);

}  // namespace kvr::test
