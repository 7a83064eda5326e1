// A run's mark inside its images proves an image the run's by content alone:
// what else may stand at a run's image name never passes for it.

#include "ImageMark.h"

#include "ImageFileUtils.h"
#include "TiffDetail.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr std::size_t kWidth = 12, kHeight = 7;

std::vector<float> pixels(float value) {
  std::vector<float> values(kWidth * kHeight);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = value + float(i) / 8.0f;
  return values;
}

// An image as a run writes it: its mark names `run`, the file's name and the pixels.
void writeImage(const std::string& path, std::vector<float> values, const std::string& run,
                const std::string& markedName = {}) {
  const MemoryImagePtr image = wrapMemoryImage(values.data(), kWidth, kHeight, 1);
  image->pixelSizeX = image->pixelSizeY = 1e-4;
  const std::string name = markedName.empty() ? fs::path(path).filename().string() : markedName;
  const std::string mark =
      run.empty() ? std::string() : kvr::markText({run, name, kvr::pixelDigest(values.data(), values.size() * 4)});
  writeToTiffFile(path, *image, TiffDeflate::standard, mark);
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tags of a classic little-endian TIFF's first directory, in file order.
std::vector<std::uint16_t> firstDirectoryTags(const std::string& path) {
  const std::string bytes = bytesOf(path);
  const auto u16 = [&bytes](std::size_t at) {
    return std::uint16_t(std::uint8_t(bytes.at(at)) | std::uint8_t(bytes.at(at + 1)) << 8);
  };
  std::uint32_t offset = 0;
  std::memcpy(&offset, bytes.data() + 4, 4);
  std::vector<std::uint16_t> tags;
  for (std::uint16_t i = 0, n = u16(offset); i < n; ++i) tags.push_back(u16(offset + 2 + 12 * i));
  return tags;
}

std::string rawStrips(const std::string& path) {
  const kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "r"));
  std::string all;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif.get()); ++s) {
    std::vector<char> strip(TIFFRawStripSize(tif.get(), s));
    TIFFReadRawStrip(tif.get(), s, strip.data(), tmsize_t(strip.size()));
    all.append(strip.begin(), strip.end());
  }
  return all;
}

class Marked : public ::testing::Test {
public:
  std::string file(const char* name) const { return dir.file(name); }
  kvr::test::TempDir dir;
  const std::string run = kvr::newRunId();
};

// The mark is one more tag of the first directory: the same strips and the
// same other tags, and every reader gets the same image as without it.
TEST_F(Marked, TheFileIsAsWithoutTheMarkButForTheDescription) {
  writeImage(file("plain.tif"), pixels(1.0f), {});
  writeImage(file("proj_0007.tif"), pixels(1.0f), run);
  std::vector<std::uint16_t> plain = firstDirectoryTags(file("plain.tif"));
  plain.push_back(TIFFTAG_IMAGEDESCRIPTION);
  std::vector<std::uint16_t> marked = firstDirectoryTags(file("proj_0007.tif"));
  std::sort(plain.begin(), plain.end());
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, plain);
  EXPECT_EQ(rawStrips(file("proj_0007.tif")), rawStrips(file("plain.tif")));
  const MemoryImagePtr a = readFromTiffFile(file("plain.tif"), -1, -1),
                       b = readFromTiffFile(file("proj_0007.tif"), -1, -1);
  ASSERT_EQ(a->getByteSize(), b->getByteSize());
  EXPECT_EQ(std::memcmp(a->data, b->data, a->getByteSize()), 0);
  EXPECT_EQ(a->pixelSizeX, b->pixelSizeX);
  const std::optional<kvr::ImageMark> mark = kvr::readImageMark(file("proj_0007.tif"));
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->run, run);
  EXPECT_EQ(mark->image, "proj_0007.tif");
  EXPECT_FALSE(kvr::readImageMark(file("plain.tif")));
}

// What stands at the name "proj_0007.tif" after run `run` wrote its image
// there, and whether it is that image.
struct AtTheName {
  const char* name;
  std::function<void(Marked&, const std::string& path)> plant;
  bool theRunsImage;
};

const AtTheName kAtTheName[] = {
    {"TheImageTheRunWrote", [](Marked&, const std::string&) {}, true},
    // cp -r, tar, cp -p: another file of the same bytes, the proof goes with them.
    {"ACopyOfIt",
     [](Marked&, const std::string& path) {
       fs::copy_file(path, path + ".copy");
       fs::rename(path + ".copy", path);
     },
     true},
    {"AnotherImageOfTheRunCopiedOverIt",
     [](Marked& t, const std::string& path) {
       writeImage(t.file("proj_0003.tif"), pixels(3.0f), t.run);
       fs::copy_file(t.file("proj_0003.tif"), path, fs::copy_options::overwrite_existing);
     },
     false},
    {"TheImageOfAnotherRun", [](Marked&, const std::string& path) { writeImage(path, pixels(1.0f), kvr::newRunId()); },
     false},
    // An editor that keeps the description writes other pixels.
    {"EditedKeepingTheMark",
     [](Marked& t, const std::string& path) {
       std::vector<float> edited = pixels(1.0f);
       const std::string mark = kvr::markText({t.run, "proj_0007.tif", kvr::pixelDigest(edited.data(), edited.size() * 4)});
       edited[5] = -1.0f;
       const MemoryImagePtr image = wrapMemoryImage(edited.data(), kWidth, kHeight, 1);
       writeToTiffFile(path, *image, TiffDeflate::standard, mark);
     },
     false},
    {"AnImageWithoutAMark", [](Marked&, const std::string& path) { writeImage(path, pixels(1.0f), {}); }, false},
    {"ADescriptionOfSomeoneElse",
     [](Marked&, const std::string& path) {
       std::vector<float> values = pixels(1.0f);
       writeToTiffFile(path, *wrapMemoryImage(values.data(), kWidth, kHeight, 1), TiffDeflate::standard,
                       "ImageJ=1.54f\nimages=1\n");
     },
     false},
    {"NoTiff", [](Marked&, const std::string& path) { std::ofstream(path) << "a user's notes"; }, false},
    // Links are no image of the run's at that name, whatever they lead to.
    {"ALinkToTheImage",
     [](Marked& t, const std::string& path) {
       fs::rename(path, t.file("kept.tif"));
       fs::create_symlink(t.file("kept.tif"), path);
     },
     false},
    {"ALinkToDevZero",
     [](Marked&, const std::string& path) {
       fs::remove(path);
       fs::create_symlink("/dev/zero", path);
     },
     false},
    // Never opened, so never waited on.
    {"ANamedPipe",
     [](Marked&, const std::string& path) {
       fs::remove(path);
       ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
     },
     false},
};

class AtARunName : public Marked, public ::testing::WithParamInterface<AtTheName> {};

TEST_P(AtARunName, IsTheRunsImageOnlyByItsMarkAndPixels) {
  const std::string path = file("proj_0007.tif");
  writeImage(path, pixels(1.0f), run);
  GetParam().plant(*this, path);
  EXPECT_EQ(kvr::isImageWrittenBy(path, run), GetParam().theRunsImage);
}

INSTANTIATE_TEST_SUITE_P(Files, AtARunName, ::testing::ValuesIn(kAtTheName),
                         [](const auto& info) { return std::string(info.param.name); });

// The image of one name copied to another keeps its mark, which names the first.
TEST_F(Marked, AnImageUnderAnotherNameIsNotTheRunsImageOfThatName) {
  writeImage(file("proj_0007.tif"), pixels(1.0f), run);
  fs::copy_file(file("proj_0007.tif"), file("proj_2990.tif"));
  EXPECT_FALSE(kvr::isImageWrittenBy(file("proj_2990.tif"), run));
  EXPECT_FALSE(kvr::isImageWrittenBy(file("proj_0007.tif"), ""));
}

TEST(ImageMark, OnlyAMarkOfItsOwnFormIsRead) {
  const kvr::ImageMark mark{std::string(32, 'a'), "proj_0001.tif", std::string(32, '0')};
  const std::optional<kvr::ImageMark> read = kvr::parseMark(kvr::markText(mark));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->run, mark.run);
  EXPECT_EQ(read->image, mark.image);
  EXPECT_EQ(read->pixels, mark.pixels);
  const std::string good = kvr::markText(mark);
  for (const std::string& text :
       {std::string(), std::string("proj_0001.tif"), good.substr(0, good.size() - 1), good + "0",
        kvr::markText({"AAAA" + std::string(28, 'a'), "proj_0001.tif", std::string(32, '0')}),
        kvr::markText({mark.run, "", mark.pixels}), kvr::markText({mark.run, "../proj_0001.tif", mark.pixels}),
        good + std::string(600, ' ')})
    EXPECT_FALSE(kvr::parseMark(text)) << text;
  EXPECT_NE(kvr::newRunId(), kvr::newRunId());
  EXPECT_EQ(kvr::newRunId().size(), 32u);
}

}  // namespace
