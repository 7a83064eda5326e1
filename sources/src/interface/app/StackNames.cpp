#include "StackNames.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

extern char** environ;

namespace applog {
namespace {

std::string readAll(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
      out.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      return out;
  }
}

// Runs a program without a shell (the module paths come from a file on disk)
// and returns its standard output, or nothing when it cannot run or fails.
std::optional<std::string> outputOf(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  const std::string out = spawned == 0 ? readAll(pipeEnds[0]) : std::string();
  ::close(pipeEnds[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  pid_t waited;
  do waited = ::waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR);
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// addr2line says "??" for an unknown function, "??:0", "??:?" or ":?" for an
// unknown place.
std::string knownFunction(const std::string& text) { return text.rfind("??", 0) == 0 ? std::string() : text; }
std::string knownLocation(const std::string& text) {
  return text.empty() || text[0] == ':' || text.rfind("??", 0) == 0 ? std::string() : text;
}

// A return address points past its call, which may be the next function's
// first byte after a call that never returns, so the byte before it is named.
// The signal trampoline's entry and the interrupted instruction are exact
// addresses, not return addresses.
bool isReturnAddress(size_t frame) { return frame != kTrampolineFrame && frame != kInterruptedFrame; }

}  // namespace

std::vector<FrameName> nameWithAddr2line(const std::string& module, const std::vector<std::uint64_t>& offsets) {
  boost::system::error_code ec;
  if (offsets.empty() || module.empty() || module[0] != '/' || !boost::filesystem::is_regular_file(module, ec))
    return {};
  std::vector<std::string> argv{"addr2line", "-f", "-C", "-e", module};
  for (std::uint64_t offset : offsets) argv.push_back(hexAddress(offset));
  const std::optional<std::string> out = outputOf(argv);
  if (!out) return {};
  // Two lines per address: the function, then "file:line" ("??" when unknown).
  std::vector<FrameName> names;
  std::istringstream lines(*out);
  for (std::string function, location; std::getline(lines, function) && std::getline(lines, location);)
    names.push_back({knownFunction(function), knownLocation(location)});
  if (names.size() != offsets.size()) return {};
  return names;
}

std::string formatTrace(const std::vector<std::uint64_t>& addresses, const ModuleMap& map, const ModuleNamer& namer) {
  // One namer call per module.
  std::map<const LoadedModule*, std::vector<size_t>> framesOf;
  for (size_t i = 0; i < addresses.size(); ++i)
    if (const LoadedModule* m = map.find(addresses[i])) framesOf[m].push_back(i);
  std::vector<FrameName> names(addresses.size());
  for (const auto& [module, frames] : framesOf) {
    std::vector<std::uint64_t> offsets;
    for (size_t i : frames)
      offsets.push_back(addresses[i] - module->base - (isReturnAddress(i) && addresses[i] > module->first ? 1 : 0));
    const std::vector<FrameName> found = namer(module->path, offsets);
    for (size_t k = 0; k < frames.size() && k < found.size(); ++k) names[frames[k]] = found[k];
  }

  std::ostringstream text;
  for (size_t i = 0; i < addresses.size(); ++i) {
    text << std::setw(2) << i << "# ";
    const LoadedModule* m = map.find(addresses[i]);
    if (!m)
      text << hexAddress(addresses[i]);
    else if (names[i].function.empty())
      text << hexAddress(addresses[i]) << " in " << m->path << "+" << hexAddress(addresses[i] - m->base);
    else if (!names[i].location.empty())
      text << names[i].function << " at " << names[i].location;
    else
      text << names[i].function << " in " << m->path;
    text << "\n";
  }
  return text.str();
}

}  // namespace applog
