// A program held up in a write, as the console program is when it writes
// into a pipe that someone opened and does not read: it takes the signals as
// Pelorix_cmd does, lists a file for an abrupt end, then writes into the pipe
// named by its second argument for ever. Arguments: <listed file> <pipe>.
// It ends only by a signal's handling; the status 0 means it never blocked.

#include "Interrupts.h"

#include "common/core/AbruptEnd.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  Interrupts interrupts;
  std::ofstream(argv[1]) << "unfinished";
  struct stat made {};
  if (::stat(argv[1], &made) != 0) return 65;
  const kvr::RemovedOnAbruptEnd listed(argv[1], made.st_dev, made.st_ino);
  std::ofstream pipe(argv[2]);
  const std::string block(65536, 'x');
  for (int i = 0; i < 1024 && pipe; ++i) pipe << block << std::flush;
  return 0;
}
