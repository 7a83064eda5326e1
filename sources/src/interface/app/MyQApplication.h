#pragma once
// The desktop program's application object. An exception that an event
// handler lets out would end the program; this object catches it where the
// event is delivered, logs it with a stack trace at fatal severity, shows it
// to the user (GUI thread only) and lets the event loop go on.

#include <QApplication>

class MyQApplication : public QApplication {
public:
  MyQApplication(int& argc, char** argv);
  ~MyQApplication() override;

  // The delivery's result; false when the receiver threw.
  bool notify(QObject* receiver, QEvent* event) override;
};
