// Takes memory as a reader might, for the test of the memory bound: written
// pieces until it has taken the amount, or until an allocation is refused.
// Usage: kvr_memory_taker <MB> <MB a piece> <room|noroom>
// With "room" it first takes the address room the harness gave it, as the
// programs of ours held to a bound do; with "noroom" it stands for a program
// that does not. Prints "took <MB>" or "refused after <MB>".

#include "MemoryBound.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cout << "usage: kvr_memory_taker <MB> <MB a piece> <room|noroom>\n";
    return 2;
  }
  if (std::string(argv[3]) == "room") kvr::test::takeAddressRoomGiven();
  const std::size_t total = std::strtoull(argv[1], nullptr, 10), piece = std::strtoull(argv[2], nullptr, 10);
  std::vector<void*> pieces;
  std::size_t taken = 0;
  for (; taken < total; taken += piece) {
    void* memory = std::malloc(piece << 20);
    if (!memory) break;
    std::memset(memory, 1, piece << 20);
    pieces.push_back(memory);
  }
  std::cout << (taken < total ? "refused after " : "took ") << taken << std::flush;
  for (void* memory : pieces) std::free(memory);
  return 0;
}
