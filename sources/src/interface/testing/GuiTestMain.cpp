// Entry point of the desktop program's tests; see runGuiTests.

#include "interface/testing/GuiTestMain.h"

int main(int argc, char** argv) { return kvr::test::runGuiTests(argc, argv); }
