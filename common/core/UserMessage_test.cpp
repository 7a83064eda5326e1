#include "UserMessage.h"

#include <boost/filesystem/path.hpp>

#include <gtest/gtest.h>

#include <sstream>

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
      {"kvr::Image::Image: image of 0 x 3 pixels", "image of 0 x 3 pixels"},
      {"kvr::Image::operator+: sizes differ", "sizes differ"},
      {"noise::gpu::createStates: no GPU", "no GPU"},
      {"recon::host::BatchProcessor: out of memory", "out of memory"},
      {"Spectrum.txt: line 3", "Spectrum.txt: line 3"},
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

// A message quotes a file's content or a project's value briefly, whatever it
// holds: a line of megabytes, a binary file's control bytes, text in any
// script, a long path whose file name must still show.
TEST(UserMessage, AnExcerptKeepsAHundredCharactersOfTheContent) {
  const std::string hundred(100, 'x');
  const auto e = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xC3\xA9";  // é, two bytes each
    return text;
  };
  const std::string folder = "/home/user/" + std::string(120, 'f') + "/";
  const struct {
    std::string content;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"0.1;0.5;7", "0.1;0.5;7"},
      {hundred, hundred},
      {hundred + "y", std::string(60, 'x') + "..." + std::string(39, 'x') + "y"},
      {std::string(50'000'000, '1'), std::string(60, '1') + "..." + std::string(40, '1')},
      {e(150), e(60) + "..." + e(40)},  // never half a character
      {folder + "housing_left_v12.stl",
       folder.substr(0, 60) + "..." + std::string(19, 'f') + "/housing_left_v12.stl"},
      {"1000\t1\r", "1000\t1 "},
      {std::string("\x1b[2J\0zeros\x7f\nnext", 16), "?[2J?zeros? next"},
  };
  for (const auto& c : cases) EXPECT_EQ(kvr::excerpt(c.content), c.shown) << c.content.substr(0, 20);
}

// A path object in a log line: in quotes as the file system library writes
// it, by its ends however deep it lies.
TEST(UserMessage, AQuotedPathIsItsExcerptInTheLibrarysQuotes) {
  const std::string folder = "/home/user/" + std::string(4000, 'f') + "/";
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"/p/a b.stl", "\"/p/a b.stl\""},
      {"/p/say \"hi\" & go.stl", "\"/p/say &\"hi&\" && go.stl\""},
      {folder + "housing_left_v12.stl",
       "\"" + folder.substr(0, 60) + "..." + std::string(19, 'f') + "/housing_left_v12.stl\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kvr::quotedPath(c.path), c.shown) << c.path.substr(0, 20);
    if (c.path.size() < 100) {
      std::ostringstream streamed;
      streamed << boost::filesystem::path(c.path);
      EXPECT_EQ(kvr::quotedPath(c.path), streamed.str());
    }
  }
  // The library's own report of a file deep in a folder names it by its ends.
  const std::string shown =
      kvr::messageForUser("boost::filesystem::status: Permission denied: \"" + folder + "a.tif\"");
  EXPECT_EQ(shown, folder.substr(0, 60) + "..." + std::string(34, 'f') + "/a.tif: permission denied");
}

}  // namespace
