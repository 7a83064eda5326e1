// The desktop program with a box open, and the program going on as Pelorix
// does (runMainWindow), its answer to SIGINT and SIGTERM included; "asking"
// on standard output once the box is up. The first argument names the box:
//   preview  as one stands over the window when a preview fails: the main
//            window without a project, a box asked for once the event loop
//            runs. The work the box reported goes on as a slot would once
//            the box is answered: it reports again, within the event loop
//            and after it (a late error while the program waits for its work);
//   image    "Large memory allocation", as the acquisition page asks it when
//            the image width typed would make an image too large, over the
//            project the second argument names, open with two previews asked
//            for just before (the second waits for the first to give way).

#include "interface/app/WindowProgram_test.h"
#include "interface/shell/MainWindowTestSupport.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/widgets/DialogSeam.h"

#include <QMessageBox>
#include <QTimer>

#include <iostream>
#include <string>

namespace {

void sayAskingFromTheBox() {
  // Runs within the box's own event loop.
  QTimer::singleShot(0, [] { std::cout << "asking" << std::endl; });
}

int previewErrorBox(MainWindow& window) {
  const QString title = "Preview computation error";
  QTimer::singleShot(0, &window, [&window, &title] {
    sayAskingFromTheBox();
    dialogs::warning(&window, title, "Error while computing the preview:\nfirst");
    dialogs::warning(&window, title, "Error while computing the preview:\nagain");
  });
  const int status = runMainWindow(window, QString());
  dialogs::warning(&window, title, "Error while computing the preview:\nlate");
  return status;
}

int largeImageBox(MainWindow& window, const QString& project) {
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &window, [&look, &window] {
    // The open's last step records the first state.
    if (MainWindowProbe::history(window).empty()) return;
    look.stop();
    auto& projection = *window.findChild<ProjectionWidget*>();
    projection.makePreview();
    projection.makePreview();
    sayAskingFromTheBox();
    // As the acquisition page asks it of an image width that would make the image too large.
    dialogs::warning(&window, "Large memory allocation",
                     "You are about to run a simulation that will use a large amount of memory.\n"
                     "Do you really want to continue?",
                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  });
  look.start(5);
  return runMainWindow(window, project);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string box = argc > 1 ? argv[1] : "preview";
  const QString project = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  return runWindowProgram(argc, argv, [&box, &project](MainWindow& window) {
    return box == "image" ? largeImageBox(window, project) : previewErrorBox(window);
  });
}
