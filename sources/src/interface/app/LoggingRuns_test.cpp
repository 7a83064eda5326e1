// The desktop program's logging as runs of it leave it on disk: a probe
// program starts logging like the program and then exits, crashes, is killed
// or waits, with HOME and the XDG folders in a temporary folder.

#include "common/testsupport/TempDir.h"
#include "interface/testing/EventWait.h"

#include <QProcess>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using kvr::test::readFile;
using kvr::test::TempDir;

namespace {

// What a finished probe left behind. When crashed is true the probe was ended by a signal and
// exitCode carries no meaning, so tests check crashed first or print exitCode only as a hint.
struct ProbeResult {
  bool crashed;
  int exitCode;
  std::string out;
  std::string err;
};

// Used with regex_match on complete lines, so a record that is cut short or runs into another one
// fails. It fits single-line records only: the stack trace blocks appended to a crashed run's log
// do not have this form.
const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: <(trace|debug|info|warning|error|fatal)> .*)");

// Drops the line ends. A last line without one still counts, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each test has its own home folder, so it begins without logs or dumps. The runs inside one test
// share that folder, which is how a later run comes to meet the dump an earlier one left.
class LoggingRuns : public ::testing::Test {
protected:
  // Holds only for runs started with the default data folder; a test that passes its own dataHome
  // must build the path itself.
  fs::path logs() const { return home_.path() / "data" / "Kelvara" / "Pelorix" / "logs"; }

  // Returns once the probe is running, without waiting for it to set up logging; use whenReady for
  // that. The caller owns the process, and destroying a QProcess that still runs kills it.
  std::unique_ptr<QProcess> start(const QStringList& args, const fs::path& dataHome = {}) {
    auto p = std::make_unique<QProcess>();
    // Starts from the inherited environment and overrides the XDG variables as well as HOME: an
    // inherited XDG_DATA_HOME would otherwise win over HOME and send the probe's logs to the real
    // user's folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(home_.path().string());
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME",
               QString::fromStdString(dataHome.empty() ? (home_.path() / "data").string() : dataHome.string()));
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    // In a sanitizer build the probe's deliberate crashes go to the program's
    // own handlers, which these tests are about, not to the sanitizer's.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") +
                                   ":handle_segv=0:handle_sigbus=0:handle_abort=0:allow_user_segv_handler=1");
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(home);
    p->start(PELORIX_LOGGING_PROBE, args);
    EXPECT_TRUE(p->waitForStarted(kvr::test::kPatientMs));
    return p;
  }

  // Closing the write channel is what ends a probe in wait mode, whose getline loop stops at end
  // of input; the other modes do not read input. The output returned is only what has not been
  // read before, so the "ready" line taken by whenReady is not in it.
  static ProbeResult finish(QProcess& p) {
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }

  // The process returned by start is a temporary that lives until the end of this full expression,
  // so the reference stays valid while finish uses it.
  ProbeResult run(const QStringList& args, const fs::path& dataHome = {}) { return finish(*start(args, dataHome)); }

  // Waits for a waiting probe's "ready <log>" and returns the log's path.
  static fs::path whenReady(QProcess& p) {
    std::string out;
    // The line may arrive in pieces, so reads are joined until a line end shows up. The loop also
    // stops when nothing comes for 10 seconds or the probe ends, and the check below then fails
    // with the text received so far.
    while (out.find('\n') == std::string::npos && p.waitForReadyRead(10000))
      out += p.readAllStandardOutput().toStdString();
    const std::string line = out.substr(0, out.find('\n'));
    EXPECT_EQ(line.rfind("ready ", 0), 0u) << out;
    // "ready " is 6 characters, so "ready /tmp/a.log" gives "/tmp/a.log". Nothing after the prefix
    // gives an empty path.
    return line.size() > 6 ? fs::path(line.substr(6)) : fs::path();
  }

  // The extension includes its dot. A missing logs folder sets ec and yields an empty list, not an
  // exception. The result is sorted because a directory is listed in no particular order.
  std::vector<fs::path> files(const std::string& extension) const {
    std::vector<fs::path> found;
    boost::system::error_code ec;
    for (fs::directory_iterator it(logs(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == extension) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
  }

  // The one log of a run that left exactly one, else an empty path.
  fs::path onlyLog() const {
    const auto logFiles = files(".log");
    EXPECT_EQ(logFiles.size(), 1u);
    return logFiles.size() == 1 ? logFiles[0] : fs::path();
  }

  // Boost streams a path in double quotes, the form in which the expected messages show it.
  static std::string quoted(const fs::path& p) {
    std::ostringstream s;
    s << p;
    return s.str();
  }

  TempDir home_;
};

TEST_F(LoggingRuns, CleanRunLeavesOneLogOfWholeLinesAndNoDump) {
  const ProbeResult r = run({"exit"});
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(files(".dump").empty());
  EXPECT_TRUE(files(".maps").empty());
  const fs::path log = onlyLog();
  ASSERT_FALSE(log.empty());
  // The name has no "_2" suffix, since a single run in a fresh folder finds its stem free.
  EXPECT_TRUE(std::regex_match(log.filename().string(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)")));

  const std::vector<std::string> lines = linesOf(readFile(log.string()));
  // Three banner records and the two records of the probe's exit mode.
  ASSERT_EQ(lines.size(), 5u) << readFile(log.string());
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
  const std::vector<std::string> messages{
      "<info> Starting Pelorix application", "<info> ------------------------------",
      "<info> Application version : 1.4.12", "<info> probe info record", "<warning> probe warning record"};
  // The time stamp takes 19 characters and the colon and space after it 2, so the text from
  // position 21 starts at the severity.
  for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(lines[i].substr(21), messages[i]);
}

// One set of probe options and what they must produce. The entries of inLog, notInLog and
// notOnConsole are searched for as substrings, while those of onConsole must equal a whole console
// line; a time stamp or severity in front of the message would therefore fail the case.
struct OutputCase {
  const char* name;
  QStringList args;
  std::vector<std::string> inLog, notInLog, onConsole, notOnConsole;
};
// Lets GoogleTest print the case's name in a failure report instead of the raw bytes of the
// struct.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class LoggingOutputs : public LoggingRuns, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(LoggingOutputs, LevelAndConsoleCopy) {
  // The mode goes first because the probe takes its first argument as the mode and reads options
  // from the second on.
  const ProbeResult r = run(QStringList{"exit"} + GetParam().args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path log = onlyLog();
  ASSERT_FALSE(log.empty());
  const std::string text = readFile(log.string());
  for (const std::string& s : GetParam().inLog) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  for (const std::string& s : GetParam().notInLog) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
  const std::vector<std::string> console = linesOf(r.out);
  for (const std::string& s : GetParam().onConsole)
    EXPECT_NE(std::find(console.begin(), console.end(), s), console.end()) << s << "\n" << r.out;
  for (const std::string& s : GetParam().notOnConsole) EXPECT_EQ(r.out.find(s), std::string::npos) << r.out;
}

// In ConsoleLevelError no record of the probe reaches the level, yet the shared test body still
// requires exactly one log file, so the file has to exist even when nothing is logged to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoggingOutputs,
    ::testing::Values(
        OutputCase{"Default",
                   {},
                   {"<info> Starting Pelorix application", "<warning> probe warning record"},
                   {},
                   {},
                   {"Starting"}},
        OutputCase{"LevelWarning", {"--level", "warning"}, {"<warning> probe warning record"}, {"<info>"}, {}, {}},
        OutputCase{"Console",
                   {"--console"},
                   {"<info> probe info record"},
                   {},
                   {"Starting Pelorix application", "Application version : 1.4.12", "probe warning record"},
                   {"<info>", "<warning>"}},
        OutputCase{"ConsoleLevelError", {"--console", "--level", "error"}, {}, {"<info>", "<warning>"}, {}, {"probe"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The default limits leave this run in one file: 2000 records of roughly 130 bytes stay under 300
// KB, far below the rotation size, so onlyLog can be used.
TEST_F(LoggingRuns, RecordsOfSeveralThreadsAreWholeLines) {
  ASSERT_EQ(run({"threads"}).exitCode, 0);
  const fs::path log = onlyLog();
  ASSERT_FALSE(log.empty());
  const std::regex record(R"(.*: <info> thread [0-7] record \d+ x{80} end)");
  size_t records = 0;
  for (const std::string& line : linesOf(readFile(log.string()))) {
    EXPECT_TRUE(std::regex_match(line, kLine)) << line;
    if (line.find(" thread ") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(line, record)) << line;
      ++records;
    }
  }
  // Together with the pattern above this shows that no record was lost, split or merged with
  // another.
  EXPECT_EQ(records, 8u * 250u);
}

// Each crash ends its run with a dump whose trace names the function; a
// SIGSEGV sent by kill, raise or pthread_kill ends it too, and so does a stack
// overflow on any thread.
struct CrashCase {
  const char* mode;
  const char* function;  // named in the trace
};
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.mode; }

class CrashedRuns : public LoggingRuns, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashedRuns, NextStartAppendsTheNamedTraceToThatRunsLog) {
  const ProbeResult crash = run({GetParam().mode});
  EXPECT_TRUE(crash.crashed) << "exit code " << crash.exitCode;
  const auto dumps = files(".dump");
  ASSERT_EQ(dumps.size(), 1u);
  // The dump is checked as a row of 8-byte entries: at least one, at most 128 (1024 / 8), none cut
  // short, and the last one not zero.
  const auto size = fs::file_size(dumps[0]);
  EXPECT_GE(size, 8u);
  EXPECT_LE(size, 1024u);
  EXPECT_EQ(size % 8, 0u);
  const std::string dumpBytes = readFile(dumps[0].string());
  EXPECT_NE(dumpBytes.substr(dumpBytes.size() - 8), std::string(8, '\0')) << "no terminating entry";
  // A run's dump and its first log differ only in the extension, so the dump's name leads to the
  // log that must receive the trace.
  fs::path crashedLog = dumps[0];
  crashedLog.replace_extension(".log");
  ASSERT_TRUE(fs::exists(crashedLog));
  // Taken before the next start, so that what that start appends can be told apart from the
  // crashed run's own lines.
  const std::string before = readFile(crashedLog.string());
  EXPECT_EQ(before.find("probe went on after the signal"), std::string::npos) << before;

  ASSERT_EQ(run({"exit"}).exitCode, 0);
  EXPECT_TRUE(files(".dump").empty());
  EXPECT_TRUE(files(".maps").empty());
  EXPECT_TRUE(files(".tmp").empty());
  const std::string after = readFile(crashedLog.string());
  // Has to be fatal: if the log had become shorter than before, the substr below would throw.
  ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the crashed run's lines are kept";
  const std::string block = after.substr(before.size());
  // rfind with position 0 tests for a prefix. The appended block begins directly with "<error>",
  // without the time stamp that records written through the sinks carry.
  EXPECT_EQ(block.rfind("<error> Stack trace found in dump file \n 0# ", 0), 0u) << block;
  EXPECT_NE(block.find(GetParam().function), std::string::npos) << block;
  EXPECT_EQ(block.substr(block.size() - 2), "\n\n");

  // Two runs left two logs; the one that is not the crashed run's belongs to the second run.
  fs::path current;
  for (const fs::path& log : files(".log"))
    if (log != crashedLog) current = log;
  EXPECT_NE(readFile(current.string())
                .find("<info> An existing dump file has been found for a previous run: " + quoted(dumps[0])),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashedRuns,
                         ::testing::Values(CrashCase{"segv", "probeCrashHere"}, CrashCase{"abort", "probeAbortHere"},
                                           CrashCase{"overflow", "probeOverflow"},
                                           CrashCase{"kill-segv", "probeSendSegv"},
                                           CrashCase{"raise-segv", "probeSendSegv"},
                                           CrashCase{"thread-segv", "probeSendSegv"},
                                           CrashCase{"thread-overflow", "probeOverflow"},
                                           CrashCase{"qthread-overflow", "probeOverflow"},
                                           CrashCase{"omp-overflow", "probeOverflow"}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a case
                           // name, so "kill-segv" becomes "kill_segv".
                           std::string name = info.param.mode;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(LoggingRuns, ADumpWithoutItsLogGoesIntoTheCurrentLogAtWarning) {
  EXPECT_TRUE(run({"segv"}).crashed);
  const auto dumps = files(".dump");
  ASSERT_EQ(dumps.size(), 1u);
  fs::path crashedLog = dumps[0];
  crashedLog.replace_extension(".log");
  // The new extension hides the file from files(".log") as well, so onlyLog finds just the second
  // run's log.
  fs::rename(crashedLog, logs() / "renamed.txt");

  ASSERT_EQ(run({"exit"}).exitCode, 0);
  const std::string text = readFile(onlyLog().string());
  const size_t at =
      text.find("<warning> Log associated to dump file wasn't found. Writing the dump content here.\n 0# ");
  ASSERT_NE(at, std::string::npos) << text;
  // Searched from the heading on, so the function's name counts only when it stands after it.
  EXPECT_NE(text.find("probeCrashHere", at), std::string::npos) << text;
  EXPECT_TRUE(files(".dump").empty());
}

// A run that ended without its exit clean-up and without writing its dump
// (killed, or crashed where the handler could not run) is reported as such in
// its own log, not as a crash and not in silence.
TEST_F(LoggingRuns, AKilledRunIsReportedAsEndedWithoutADump) {
  auto waiting = start({"wait"});
  // Waiting for the "ready" line makes sure the dump is open and the log has its first records
  // before the kill. SIGKILL cannot be caught, so neither the crash handler nor the exit clean-up
  // runs.
  const fs::path killedLog = whenReady(*waiting);
  ::kill(static_cast<pid_t>(waiting->processId()), SIGKILL);
  EXPECT_TRUE(finish(*waiting).crashed);
  const auto dumps = files(".dump");
  ASSERT_EQ(dumps.size(), 1u);
  // The dump file is created at start-up and filled only by a crash, so an empty one marks a run
  // that ended some other way.
  EXPECT_EQ(fs::file_size(dumps[0]), 0u);
  const std::string before = readFile(killedLog.string());

  ASSERT_EQ(run({"exit"}).exitCode, 0);
  EXPECT_TRUE(files(".dump").empty());
  EXPECT_TRUE(files(".maps").empty());
  const std::string after = readFile(killedLog.string());
  ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the killed run's lines are kept";
  // Compared as a whole: this one line is everything the next start may add to the killed run's
  // log.
  EXPECT_EQ(after.substr(before.size()),
            "<error> This run ended without a dump: it was stopped from outside, or it crashed where no stack "
            "trace could be taken\n");
  fs::path current;
  for (const fs::path& log : files(".log"))
    if (log != killedLog) current = log;
  const std::string currentText = readFile(current.string());
  EXPECT_NE(currentText.find("<info> A previous run ended without a dump: " + quoted(dumps[0])), std::string::npos)
      << currentText;
  EXPECT_EQ(currentText.find("Stack trace found"), std::string::npos) << currentText;
}

// Without a dump file the run still ends at its crash signal.
TEST_F(LoggingRuns, ACrashSignalEndsARunThatHasNoDump) {
  const fs::path blocked = home_.path() / "blocked";
  kvr::test::writeFile(blocked.string(), "a file where the data folder would be");
  const ProbeResult r = run({"kill-segv"}, blocked);
  EXPECT_TRUE(r.crashed) << "exit code " << r.exitCode;
}

TEST_F(LoggingRuns, ALiveRunsDumpIsInUseAndStays) {
  auto waiting = start({"wait"});
  // The path is not needed here; the call makes sure the first run holds its dump before the
  // second one looks for leftovers.
  whenReady(*waiting);
  const auto dumps = files(".dump");
  ASSERT_EQ(dumps.size(), 1u);

  ASSERT_EQ(run({"exit"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(dumps[0]));
  bool reported = false;
  // Searches all logs, as the loop need not know which of the two belongs to the second run.
  for (const fs::path& log : files(".log"))
    reported |=
        readFile(log.string())
            .find(
                "<info> An existing dump file has been found, but it seems it is still in use by another instance : " +
                quoted(dumps[0])) != std::string::npos;
  EXPECT_TRUE(reported);

  EXPECT_EQ(finish(*waiting).exitCode, 0);
  EXPECT_TRUE(files(".dump").empty()) << "a clean exit removes its dump";
}

// Run stamps have a resolution of one second, so two starts in the same second ask for the same
// stem and the later one must move on to "_2". Whether both starts fall into one second depends on
// the machine's speed, hence up to five attempts.
TEST_F(LoggingRuns, TwoRunsOfTheSameSecondKeepTheirOwnFiles) {
  std::vector<std::string> stems;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Starting early in a second puts both starts into it.
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto thisSecond = time_point_cast<seconds>(now);
    // At 0.7 s into a second this sleeps until 0.01 s into the next one; at 0.3 s it goes on at
    // once, with 0.7 s left for both starts.
    if (now - thisSecond > milliseconds(400)) std::this_thread::sleep_until(thisSecond + seconds(1) + milliseconds(10));
    auto first = start({"wait"});
    auto second = start({"wait"});
    const fs::path runLogs[] = {whenReady(*first), whenReady(*second)};
    // Both probes are still waiting here, so each must hold a dump of its own.
    EXPECT_EQ(files(".dump").size(), 2u);
    EXPECT_EQ(finish(*first).exitCode, 0);
    EXPECT_EQ(finish(*second).exitCode, 0);
    stems = {runLogs[0].stem().string(), runLogs[1].stem().string()};
    std::sort(stems.begin(), stems.end());
    // One banner and one "waiting" record in each log show that the runs did not write into the
    // same file. This is checked on each attempt, even when the starts fell into different
    // seconds.
    for (const fs::path& log : runLogs) {
      const std::string text = readFile(log.string());
      EXPECT_EQ(occurrences(text, "Starting Pelorix application"), 1u) << text;
      EXPECT_EQ(occurrences(text, " waiting"), 1u) << text;
    }
    // After sorting, the plain stem comes before the same stem with "_2", as a prefix sorts first.
    if (stems[1] == stems[0] + "_2") break;
    // The starts missed each other; the next attempt begins with an empty folder, so its stems
    // cannot be affected by these files.
    fs::remove_all(logs());
  }
  EXPECT_EQ(stems[1], stems[0] + "_2") << "never two starts in one second";
  EXPECT_TRUE(files(".dump").empty());
}

TEST_F(LoggingRuns, RotationCollectsTheOldestFilesFirst) {
  fs::create_directories(logs());
  // An earlier run's log counts against the limit, and an unrelated file is left alone.
  const fs::path earlier = logs() / "2001-01-01_00-00-00.log";
  kvr::test::writeFile(earlier.string(), std::string(1000, 'e') + "\n");
  // About 28 hours in the past, which makes this file the oldest and so the first to be collected.
  fs::last_write_time(earlier, std::time(nullptr) - 100000);
  kvr::test::writeFile((logs() / "notes.txt").string(), "keep");

  // A record line is 102 bytes with its line end, so a file of 2048 bytes holds about 20 and 300
  // records need about 30 KB, well over the 8192 bytes allowed. With --min-free 0 the free space
  // of the test machine plays no part.
  const ProbeResult r =
      run({"records", "--count", "300", "--rotation", "2048", "--max-total", "8192", "--min-free", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(earlier));
  EXPECT_TRUE(fs::exists(logs() / "notes.txt"));

  std::uintmax_t total = 0;
  std::vector<int> numbers;
  for (const fs::path& log : files(".log")) {
    total += fs::file_size(log);
    EXPECT_LE(fs::file_size(log), 2048u) << log;
    const std::regex record(R"(.*<info> record (\d{5}) x+)");
    for (const std::string& line : linesOf(readFile(log.string()))) {
      std::smatch m;
      if (std::regex_match(line, m, record)) numbers.push_back(std::stoi(m[1]));
    }
  }
  EXPECT_LE(total, 8192u);
  // The lower bound catches a collector that deletes far more than the limit asks for.
  EXPECT_GT(total, 4096u);
  // Sorting is needed because the files are visited by name, and among files rotated in one second
  // "_10" comes before "_2".
  std::sort(numbers.begin(), numbers.end());
  ASSERT_FALSE(numbers.empty());
  // What is left is the newest records, without a gap.
  EXPECT_EQ(numbers.back(), 299);
  // Record 0 is gone, so files of this run were collected too, not just the earlier run's log.
  EXPECT_GT(numbers.front(), 0);
  // If the records left were 240 to 299, there would have to be 299 - 240 + 1 = 60 of them; a
  // missing or repeated record breaks the equality.
  EXPECT_EQ(numbers.back() - numbers.front() + 1, static_cast<int>(numbers.size()));

  // The current log was the last file, named at its rotation, not the run's
  // first file (the one with the banner).
  const size_t at = r.out.find("current log: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // "current log: " is 13 characters, so the path runs from at + 13 up to the line end.
  const fs::path current = r.out.substr(at + 13, r.out.find('\n', at) - at - 13);
  const std::string currentText = readFile(current.string());
  EXPECT_NE(currentText.find("record 00299"), std::string::npos);
  EXPECT_EQ(currentText.find("Starting Pelorix application"), std::string::npos);
}

TEST_F(LoggingRuns, AFolderThatCannotBeCreatedIsReportedAndStartUpGoesOn) {
  // A regular file in the place of the data folder makes creating folders below it fail whatever
  // the user's rights, which removing write permission would not do for root.
  const fs::path blocked = home_.path() / "blocked";
  kvr::test::writeFile(blocked.string(), "a file where the data folder would be");
  const ProbeResult r = run({"exit"}, blocked);
  EXPECT_FALSE(r.crashed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(
      r.err.find("Failed to create application data directory " + quoted(blocked / "Kelvara" / "Pelorix" / "logs")),
      std::string::npos)
      << r.err;
}

}  // namespace
