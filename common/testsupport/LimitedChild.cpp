#include "LimitedChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace kvr::test {

namespace {

void setLimit(int resource, std::uint64_t bytes) {
  const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
  ::setrlimit(resource, &limit);
}

void writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

// The child's side: nothing of the parent's stays open but the pipe's end.
[[noreturn]] void runChild(int out, const std::function<void()>& body) {
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != out) ::close(fd);
  body();
  std::_Exit(0);
}

// Reads the child's words until it closes the pipe or the time is over, then
// collects its end, killing it when it is late.
ChildEnd collect(pid_t child, int in, std::chrono::seconds time) {
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + time;
  bool open = true;
  while (open) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{in, POLLIN, 0};
    const int ready = ::poll(&watch, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) open = false;
    if (n > 0) end.said.append(chunk, std::size_t(n));
  }
  ::close(in);
  end.inTime = !open;
  if (!end.inTime) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace

std::uint64_t statusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  return 0;
}

ChildEnd runWorkInChild(const std::function<std::string()>& work, const ChildLimits& limits) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    runChild(channel[1], [&] {
      if (limits.addressSpace > 0) setLimit(RLIMIT_AS, limits.addressSpace);
      if (limits.dataRoom > 0) setLimit(RLIMIT_DATA, statusBytes("VmData") + limits.dataRoom);
      const std::uint64_t start = statusBytes("VmRSS");
      std::string said;
      try {
        said = work();
      } catch (const std::exception& e) {
        said = e.what();
      }
      const std::uint64_t peak = statusBytes("VmHWM");
      writeAll(channel[1], std::to_string(peak > start ? peak - start : 0) + "\n" + said);
    });
  }
  ::close(channel[1]);
  ChildEnd end = collect(child, channel[0], limits.time);
  const std::size_t newline = end.said.find('\n');
  if (newline != std::string::npos) {
    end.peakGrowth = std::stoull(end.said.substr(0, newline));
    end.said.erase(0, newline + 1);
  }
  return end;
}

ChildEnd runProgramInChild(const std::vector<std::string>& argv, const ChildLimits& limits) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    runChild(channel[1], [&] {
      ::dup2(channel[1], STDOUT_FILENO);
      ::close(channel[1]);
      if (limits.addressSpace > 0) setLimit(RLIMIT_AS, limits.addressSpace);
      ::execv(args[0], args.data());
      std::_Exit(127);
    });
  }
  ::close(channel[1]);
  return collect(child, channel[0], limits.time);
}

}  // namespace kvr::test
