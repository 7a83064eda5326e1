#pragma once
// The mark a run writes inside every image it makes: the TIFF's image
// description names the run (a random id its record keeps), the name the
// image was written under and a digest of its pixels. It proves by the
// file's own content that the file at a run's name is the image that run
// wrote there, where its record does not list it yet (a run killed between
// two writes of its record): a copy of another image names another image or
// another run, an image edited since has other pixels, anyone else's file
// has no mark. Times are never asked; a copy of the folder keeps the proof.
//
// The rest of the file is as without it: one more text tag in the first
// directory, which every reader of the images passes over.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvr {

struct ImageMark {
  std::string run;     // the run's id, 32 hexadecimal digits
  std::string image;   // the file name it was written under ("proj_0007.tif")
  std::string pixels;  // pixelDigest of the pixels as written
};

// A new run's id: 128 random bits in hexadecimal.
std::string newRunId();

// The digest of an image's pixel bytes, as a mark keeps it.
std::string pixelDigest(const void* bytes, std::size_t count);

// The mark as the image description holds it, and read back from it; none
// for a description that is no mark of this form.
std::string markText(const ImageMark& mark);
std::optional<ImageMark> parseMark(std::string_view text);

// The mark in the first directory of the TIFF file at `path`; none when no
// regular file stands at the name itself (a link, a pipe, a device), it is
// no TIFF, or it carries no mark. Reads the file's header only.
std::optional<ImageMark> readImageMark(const boost::filesystem::path& path);

// Whether the file at `path` is the image run `run` wrote under that name:
// its mark names that run and the file's own name, and its pixels, read
// whole, are those the mark digests. False for anything else, never throws.
bool isImageWrittenBy(const boost::filesystem::path& path, const std::string& run);

}  // namespace kvr
