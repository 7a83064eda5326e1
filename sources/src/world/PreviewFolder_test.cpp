// Where the previews of a project go: its folder, or for a read-only project
// a folder of the user's cache of its own; nowhere when that cannot be
// written either. Each case is logged once.

#include "world/PreviewFolder.h"

#include "common/core/Log.h"
#include "common/testsupport/ReadOnlyPath.h"
#include "common/testsupport/TempDir.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <QStandardPaths>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

namespace fs = boost::filesystem;

std::string cacheRoot() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString(); }

// Searches for plain text, not a pattern, so dots and other signs in a path match only themselves.
std::size_t linesWith(const kvr::log::CaptureSink& log, const std::string& text) {
  std::size_t count = 0;
  for (const auto& record : log.records())
    if (record.message.find(text) != std::string::npos) ++count;
  return count;
}

TEST(PreviewFolder, AWritableOrMissingProjectFolderIsItsOwn) {
  const kvr::test::TempDir projects;
  const std::string project = projects.path().string();
  EXPECT_FALSE(isReadOnlyFolder(project));
  EXPECT_EQ(previewFolder(project), project);
  const std::string missing = project + "/gone";
  // A missing folder is no directory, so isReadOnlyFolder answers before it asks for any
  // permission.
  EXPECT_FALSE(isReadOnlyFolder(missing)) << "its writes fail with their own reason";
  EXPECT_EQ(previewFolder(missing), missing);
}

TEST(PreviewFolder, AReadOnlyProjectIsPreviewedInTheUsersCacheOnceLogged) {
  const kvr::test::TempDir projects;
  const std::string project = (projects.path() / "example").string();
  fs::create_directories(project);
  const kvr::test::ReadOnlyPath readOnly(project);
  // Where the folder still takes files in spite of the guard, the expectations below could not
  // hold, so the test is skipped rather than failed.
  if (!readOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only for this user";
  ASSERT_TRUE(isReadOnlyFolder(project));

  kvr::log::CaptureSink log;
  World world;
  world.setPaths("/nowhere/resources", project);
  // These checks must come before the first previewFolder call, which creates the cache folder and
  // so changes the answer.
  EXPECT_EQ(resultFolder(world, ResultKind::Preview), project) << "no preview written yet, nothing elsewhere";
  EXPECT_FALSE(fs::exists(previewCacheFolder(project))) << "looking makes no folder";
  EXPECT_TRUE(log.records().empty());

  const std::optional<std::string> folder = previewFolder(project);
  ASSERT_TRUE(folder);
  const std::string stem = cacheRoot() + "/previews/example-";
  // rfind from position 0 can match only at the start, so this is a prefix test. It is an ASSERT
  // because the substr below relies on it.
  ASSERT_EQ(folder->rfind(stem, 0), 0u) << *folder;
  EXPECT_TRUE(std::regex_match(folder->substr(stem.size()), std::regex("[0-9a-f]{16}"))) << *folder;
  EXPECT_TRUE(fs::is_directory(*folder)) << "made when needed";
  // The trailing slash is cleaned away before the digest is taken. logOnce goes by the cache
  // folder too, so this second call adds no line to the count below.
  EXPECT_EQ(previewFolder(project + "/"), folder) << "one folder, however the path is written";
  EXPECT_EQ(linesWith(log, "is read-only: its previews are written in " + *folder), 1u) << "said once";

  // What a project keeps of its previews follows them there.
  EXPECT_EQ(resultFolder(world, ResultKind::Preview), *folder);

  // Another project of the same name elsewhere has a folder of its own.
  const std::string namesake = (projects.path() / "copy" / "example").string();
  // Both projects end in "example", so only the digest of the whole path can tell their cache
  // folders apart.
  fs::create_directories(namesake);
  const kvr::test::ReadOnlyPath alsoReadOnly(namesake);
  ASSERT_TRUE(alsoReadOnly.held());
  EXPECT_NE(previewFolder(namesake), folder);
}

TEST(PreviewFolder, NowhereWhenTheCacheCannotBeWrittenEither) {
  const kvr::test::TempDir projects;
  const std::string project = (projects.path() / "installed").string();
  fs::create_directories(project);
  // The parent of all the cache folders is made read-only, so previewFolder cannot create this
  // project's own folder in it. It has to exist first for the guard to act on it.
  const std::string previews = cacheRoot() + "/previews";
  fs::create_directories(previews);
  const kvr::test::ReadOnlyPath readOnly(project);
  const kvr::test::ReadOnlyPath cacheReadOnly(previews);
  if (!readOnly.held() || !cacheReadOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only";

  kvr::log::CaptureSink log;
  // Asked twice on purpose: both calls must give no folder, while the warning is counted once
  // below.
  EXPECT_FALSE(previewFolder(project));
  EXPECT_FALSE(previewFolder(project));
  EXPECT_EQ(linesWith(log, "is read-only and " + previewCacheFolder(project) + " cannot be written"), 1u);
  World world;
  world.setPaths("/nowhere/resources", project);
  // The cache folder was never made, so the lookup falls back to the project folder, although
  // previewFolder gave none.
  EXPECT_EQ(resultFolder(world, ResultKind::Preview), project) << "nothing of it to delete elsewhere";
}

}  // namespace
