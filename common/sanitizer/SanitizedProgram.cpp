// Linked into every program of a sanitizer build (PELORIX_SANITIZE), and only
// there: what the sanitizers do at a program's end must not change how a
// test judges the program, which stands for the user's uninstrumented one.
//
// Libraries loaded at run time stay loaded. Mesa loads its GL driver (and
// LLVM with it) when a window draws and unloads it when the display closes;
// what the driver keeps is then reachable from no mapped memory, and the leak
// check at exit reports it as leaks of an "<unknown module>" that no
// suppression can name, ending the program with status 1 instead of its own.
// Kept loaded, that memory stays reachable from the driver's own data, while
// whatever our code leaks is reported as before: this dlclose, which the
// program exports, takes the place of the C library's for every caller.
//
// The program's own end is written down for a test that asks for it: when
// PELORIX_PROGRAM_END names a file, the exit status and the monotonic time at
// which the program ended, before the leak check (registered at the
// sanitizer's start, it runs after the handlers registered later), so that a
// test measures the program's time to end and not the sanitizer's heap scan.

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" int dlclose(void*) { return 0; }

namespace {

void recordEnd(int status, void*) {
  const char* file = std::getenv("PELORIX_PROGRAM_END");
  if (!file || !*file) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (FILE* out = std::fopen(file, "w")) {
    std::fprintf(out, "%d %lld\n", status, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(out);
  }
}

[[maybe_unused]] const int registered = on_exit(recordEnd, nullptr);

}  // namespace
