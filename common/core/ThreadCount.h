#pragma once
// The CPU thread counts a run may ask for, and how a user of this program
// chooses one.

#include <string>

// Four threads per processor this process may use, and at least 64. More gain
// nothing (each rendering thread holds detector-sized images of its own), and
// a count far beyond, such as 100000, overflows the OpenMP runtime's stack as
// its first parallel region starts.
int maxThreadCount();

// -1 (all threads) or 1 .. maxThreadCount().
bool isThreadCountAllowed(int n);

// The setting a user of this program changes to choose the thread count, as
// advice names it ("Use fewer threads (Nthreads)"): the console's option
// unless the program set its own at start (the desktop's settings field).
std::string threadCountSetting();
void setThreadCountSetting(std::string setting);
