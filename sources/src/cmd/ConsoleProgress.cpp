/*
 * Turns the images reported by concurrent threads into one console line, with a mutex and an
 * open-line flag shared by printing and ending it.
 */
#include "ConsoleProgress.h"

#include <iomanip>

// The start counts as a print, so the first half second stays silent.
ConsoleProgress::ConsoleProgress(std::ostream& out, Clock::time_point start) : out_(out), lastPrint_(start) {}

void ConsoleProgress::report(int /*current*/, int sum, int total, double runTime, int step, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A report dropped here is not made up later: the line may end short of 100 %.
  if (now - lastPrint_ < std::chrono::nanoseconds(500000000)) return;
  lastPrint_ = now;
  out_ << "\r";
  switch (step) {
    case 0: out_ << "Computing projections - "; break;
    case 1: out_ << "Computing reference images - "; break;
    case 2: out_ << "Computing dark images - "; break;
    default: break;
  }
  // The cast truncates: 1 of 40 is 2.5, shown as 2. total must not be 0.
  out_ << "Progress: " << std::setw(3) << static_cast<int>(sum * 100.0 / total) << std::setw(0) << " %  ";
  // Only the images that printed add their time: a sample, said to be one.
  accumulated_ += runTime;
  out_ << "sampled image time " << accumulated_ << " s";
  out_.flush();
  lineOpen_ = true;
}

void ConsoleProgress::endLine() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!lineOpen_) return;
  out_ << "\n";
  out_.flush();
  // A second call then adds no blank line.
  lineOpen_ = false;
}
