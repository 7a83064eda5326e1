#pragma once
// Tests that must draw on an X server (VTK views, screenshots) derive their
// fixture from DisplayTest and are registered with pelorix_add_gui_tests(...
// DISPLAY). Where no X server is named they skip themselves with a message.

#include <gtest/gtest.h>

namespace kvr::test {

// True when the application runs on an X server (the xcb platform).
bool hasDisplay();

// Before the QApplication exists: a program that asks for the xcb platform (or
// for none) while DISPLAY is unset runs offscreen instead, since Qt aborts
// without its display, and its display tests then skip.
void fallBackToOffscreenWithoutDisplay();

class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override;
  // Takes off a style sheet the test put on the application.
  void TearDown() override;
};

}  // namespace kvr::test
