#include "LimitedChild.h"

#include "MemoryBound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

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

// The child's side: nothing of the parent's stays open but the pipe's end
// (and the descriptor that closes when a program starts).
[[noreturn]] void runChild(int out, const std::function<void()>& body, int started = -1) {
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != out && fd != started) ::close(fd);
  body();
  std::_Exit(0);
}

// Reads the child's words until it closes the pipe or the time is over, then
// collects its end, killing it when it is late. A memory watch samples the
// child every few milliseconds and ends it once it is over its limit.
ChildEnd collect(pid_t child, int in, std::chrono::seconds time, MemoryWatch* memory = nullptr) {
  using std::chrono::milliseconds;
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + time;
  bool open = true, over = false;
  while (open && !over) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{in, POLLIN, 0};
    const int ready = ::poll(&watch, 1, memory ? int(std::min<long long>(left.count(), 10)) : int(left.count()));
    if (memory) over = memory->sample(child);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (ready == 0 && !memory)) break;
    if (ready == 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) open = false;
    if (n > 0) end.said.append(chunk, std::size_t(n));
  }
  ::close(in);
  end.inTime = !open || over;
  if (open) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (memory) {
    end.overMemory = memory->overMemory(end.signal == SIGKILL);
    end.peakResident = memory->peak();
  }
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
  // A forked child holds the parent's pages: neither an absolute limit nor a
  // watch of its resident memory would measure the work.
  if (limits.addressSpace > 0 || limits.memory > 0)
    throw std::invalid_argument("runWorkInChild: the address-space and memory limits are a program's");
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    runChild(channel[1], [&] {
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
  if (kAddressSanitized && limits.addressSpace > 0)
    throw std::invalid_argument("runProgramInChild: an address-sanitized program does not start under an "
                                "address-space limit; give it a memory bound");
  // Everything the child uses is made before the fork: the child of a process
  // with threads may only make system calls until it starts the program.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> environmentText =
      limits.memory > 0 ? boundedEnvironment(limits.memory) : std::vector<std::string>{};
  std::vector<char*> environment;
  for (const std::string& entry : environmentText) environment.push_back(const_cast<char*>(entry.c_str()));
  environment.push_back(nullptr);
  std::unique_ptr<MemoryWatch> memory = limits.memory > 0 ? std::make_unique<MemoryWatch>(limits.memory) : nullptr;
  int channel[2], started[2];
  if (::pipe(channel) != 0) return {};
  if (::pipe2(started, O_CLOEXEC) != 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    runChild(
        channel[1],
        [&] {
          ::dup2(channel[1], STDOUT_FILENO);
          ::close(channel[1]);
          if (memory) memory->enter();
          if (limits.group) limits.group->enter();
          if (limits.addressSpace > 0) setLimit(RLIMIT_AS, limits.addressSpace);
          if (memory)
            ::execve(args[0], args.data(), environment.data());
          else
            ::execv(args[0], args.data());
          (void)!::write(started[1], "x", 1);
          std::_Exit(127);
        },
        started[1]);
  }
  ::close(channel[1]);
  ::close(started[1]);
  // Until the program starts the child's pages are the parent's, which its
  // resident figures would count: the watch begins once this pipe closes.
  char failed;
  while (::read(started[0], &failed, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  return collect(child, channel[0], limits.time, memory.get());
}

}  // namespace kvr::test
