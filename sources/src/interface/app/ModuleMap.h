#pragma once
// Where the modules (the program and its shared libraries) of a process lie in
// memory. With position-independent code and address randomisation a later
// process cannot name a dead process's return addresses; the map written at
// start-up beside the crash dump (the sidecar "<stem>.maps") lets it turn each
// address into module + offset, which stays valid across runs.
//
// Sidecar text, one module a line: "0x<first> 0x<end> 0x<base> <path>", the
// first and past-the-end addresses of the module's loaded segments, its load
// base (address minus base = the address inside the file) and its path.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace applog {

struct LoadedModule {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::uint64_t base = 0;
  std::string path;
};

// "0x" and the address in lower-case hexadecimal.
std::string hexAddress(std::uint64_t address);

class ModuleMap {
public:
  // The modules loaded in this process now.
  static ModuleMap ofThisProcess();
  // Parses sidecar text; lines that do not parse are left out.
  static ModuleMap parse(const std::string& text);
  // An empty map when the file is missing or unreadable.
  static ModuleMap read(const boost::filesystem::path& file);

  std::string text() const;
  // Writes the sidecar; false when it cannot be written.
  bool write(const boost::filesystem::path& file) const;

  // The module holding the address, else nullptr.
  const LoadedModule* find(std::uint64_t address) const;
  const std::vector<LoadedModule>& modules() const { return modules_; }
  void add(const LoadedModule& m) { modules_.push_back(m); }

private:
  std::vector<LoadedModule> modules_;
};

}  // namespace applog
