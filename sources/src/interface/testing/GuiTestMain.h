#pragma once
// Entry point of the desktop program's tests: an application object of the
// given class (QApplication, or the program's own) with the programs' names,
// in temporary user folders (settings, HOME, XDG), and a dialog seam that
// fails any dialog a test did not answer. A test program that needs a step of
// its own before the application object exists (the 3-D viewer's tests choose
// the OpenGL surface format there) has a main of its own that calls this.
// A record, digest or project file read on the window's thread (this one)
// while it handles an event fails the test (kvr::forbidReadsOn); the test's
// own code around the events may read.

#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/core/ForbiddenReads.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/FakeDialogs.h"

namespace kvr::test {

// Every test starts with the refusing handlers, whatever the test before it
// installed and left behind.
class DialogSeamReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { dialogs::handlers() = refusingDialogHandlers(); }
};

// Every event the window's thread handles is the program's, whatever the test
// around it allows.
template <class Application>
class ReadGuardedApplication : public Application {
public:
  using Application::Application;
  bool notify(QObject* receiver, QEvent* event) override {
    const ReadsForbidden handlingAnEvent;
    return Application::notify(receiver, event);
  }
};

template <class Application>
int runGuiTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  UserFolderIsolation userFolders;
  // Also lets the build list the tests of a display program without an X server.
  fallBackToOffscreenWithoutDisplay();
  ReadGuardedApplication<Application> app(argc, argv);
  setApplicationNames();
  ::testing::UnitTest::GetInstance()->listeners().Append(new DialogSeamReset);
  forbidReadsOn(std::this_thread::get_id(), [](const std::string& read) { ADD_FAILURE() << read; });
  const ReadsAllowed theTestsOwnCode;
  return RUN_ALL_TESTS();
}

}  // namespace kvr::test
