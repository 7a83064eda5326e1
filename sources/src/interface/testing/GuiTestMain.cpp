/*
 * Runs the linked GoogleTest tests under a plain QApplication.
 */
#include <QApplication>

#include "interface/testing/GuiTestMain.h"

int main(int argc, char** argv) { return kvr::test::runGuiTests<QApplication>(argc, argv); }
