/*
 * Reads and writes headerless voxel files whose sizes stand in the file name, not in the data. The
 * reader is told type and sizes, demands that the file be exactly that long, then loads a run of
 * slices into a new image. The writer either replaces the file whole or puts a slab into it at a
 * slice offset, and a third function makes a zero-filled volume for later slabs. Byte counts go
 * through the checked products before they are used as offsets or lengths.
 */
#include "common/core/Errors.h"
#include "common/core/RegularFile.h"
#include "AtomicFile.h"
#include "ImageFileDetail.h"
#include "ImageFileUtils.h"
#include "MemoryImageUtils.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <limits>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace kvr::image {

namespace {

[[noreturn]] void failReading(const fs::path& path) {
  KVR_THROW(std::invalid_argument, "Error while reading data from raw image file " + kvr::excerpt(path.string()));
}

// Slices to read: -1 means up to the last one. A run beyond the volume is
// refused before the image is allocated.
std::uint64_t sliceRun(const fs::path& path, std::uint64_t sizeZ, std::uint64_t firstSlice,
                       std::int32_t sliceCount) {
  // Tested first, because the cast below would turn -2 into a huge unsigned count.
  if (sliceCount < -1)
    KVR_THROW(std::invalid_argument, "readFromRawFile: invalid slice count " + std::to_string(sliceCount) +
                                         " for file " + kvr::excerpt(path.string()));
  // Must come before the subtractions, which would wrap for a start past the end. A start equal to
  // sizeZ passes with a run of 0 slices, and the reader then fails at the bounds check of the
  // empty image.
  if (firstSlice > sizeZ) failReading(path);
  const std::uint64_t count = sliceCount == -1 ? sizeZ - firstSlice : static_cast<std::uint64_t>(sliceCount);
  // Compares with the slices left rather than adding start and count, which could wrap. With 5
  // slices, a start of 4 and a count of 2, 2 > 1 is refused.
  if (count > sizeZ - firstSlice) failReading(path);
  return count;
}

}  // namespace

std::string rawFileName(const std::string& base, std::uint64_t sizeX, std::uint64_t sizeY, std::uint64_t sizeZ) {
  return base + "_" + std::to_string(sizeX) + "x" + std::to_string(sizeY) + "x" + std::to_string(sizeZ) + ".raw";
}

}  // namespace kvr::image

MemoryImagePtr readFromRawFile(const fs::path& path, const ImageDataType& type, std::uint64_t sizeX,
                               std::uint64_t sizeY, std::uint64_t sizeZ, std::uint64_t firstSlice,
                               std::int32_t sliceCount) {
  using namespace kvr::image;
  const std::string name = path.string();
  if (pathMissing(path)) KVR_THROW(std::invalid_argument, "Raw image file " + kvr::excerpt(name) + " does not exist");
  // The size of the whole volume, not of the run asked for: a wrong type or shape shows as a
  // length mismatch even when one slice is read.
  const std::uint64_t expected = checkedByteSize("readFromRawFile", type, sizeX, sizeY, sizeZ);
  const std::uint64_t actual = fs::file_size(path);
  if (actual != expected)
    KVR_THROW(std::invalid_argument, "Incorrect file size: " + kvr::excerpt(name) + ". Size is " + std::to_string(actual) +
                                         " but should be " + std::to_string(expected));
  std::ifstream in(path.native(), std::ios::binary);
  if (!in) KVR_THROW(std::invalid_argument, "Failed to open for read raw image file " + kvr::excerpt(name));
  const std::uint64_t count = sliceRun(path, sizeZ, firstSlice, sliceCount);
  // The file holds what it claims, but a sparse one in no room on the disk.
  if (const std::string shortfall = memoryShortfall(imageBytes(type, sizeX, sizeY, count)); !shortfall.empty())
    KVR_THROW_SILENT(std::invalid_argument, "Raw image file " + kvr::excerpt(name) + ": " + shortfall);
  MemoryImagePtr image = allocateMemoryImage(type, sizeX, sizeY, count);
  // Throws for an image without slices or rows, so an empty run ends here.
  char* target = static_cast<char*>(image->getRawDataPtr(0, 0));
  // For 4 x 3 float voxels and firstSlice 2 this is 4 x 3 x 2 x 4 = 96 bytes. It cannot pass the
  // end of the file, as firstSlice is at most sizeZ and the length was matched above.
  in.seekg(static_cast<std::streamoff>(checkedByteSize("readFromRawFile", type, sizeX, sizeY, firstSlice)));
  in.read(target, static_cast<std::streamsize>(image->getByteSize()));
  // Reading exactly up to the end leaves the stream good, so this catches a failed seek or a file
  // that became shorter since its size was taken.
  if (!in.good()) failReading(path);
  return image;
}

void writeToRawFile(const std::string& base, const MemoryImage& image, std::uint64_t sliceOffset) {
  using namespace kvr::image;
  // The name is made from the slab's own sizes, so slabs meant for one file must all have the same
  // shape.
  const std::string name = rawFileName(base, image.sizeX, image.sizeY, image.sizeZ);
  const auto* voxels = static_cast<const char*>(image.getRawDataPtr(0, 0));
  const std::uint64_t bytes = image.getByteSize();
  // Offset 0 replaces the file as a whole; a later slab goes into the file the
  // earlier slabs were written to, in place.
  if (sliceOffset == 0) {
    kvr::writeBytesAtomically(name, "writeToRawFile", voxels, bytes, kvr::LinkAtTarget::replace);
    return;
  }
  // The offset counts slices: 2 slices of 4 x 4 floats put the slab at byte 128.
  const std::uint64_t offset = checkedByteSize("writeToRawFile", image.type, image.sizeX, image.sizeY, sliceOffset);
  std::string why;
  const kvr::Descriptor file(kvr::openRegularFileForWriting(name, kvr::WriteAt::inPlace, &why));
  if (file.fd() < 0) KVR_THROW(std::runtime_error, "writeToRawFile: raw image file " + kvr::excerpt(name) + " " + why);
  if (!kvr::writeAllAt(file.fd(), voxels, bytes, offset))
    KVR_THROW(std::runtime_error, "writeToRawFile: failed to write raw image file " + kvr::excerpt(name) + ": " +
                                      kvr::lastWriteFailure());
}

void createRawFile(const std::string& base, std::int64_t bytesPerVoxel, std::int64_t sizeX, std::int64_t sizeY,
                   std::int64_t sizeZ) {
  using namespace kvr::image;
  std::uint64_t bytes = 0;
  // The signs are tested before the casts, which would turn -2 into 2^64 - 2. The last limit is
  // there because the seek below takes a signed offset.
  if (bytesPerVoxel < 0 || sizeX < 0 || sizeY < 0 || sizeZ < 0 ||
      !checkedProduct({std::uint64_t(bytesPerVoxel), std::uint64_t(sizeX), std::uint64_t(sizeY),
                       std::uint64_t(sizeZ)}, bytes) ||
      bytes > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
    KVR_THROW(std::invalid_argument, "createRawFile: impossible volume of " + std::to_string(sizeX) + " x " +
                                         std::to_string(sizeY) + " x " + std::to_string(sizeZ) + " voxels of " +
                                         std::to_string(bytesPerVoxel) + " bytes for base " + base);
  kvr::writeStreamAtomically(rawFileName(base, sizeX, sizeY, sizeZ), "createRawFile", [bytes](std::ostream& out) {
    // An empty volume is an empty file; bytes - 1 would wrap around for it.
    if (bytes == 0) return;
    // Writing the last byte alone gives the file its length, and the gap before it reads as zeros:
    // for 120 bytes, seek to 119 and put one.
    out.seekp(static_cast<std::streamoff>(bytes - 1));
    out.put('\0');
  }, std::ios::binary, kvr::LinkAtTarget::replace);
}
