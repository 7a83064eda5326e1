#pragma once
// For tests of Qt's real dialogs (dialogs::qtHandlers): acts on the next modal
// window once it is shown, from inside its event loop.

#include <functional>

class QWidget;

namespace kvr::test {

// Polls for an application modal widget and calls act with it once; gives up
// silently after timeoutMs (the test then sees the dialog's own outcome).
void actOnNextModal(std::function<void(QWidget&)> act, int timeoutMs = 5000);

}  // namespace kvr::test
