/*
 * Records where the modules of a running process lie and turns that record into text and back. The
 * dynamic loader calls addModule() for each loaded object, which reduces its segments to one
 * address range; text() and parse() are a pair and must keep the same field order. A map read back
 * from a file answers find() just as one taken from the live process does.
 */
#include "ModuleMap.h"

#include <boost/filesystem/fstream.hpp>

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace applog {
namespace {

std::string thisExecutable() {
  char buffer[4096];
  // readlink() adds no terminator, so the string is built from the returned length; a failure
  // gives an empty path, and addModule() then leaves the module out.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

int addModule(dl_phdr_info* info, size_t, void* data) {
  LoadedModule m;
  // Starts at the maximum so that the first loaded segment lowers it. With base 0x1000 and
  // segments at 0 (size 0x500) and 0x1000 (size 0x200), the range becomes 0x1000 to 0x2200.
  m.first = UINT64_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uint64_t from = info->dlpi_addr + segment.p_vaddr;
    m.first = std::min<std::uint64_t>(m.first, from);
    m.end = std::max<std::uint64_t>(m.end, from + segment.p_memsz);
  }
  // True when no segment was loaded. The result is 0 here too, as any other value would end the
  // iteration over the remaining modules.
  if (m.first >= m.end) return 0;
  m.base = info->dlpi_addr;
  // The program itself comes without a name.
  m.path = (info->dlpi_name && *info->dlpi_name) ? info->dlpi_name : thisExecutable();
  // A line break in a path would break the one-line-a-module text.
  if (!m.path.empty() && m.path.find('\n') == std::string::npos) static_cast<ModuleMap*>(data)->add(m);
  return 0;
}

}  // namespace

std::string hexAddress(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, v);
  return text;
}

ModuleMap ModuleMap::ofThisProcess() {
  ModuleMap map;
  dl_iterate_phdr(&addModule, &map);
  return map;
}

std::string ModuleMap::text() const {
  std::string out;
  for (const LoadedModule& m : modules_)
    out += hexAddress(m.first) + " " + hexAddress(m.end) + " " + hexAddress(m.base) + " " + m.path + "\n";
  return out;
}

ModuleMap ModuleMap::parse(const std::string& text) {
  ModuleMap map;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    LoadedModule m;
    int consumed = 0;
    // %n is not counted in the result, so three means all addresses were read. It gives the offset
    // where the path starts; a line that ends before a path is skipped.
    if (std::sscanf(line.c_str(), "%" SCNx64 " %" SCNx64 " %" SCNx64 " %n", &m.first, &m.end, &m.base, &consumed) !=
            3 ||
        consumed <= 0 || static_cast<size_t>(consumed) >= line.size() || m.first >= m.end)
      continue;
    // Taken as the whole rest of the line, so blanks inside a path survive.
    m.path = line.substr(static_cast<size_t>(consumed));
    map.add(m);
  }
  return map;
}

ModuleMap ModuleMap::read(const boost::filesystem::path& file) {
  boost::filesystem::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return parse(text.str());
}

bool ModuleMap::write(const boost::filesystem::path& file) const {
  boost::filesystem::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text();
  // Closed before the state is tested, so that an error while flushing also gives false.
  out.close();
  return static_cast<bool>(out);
}

// The end is exclusive: 0x2200 is outside a module that ends at 0x2200. The pointer refers into
// the map and is invalid once the map is gone or add() makes it grow.
const LoadedModule* ModuleMap::find(std::uint64_t address) const {
  for (const LoadedModule& m : modules_)
    if (address >= m.first && address < m.end) return &m;
  return nullptr;
}

}  // namespace applog
