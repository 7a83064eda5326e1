// The desktop program with a box open, as one stands over the window when a
// preview fails: the main window without a project, a box asked for once the
// event loop runs ("asking" on standard output when it is up), and the
// program goes on as Pelorix does (runMainWindow), its answer to SIGINT and
// SIGTERM included. The work the box reported goes on as a slot would once
// the box is answered: it reports again, within the event loop and after it
// (a late error while the program waits for its work).

#include "interface/app/WindowProgram_test.h"
#include "interface/widgets/DialogSeam.h"

#include <QTimer>

#include <iostream>

int main(int argc, char** argv) {
  return runWindowProgram(argc, argv, [](MainWindow& window) {
    const QString title = "Preview computation error";
    QTimer::singleShot(0, &window, [&window, &title] {
      // Runs within the box's own event loop.
      QTimer::singleShot(0, [] { std::cout << "asking" << std::endl; });
      dialogs::warning(&window, title, "Error while computing the preview:\nfirst");
      dialogs::warning(&window, title, "Error while computing the preview:\nagain");
    });
    const int status = runMainWindow(window, QString());
    dialogs::warning(&window, title, "Error while computing the preview:\nlate");
    return status;
  });
}
