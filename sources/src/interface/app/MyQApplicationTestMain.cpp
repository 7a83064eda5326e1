// The tests of the application object run inside it, as the program does.

#include "interface/app/MyQApplication.h"
#include "interface/testing/GuiTestMain.h"

int main(int argc, char** argv) { return kvr::test::runGuiTests<MyQApplication>(argc, argv); }
