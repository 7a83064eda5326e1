/*
 * Checks the spectrum loader through getSourceData and the gap extremes, on small tables written
 * into the fixture's resources folder. The cache behind getSourceData lives as long as the process
 * and is keyed by the file name alone. Tests that load a table therefore take a fresh name from
 * uniqueSpectrumName, since a reused one would return an earlier test's record. Several tests
 * raise the log level to debug and capture the log to tell a real load from a cached answer.
 */
#include "SourceData.h"

#include "common/core/Log.h"
#include "SourceTestFiles_test.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using kvr::test::ResourcesDir;
using kvr::test::uniqueSpectrumName;

namespace {

class SourceDataFile : public ::testing::Test {
protected:
  ResourcesDir resources;

  // Returns the plain file name, not a path, because getSourceData refuses path separators and the
  // messages quote that name.
  std::string write(const std::string& text) { return resources.spectrum(uniqueSpectrumName("spectrum"), text); }
  const SourceData* load(const std::string& name) { return getSourceData(name, resources.path()); }
};

struct BadFileCase {
  const char* label;
  const char* content;
  // Everything that follows the name, to the end of the message, as the whole text is compared.
  const char* messageAfterName;
};

class SourceDataBadFile : public SourceDataFile, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SourceDataBadFile, FailsWithTheMessageOfTheFirstFault) {
  const std::string name = write(GetParam().content);
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink log;
  try {
    load(name);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid spectrum: " + name + GetParam().messageAfterName);
  }
  EXPECT_TRUE(log.contains("Associated stack : "));
}

// An empty file has no first line, so its message stops at the name, while a blank header is a
// line whose first word is empty. A blank line between rows is refused because every row must
// start with an energy. In valueTooMany the loader stores two values but counts three, and that
// count against two columns is what fails.
INSTANTIATE_TEST_SUITE_P(
    Formats, SourceDataBadFile,
    ::testing::Values(BadFileCase{"empty", "", ""},
                      BadFileCase{"capitalHeader", "Energy\t10\n1000\t1\n", "\n\tContent:Energy"},
                      BadFileCase{"blankHeader", "\n1000\n", "\n\tContent:"},
                      BadFileCase{"blankLine", "energy\t10\n1000\t1\n\n2000\t2\n", "\n\tLine content:"},
                      BadFileCase{"valueTooMany", "energy\t10\t12\n1000\t1\t2\t3\n", "\n\tLine content:1000\t1\t2\t3"},
                      BadFileCase{"valueTooFew", "energy 10 12\n1000 1\n", "\n\tLine content:1000 1"},
                      BadFileCase{"wordEnergy", "energy 10\nabc 1\n", "\n\tLine content:abc 1"}),
    [](const auto& info) { return std::string(info.param.label); });

// Named where it was looked for, with the cause and the key that names it.
TEST_F(SourceDataFile, AMissingFileIsNamedWithItsFolderAndCause) {
  try {
    load("no_such_spectrum");
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "Can't open: " + resources.path() +
                                         "/spectrums/no_such_spectrum: No such file or directory (the tabulated "
                                         "spectra of source type 0, named by source.name)");
  }
}

// A pipe under a spectrum's name would block the load for ever.
TEST_F(SourceDataFile, APipeIsRefusedNamingIt) {
  const std::string name = uniqueSpectrumName("pipe");
  const std::string path = resources.path() + "/spectrums/" + name;
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  try {
    load(name);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    // A pipe gives a reason but no system cause, so the message has "it" and the reason, without
    // the hint about source.name that a missing file gets.
    EXPECT_EQ(std::string(e.what()), "Can't open: " + path + ": it is a named pipe (FIFO), not a regular file");
  }
}

TEST_F(SourceDataFile, ReadsColumnsRowsAndStopsAtTheFirstWord) {
  // The header's numbers end at "gap", so 99 is no column, and the first row's end at "note", so 7
  // is not counted as a fourth value.
  const SourceData* data = load(write("energy\t10 12.5\t15 gap 99\n1000\t1\t2\t3 note 7\n2500 4 5e-1 6\n"));
  EXPECT_EQ(data->gaps, (std::vector<float>{10.f, 12.5f, 15.f}));
  EXPECT_EQ(data->energies, (std::vector<float>{1000.f, 2500.f}));
  ASSERT_EQ(data->values.size(), 6u);
  EXPECT_EQ(data->values, (std::vector<float>{1.f, 2.f, 3.f, 4.f, 0.5f, 6.f}));
  // Row 1, column 1 of three columns is index 1 * 3 + 1 = 4, the 5e-1 of the second row.
  EXPECT_EQ(data->value(1, 1), 0.5f);
}

TEST_F(SourceDataFile, CarriageReturnLineFeedsLoadLikeLineFeeds) {
  const SourceData* unix = load(write("energy 10 12\n1000 1 2\n2000 3 4\n"));
  // Lines are cut at the line feed only. The carriage return left at the end counts as a blank, so
  // it adds no value to the row.
  const SourceData* dos = load(write("energy 10 12\r\n1000 1 2\r\n2000 3 4\r\n"));
  EXPECT_EQ(dos->gaps, unix->gaps);
  EXPECT_EQ(dos->energies, unix->energies);
  EXPECT_EQ(dos->values, unix->values);
}

TEST_F(SourceDataFile, HeaderWithoutLeadingNumberHasNoColumns) {
  // With no columns a row must hold its energy and nothing else, so this loads without error and
  // leaves values empty.
  const SourceData* data = load(write("energy x 10 12\n1000\n2000\n"));
  EXPECT_TRUE(data->gaps.empty());
  EXPECT_EQ(data->energies.size(), 2u);
  EXPECT_TRUE(data->values.empty());
}

TEST_F(SourceDataFile, SecondRequestReadsNothing) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the loads are said
  const std::string name = write("energy 10\n1000 1\n");
  const SourceData* first = load(name);
  // Created after the first load, so that load's own message is not in the capture.
  kvr::log::CaptureSink log;
  // With the file gone, a second read would throw instead of returning the first record.
  boost::filesystem::remove(resources.path() + "/spectrums/" + name);
  EXPECT_EQ(load(name), first);
  EXPECT_FALSE(log.contains("Loading spectrum file"));
}

TEST_F(SourceDataFile, ConcurrentFirstRequestsLoadOnceAndShareTheRecord) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the loads are said
  const std::string name = write("energy 10\n1000 1\n");
  kvr::log::CaptureSink log;
  std::vector<const SourceData*> found(8, nullptr);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it. Each thread writes its
  // own slot of a vector that is already full size. The cache's mutex is held through lookup and
  // load, so later threads wait and then find the stored record.
  for (std::size_t i = 0; i < found.size(); ++i) threads.emplace_back([&, i] { found[i] = load(name); });
  for (std::thread& t : threads) t.join();
  int loads = 0;
  // The name is part of the compared message, so loads of other spectra are not counted.
  for (const auto& record : log.records()) loads += record.message == "Loading spectrum file: " + name;
  EXPECT_EQ(loads, 1);
  for (const SourceData* data : found) EXPECT_EQ(data, found[0]);
  EXPECT_EQ(found[0]->values.size(), 1u);
}

TEST_F(SourceDataFile, FailedLoadLeavesNoEntryAndIsRetried) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the loads are said
  // The last row lacks its value, so the load fails after the first row has already been taken in.
  // That partial record must be dropped, not cached.
  const std::string name = write("energy 10\n1000 1\n2000\n");
  EXPECT_THROW(load(name), std::invalid_argument);
  // A fresh capture after the first failure, so the loading message found in it can only come from
  // the second attempt.
  kvr::log::CaptureSink log;
  EXPECT_THROW(load(name), std::invalid_argument);
  EXPECT_TRUE(log.contains("Loading spectrum file: " + name));
  // Same name, now with a complete table: it loads only because neither failure left an entry.
  resources.spectrum(name, "energy 10\n1000 1\n2000 2\n");
  const SourceData* fixed = load(name);
  EXPECT_EQ(fixed->energies.size(), fixed->values.size());
  EXPECT_EQ(fixed->values.size(), 2u);
}

TEST_F(SourceDataFile, GapExtremesKeepDuplicates) {
  const std::string name = write("energy 15 10 12 15 10\n1000 1 2 3 4 5\n");
  EXPECT_EQ(getMaxGap(name, resources.path()), 15.f);
  EXPECT_EQ(getMinGap(name, resources.path()), 10.f);
}

TEST_F(SourceDataFile, GapExtremesOfAFileWithoutColumnsAreAnError) {
  // The table itself loads, as each row matches zero columns. The error comes from the extremes,
  // which have nothing to compare, and the second call meets the record already cached.
  const std::string name = write("energy\n1000\n");
  EXPECT_THROW(getMaxGap(name, resources.path()), std::invalid_argument);
  EXPECT_THROW(getMinGap(name, resources.path()), std::invalid_argument);
}

class SourceDataName : public SourceDataFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(SourceDataName, NamesThatLeaveTheFolderAreRejected) {
  // Gives "../spectrums/inside" a valid file to reach, so without the name check that case would
  // load and end in "no error".
  resources.spectrum("inside", "energy 10\n1000 1\n");
  try {
    load(GetParam());
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("plain file name"), std::string::npos) << e.what();
  }
}

// The backslash is refused as well, although on POSIX systems it is an ordinary character in a
// file name.
INSTANTIATE_TEST_SUITE_P(Names, SourceDataName,
                         ::testing::Values("", ".", "..", "../spectrums/inside", "sub/inside", "sub\\inside",
                                           "/etc/passwd"));

}  // namespace
