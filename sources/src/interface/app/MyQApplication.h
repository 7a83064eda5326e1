#pragma once
// The desktop program's application object. An exception that an event
// handler lets out would end the program; this object catches it where the
// event is delivered, logs its message at fatal severity (its stack trace at
// debug), tells the user what failed and what to do (GUI thread only) and
// lets the event loop go on.

#include <QApplication>

class MyQApplication : public QApplication {
public:
  MyQApplication(int& argc, char** argv);
  ~MyQApplication() override;

  // The delivery's result; false when the receiver threw.
  bool notify(QObject* receiver, QEvent* event) override;
};
