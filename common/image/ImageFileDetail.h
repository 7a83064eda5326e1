#pragma once
// Internal helpers shared by the EDF, raw and size-probing code.

#include "ImageFileUtils.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <istream>
#include <string>

namespace kvr::image {

// True when the path does not exist or its status cannot be read.
bool pathMissing(const boost::filesystem::path& path);

// "<kind> <path> <special>; <what to do>" for an image's name where no
// regular file stands: `special` as kvr::notARegularFile words it.
std::string notAnImageFile(const std::string& kind, const boost::filesystem::path& path, const std::string& special);

// ---- Claims of a header, held before the pixels are allocated ----

// Why an image of width x height pixels is not the size `expected` allows:
// "it holds 600 x 400 pixels, not the 512 x 512 expected (...)"; empty when
// it is, or when nothing is expected.
std::string sizeMismatch(std::uint64_t width, std::uint64_t height, const ExpectedImageSize& expected);

// Why `bytes` of pixels cannot be allocated now: "its pixels need 1.6 GB of
// memory, the machine leaves the program 512 MB"; empty when they fit in what
// the tightest bound of the process leaves it (kvr::memoryRoom).
std::string memoryShortfall(std::uint64_t bytes);

// The bytes of an image of that type and size; the largest number when
// they overflow 64 bits, which no memory holds.
std::uint64_t imageBytes(ImageDataType type, std::uint64_t sizeX, std::uint64_t sizeY, std::uint64_t sizeZ);

// ---- EDF header grammar of the file readers ----

constexpr std::uint64_t edfHeaderBytes = 1024;

// Up to 1024 bytes from the stream, cut at the first NUL byte.
std::string readEdfHeaderText(std::istream& in);

// The text between the end of the first `key` and the first " ;" after it.
bool findEdfValue(const std::string& header, const std::string& key, std::string& value);

enum class EdfSizeStatus { Ok, MissingKey, BadValue };

// Dim_1 and Dim_2: decimal digits with an optional leading "+", at most
// 2147483647 each so that every caller can hold them in an int. For a bad
// value, `fault` (when given) names the field and what it holds: "its Dim_2 =
// 2147483648 is no whole number from 0 to 2147483647".
EdfSizeStatus readEdfSize(const std::string& header, std::uint64_t& width, std::uint64_t& height,
                          std::string* fault = nullptr);

// The refusal of an EDF file whose size the header does not give: "Failed to
// read edf image size from file <path>", then the fault of a bad value.
std::string edfSizeRefusal(const std::string& path, const std::string& fault);

// A whole text that stream extraction reads as one double, or nan/inf/infinity.
bool parseEdfNumber(const std::string& text, double& value);

}  // namespace kvr::image
