#pragma once
// A run killed outright while it held a projections folder's lock, and what
// the next holder of that lock must do with its unfinished writes: one table
// that each taker (the console program's run, the desktop program's run, a
// reconstruction) is held to. Whatever kind of run it was, its files of its
// mark go from every folder it wrote, said in one line naming that kind; a
// file of another mark (a run of another project in a folder the two share),
// of an earlier version's name, or a link at such a name, stays.

#include "common/core/FolderLock.h"
#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runs::test {

struct KilledHolder {
  const char* kind;  // as its lock's name file says it
  const char* says;  // what the line of the removal says of it
};

inline constexpr KilledHolder kKilledHolders[] = {
    {"acquisition", "that an acquisition killed outright left"},
    {"reconstruction", "that a reconstruction killed outright left"},
};

inline void PrintTo(const KilledHolder& holder, std::ostream* out) { *out << holder.kind; }

// The killed run's mark, and that of a run of another project, alive.
inline constexpr char kKilledMark[] = "fedcba9876543210";
inline constexpr char kOtherRunsMark[] = "0123456789abcdef";

struct LeftWrites {
  std::vector<std::string> killed;  // the killed run's, which go
  std::vector<std::string> stay;    // every other file at a temporary name
};

// What a run of `holder`'s kind leaves when it is killed outright holding the
// lock of `projections`, having written into `tmp` and `reconstructions`
// (the folders of its project then): its name file, and a half-written file
// in each folder; beside them the files that must stay.
inline LeftWrites plantKilledHolder(const std::string& projections, const std::string& tmp,
                                    const std::string& reconstructions, const KilledHolder& holder) {
  namespace fs = boost::filesystem;
  for (const std::string& folder : {projections, tmp, reconstructions}) fs::create_directories(folder);
  kvr::test::writeFile(projections + "/" + kvr::FolderLock::fileName(),
                       std::string("program=Pelorix\npid=1\nhost=gone\nmark=") + kKilledMark + "\nkind=" +
                           holder.kind + "\nfolder.projections=" + projections + "\nfolder.tmp=" + tmp +
                           "\nfolder.reconstructions=" + reconstructions + "\n");
  const std::string killed = std::string(".") + kKilledMark, other = std::string(".") + kOtherRunsMark;
  LeftWrites planted;
  planted.killed = {projections + "/proj_0002.tif" + killed + "-1.part",
                    tmp + "/processedProjs_9x9x9.raw" + killed + "-2.part",
                    reconstructions + "/rec_9x9x9.raw" + killed + "-3.part"};
  planted.stay = {tmp + "/processedProjs_9x9x9.raw" + other + "-1.part",
                  reconstructions + "/rec_9x9x9.raw" + other + "-2.part",
                  projections + "/proj_0001.tif.4242-3.part"};
  for (const std::string& file : planted.killed) kvr::test::writeFile(file, "cut");
  for (const std::string& file : planted.stay) kvr::test::writeFile(file, "not the killed run's");
  // A link at a name of the killed run's mark, to a file of the user's.
  kvr::test::writeFile(reconstructions + "/notes.txt", "the user's");
  const std::string link = reconstructions + "/rec_8x8x8.raw" + killed + "-4.part";
  fs::create_symlink(reconstructions + "/notes.txt", link);
  planted.stay.push_back(link);
  return planted;
}

// The killed run's files are gone, every other one stays as it was, and
// `log` says what went and what kind of run left it.
inline void expectLeftWritesGone(const LeftWrites& planted, const std::string& log, const KilledHolder& holder) {
  namespace fs = boost::filesystem;
  for (const std::string& file : planted.killed) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  for (const std::string& file : planted.stay) {
    ASSERT_TRUE(fs::exists(fs::symlink_status(file))) << file;
    if (!fs::is_symlink(file)) EXPECT_EQ(kvr::test::readFile(file), "not the killed run's") << file;
  }
  EXPECT_EQ(kvr::test::readFile(fs::path(planted.stay.back()).parent_path().string() + "/notes.txt"), "the user's");
  EXPECT_NE(log.find("Deleting 3 unfinished write(s) in "), std::string::npos) << log;
  EXPECT_NE(log.find(holder.says), std::string::npos) << log;
  for (const KilledHolder& other : kKilledHolders)
    if (std::string(other.kind) != holder.kind) EXPECT_EQ(log.find(other.says), std::string::npos) << log;
}

// Every line the sink took, one a line.
inline std::string loggedLines(const kvr::log::CaptureSink& sink) {
  std::string text;
  for (const auto& record : sink.records()) text += record.message + "\n";
  return text;
}

}  // namespace runs::test
