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

}  // namespace
