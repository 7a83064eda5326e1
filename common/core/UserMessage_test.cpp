#include "UserMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(UserMessage, UsersReadTheMessageWithoutWhereInTheCodeItArose) {
  const struct {
    const char* what;
    const char* shown;
  } cases[] = {
      {"World.readProjectFile: /data/a.vexa is not a valid project file", "/data/a.vexa is not a valid project file"},
      {"Spectrum::initSource: the line energy must be positive", "the line energy must be positive"},
      {"Renderer.simulate: Reconstruction.preprocessing: no image", "no image"},
      {"World::getMonteCarloScaling(): the number of photons is 0", "the number of photons is 0"},
      {"Cannot read the mesh file a.stl: No such file or directory",
       "Cannot read the mesh file a.stl: No such file or directory"},
      {"writeToTiffFile: cannot write /a/proj_0000.tif: File too large", "cannot write /a/proj_0000.tif: File too large"},
      {"projectMeshCpu(): thread count 0 is below 1", "thread count 0 is below 1"},
      {"ratio: 2.5", "ratio: 2.5"},
      {"scan.vexa: invalid extension", "scan.vexa: invalid extension"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kvr::messageForUser(c.what), c.shown) << c.what;
}

// The file system library's report names its own function first and the
// files last; the user reads the files, then the cause.
TEST(UserMessage, AFileSystemReportNamesTheFilesAndTheCause) {
  const struct {
    const char* what;
    const char* shown;
  } cases[] = {
      {R"(boost::filesystem::status: Too many levels of symbolic links: "/p/beam.tif")",
       "/p/beam.tif: too many levels of symbolic links (a link there leads back to itself): replace the link with "
       "the file or folder it should name, or remove it"},
      {R"(Runs.check: The map cannot be read: boost::filesystem::rename: No such file or directory: "/a", "/b")",
       "The map cannot be read: /a, /b: no such file or directory"},
      {"boost::filesystem::current_path: Permission denied", "permission denied"},
      {"Two faults:\n\tboost::filesystem::status: Permission denied: \"/p/a.tif\"\n\tboost::filesystem::"
       "file_size: Is a directory: \"/p/b\"",
       "Two faults:\n\t/p/a.tif: permission denied\n\t/p/b: is a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(kvr::messageForUser(c.what), c.shown) << c.what;
}

}  // namespace
