#pragma once
// The CPU thread counts a run may ask for.

// Four threads per processor this process may use, and at least 64. More gain
// nothing (each rendering thread holds detector-sized images of its own), and
// a count far beyond, such as 100000, overflows the OpenMP runtime's stack as
// its first parallel region starts.
int maxThreadCount();

// -1 (all threads) or 1 .. maxThreadCount().
bool isThreadCountAllowed(int n);
