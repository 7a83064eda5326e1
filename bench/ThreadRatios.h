#pragma once
// A main for benchmarks timed at 1, 4 and 8 threads that prints, after the
// usual table, each benchmark's speed-up from one thread, and what the machine
// allowed: the cores that as many threads doing nothing but spin obtain at the
// same moment. On a busy machine a speed-up is only as good as the share of
// the processors the threads get, which the scheduler decides; the ratio of
// the two is the part the code is answerable for. (The cores are measured
// before and after the benchmarks, for 4 and 8 threads and any other count
// the benchmarks used.)
//
// Runs are grouped by their name with "threads:N" taken out; with
// --benchmark_repetitions the median of the repetitions is used (add
// --benchmark_enable_random_interleaving=true to interleave them).
//
// A benchmark that wraps its timed loop in a ThreadTimeMeter also gets the
// part of its threads' time they were running or ready to run: what is
// missing from 100 % they slept, waiting for work of their own (the code's
// part of a shortfall), while runnable time spent off a core is the
// scheduler's. Its meter also measures, right after the loop, the cores as
// many spinning threads obtain beside the same load, and the benchmark's own
// cores used (process CPU time over wall time, with MeasureProcessCPUTime) are
// printed as a part of them: how much of what the scheduler hands out the
// code takes, however busy the machine.
//
// --busy=N starts N busy-loop processes for the length of the run, the load
// of a shared machine (`while :; do :; done` N times), and ends them after.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Processes that spin until killed; they die with this one.
class BusyLoops {
public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) {
          std::atomic_signal_fence(std::memory_order_seq_cst);
        }
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

private:
  std::vector<pid_t> pids_;
};

inline double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The processor time per wall second that `threads` spinning threads get
// over `seconds`: the most a loop on that many threads can gain here now.
inline double coresObtained(int threads, double seconds = 1.0) {
  std::atomic<bool> stop{false};
  const double cpu0 = processSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  std::vector<std::thread> spinners;
  for (int i = 0; i < threads; ++i)
    spinners.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& t : spinners) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  return (processSeconds() - cpu0) / wall;
}

// Per thread of this process (by thread id): seconds on a core and seconds
// ready to run but waiting for one. Empty where the kernel does not say.
struct ThreadTime {
  double running = 0;
  double ready = 0;
};

inline std::map<int, ThreadTime> threadTimes() {
  std::map<int, ThreadTime> times;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return times;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
    double running = 0, ready = 0;  // nanoseconds
    if (file >> running >> ready) times[std::atoi(entry->d_name)] = {1e-9 * running, 1e-9 * ready};
  }
  closedir(tasks);
  return times;
}

// Around a benchmark's timed loop on `threads` threads:
//   bench::ThreadTimeMeter meter;
//   for (auto _ : state) ...;
//   meter.report(state, threads);
// sets the counter "runnable %": the threads' running and ready time over
// threads x the wall time of the loop (threads that joined during the loop
// count from their start, threads of the process that did nothing add
// nothing); and, for more than one thread, "spinners' cores": the cores that
// as many spinning threads obtain right after the loop, for as long as the
// loop lasted (half a second at least, two at most).
class ThreadTimeMeter {
public:
  ThreadTimeMeter() : before_(threadTimes()), start_(std::chrono::steady_clock::now()) {}

  // Ends the measured time (report() does when this was not called): work
  // the loop leaves behind, such as files written in the background, may
  // then end before the spinners start.
  void stop() {
    if (stopped_) return;
    end_ = std::chrono::steady_clock::now();
    after_ = threadTimes();
    stopped_ = true;
  }

  void report(benchmark::State& state, int threads) {
    stop();
    const double wall = std::chrono::duration<double>(end_ - start_).count();
    if (after_.empty() || wall <= 0 || threads < 1) return;
    double awake = 0;
    for (const auto& [id, time] : after_) {
      const auto then = before_.find(id);
      awake += time.running + time.ready;
      if (then != before_.end()) awake -= then->second.running + then->second.ready;
    }
    state.counters[kRunnable] = 100.0 * awake / (threads * wall);
    if (threads > 1) state.counters[kSpinners] = coresObtained(threads, std::min(2.0, std::max(0.5, wall)));
  }

  static constexpr const char* kRunnable = "runnable %";
  static constexpr const char* kSpinners = "spinners' cores";

private:
  std::map<int, ThreadTime> before_, after_;
  std::chrono::steady_clock::time_point start_, end_;
  bool stopped_ = false;
};

inline std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five;
  file >> one >> five;
  return one + " (1 min), " + five + " (5 min)";
}

class ThreadRatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours on a terminal only, as the library's own console output.
  ThreadRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The runs themselves, or their medians when only aggregates are reported.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      std::string args = run.run_name.args;
      const std::size_t at = args.find("threads:");
      if (at == std::string::npos) continue;
      std::size_t end = args.find('/', at);
      const int threads = std::atoi(args.c_str() + at + 8);
      args.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
      if (!args.empty() && args.back() == '/') args.pop_back();
      const std::string key = run.run_name.function_name + (args.empty() ? "" : "/" + args);
      if (times_.find(key) == times_.end()) order_.push_back(key);
      std::vector<double>& times = times_[key][threads];
      if (median) times.clear();  // the aggregate replaces the runs it sums up
      if (median || !hasMedian_[key][threads]) times.push_back(run.GetAdjustedRealTime());
      if (threads == 1 && (median || !hasMedian_[key][threads])) {
        std::vector<double>& cpu = oneThreadCpu_[key];
        if (median) cpu.clear();
        cpu.push_back(run.GetAdjustedCPUTime());
      }
      const auto runnable = run.counters.find(ThreadTimeMeter::kRunnable);
      if (runnable != run.counters.end() && (median || !hasMedian_[key][threads]))
        runnable_[key][threads] = runnable->second.value;
      const auto spinners = run.counters.find(ThreadTimeMeter::kSpinners);
      if (spinners != run.counters.end() && (!median || beside_[key][threads].empty())) {
        // Each run's cores beside its own spinners' (the median aggregate's
        // only where the runs themselves are not reported).
        beside_[key][threads].push_back(spinners->second.value);
        used_[key][threads].push_back(run.GetAdjustedCPUTime() / run.GetAdjustedRealTime());
      }
      if (median) hasMedian_[key][threads] = true;
      unit_ = benchmark::GetTimeUnitString(run.time_unit);
      counts_.insert(threads);
    }
  }

  // The spinning threads' cores per thread count, measured before and after
  // the benchmarks (the mean of the two: the load may change meanwhile).
  void measureCores(const std::set<int>& counts) {
    for (int threads : counts)
      if (threads > 1) {
        const double cores = coresObtained(threads);
        const auto before = cores_.find(threads);
        cores_[threads] = before == cores_.end() ? cores : 0.5 * (before->second + cores);
      }
  }
  const std::set<int>& threadCounts() const { return counts_; }

  void printRatios(int busy) const {
    std::printf("\nSpeed-up from 1 thread (median wall times), %d busy-loop process(es), load average %s\n", busy,
                loadAverage().c_str());
    for (const std::string& key : order_) {
      const auto& byThreads = times_.at(key);
      const auto one = byThreads.find(1);
      std::printf("  %s\n", key.c_str());
      for (const auto& [threads, times] : byThreads) {
        const double t = median(times);
        std::printf("    %2d thread(s) %10.3f %s", threads, t, unit_.c_str());
        if (one != byThreads.end() && threads > 1) {
          const double ratio = median(one->second) / t;
          std::printf("   %5.2fx", ratio);
          const auto cores = cores_.find(threads);
          if (cores != cores_.end())
            std::printf("   (%d spinning threads obtain %.2f cores: %3.0f%% of them)", threads, cores->second,
                        100.0 * ratio / cores->second);
        }
        const auto runnable = runnable_.find(key);
        if (runnable != runnable_.end() && runnable->second.count(threads) != 0)
          std::printf("   threads running or ready %3.0f%% of the time", runnable->second.at(threads));
        std::printf("\n");
        const auto cpu = oneThreadCpu_.find(key);
        printShareBeside(key, threads, one != byThreads.end() ? median(one->second) / t : 0.0,
                         cpu != oneThreadCpu_.end() ? median(cpu->second) / t : 0.0);
      }
    }
  }

private:
  // The spinners' cores measured beside the runs, the cores the runs used as
  // a part of them, and the speed-up as a part of them; also the pace of the
  // work in cores, one thread's CPU time over this wall time, which a one-thread
  // run that did not have a whole core does not disturb.
  void printShareBeside(const std::string& key, int threads, double speedUp, double pace) const {
    const auto beside = beside_.find(key);
    if (beside == beside_.end() || beside->second.count(threads) == 0) return;
    const std::vector<double>& spinners = beside->second.at(threads);
    const std::vector<double>& used = used_.at(key).at(threads);
    std::vector<double> parts;
    for (std::size_t i = 0; i < spinners.size(); ++i) parts.push_back(used[i] / spinners[i]);
    const double share = median(spinners);
    std::printf("       beside the same load %d spinning threads obtain %.2f cores (median of %zu): the runs used "
                "%.2f cores, %3.0f%% of that share",
                threads, share, spinners.size(), median(used), 100.0 * median(parts));
    if (speedUp > 0) std::printf("; the speed-up is %3.0f%% of it", 100.0 * speedUp / share);
    if (pace > 0) std::printf("; work at the pace of %.2f cores, %3.0f%% of it", pace, 100.0 * pace / share);
    std::printf("\n");
  }

  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  }

  std::vector<std::string> order_;
  std::map<std::string, std::map<int, std::vector<double>>> times_;
  std::map<std::string, std::map<int, bool>> hasMedian_;
  std::map<std::string, std::map<int, double>> runnable_;  // the newest run's, or the median
  std::map<std::string, std::map<int, std::vector<double>>> beside_, used_;  // per run
  std::map<std::string, std::vector<double>> oneThreadCpu_;                   // CPU time on one thread
  std::map<int, double> cores_;
  std::set<int> counts_;
  std::string unit_;
};

// main() of such a benchmark: takes --busy=N off the arguments, runs the
// benchmarks beside N busy loops and prints the ratios.
inline int runWithThreadRatios(int argc, char** argv) {
  int busy = 0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--busy=", 7) == 0)
      busy = std::atoi(argv[i] + 7);
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  ThreadRatioReporter reporter;
  {
    const BusyLoops loops(busy);
    reporter.measureCores({4, 8});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.measureCores(reporter.threadCounts());
  }
  reporter.printRatios(busy);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
