#pragma once
// Tells when the user's gesture ends, for the document's question about
// stored results: an answer holds for the rest of the gesture that asked and
// for no other. A mouse button pressed or released, or a key pressed (not a
// repeat of a key held), begins another gesture. Wheel notches and key
// repeats do not: their run ends after a pause, which the document times.

#include <QObject>

#include <functional>

class GestureEnd : public QObject {
  Q_OBJECT

public:
  // Installs itself on the application.
  GestureEnd(std::function<void()> ended, QObject* parent = nullptr);
  ~GestureEnd() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<void()> ended_;
};
