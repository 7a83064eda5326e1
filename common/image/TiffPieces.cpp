// The pixels of a TIFF directory come in pieces: strips of whole rows, or
// tiles of a few rows and columns each. Both are read here, into the image
// or, before the image is allocated, into one piece's buffer to learn
// whether the stored bytes hold what the header claims.
#include "common/core/Errors.h"
#include "TiffDetail.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvr::image {

namespace {

[[noreturn]] void fail(const std::string& message) { KVR_THROW_SILENT(std::invalid_argument, message); }

void setDirectory(TIFF* tif, tdir_t directory) {
  if (!TIFFSetDirectory(tif, directory))
    fail("Failed to set current directory " + std::to_string(directory));
}

// Tiles are decoded whole into one tile's buffer and copied row by row into
// the slice, the columns and rows beyond the image's edge left out.
void readTiles(TIFF* tif, std::uint8_t* slice, std::uint64_t width, std::uint64_t height, std::uint64_t voxelBytes) {
  std::uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  const tmsize_t tileBytes = TIFFTileSize(tif);
  if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0) fail("Failed to read image data");
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
  for (std::uint64_t y = 0; y < height; y += tileLength) {
    for (std::uint64_t x = 0; x < width; x += tileWidth) {
      const ttile_t index = TIFFComputeTile(tif, std::uint32_t(x), std::uint32_t(y), 0, 0);
      if (TIFFReadEncodedTile(tif, index, tile.data(), tileBytes) != tileBytes)
        fail("Failed to read image data" + takeTiffErrorNote());
      const std::uint64_t rows = std::min<std::uint64_t>(tileLength, height - y);
      const std::uint64_t columns = std::min<std::uint64_t>(tileWidth, width - x);
      for (std::uint64_t r = 0; r < rows; ++r)
        std::memcpy(slice + ((y + r) * width + x) * voxelBytes, tile.data() + r * tileWidth * voxelBytes,
                    columns * voxelBytes);
    }
  }
}

void readStrips(TIFF* tif, std::uint8_t* p, std::uint64_t width, std::uint64_t height, std::uint64_t voxelBytes) {
  std::uint32_t rowsPerStrip = 0;
  if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0)
    rowsPerStrip = static_cast<std::uint32_t>(height);
  const std::uint64_t stripVoxels = width * std::min<std::uint64_t>(rowsPerStrip, height);
  std::uint64_t remaining = width * height;
  for (tstrip_t strip = 0; remaining > 0; ++strip) {
    const std::uint64_t n = std::min(stripVoxels, remaining);
    const auto bytes = static_cast<tmsize_t>(n * voxelBytes);
    if (TIFFReadEncodedStrip(tif, strip, p, bytes) != bytes)
      fail("Failed to read image data" + takeTiffErrorNote());
    p += bytes;
    remaining -= n;
  }
}

std::string claimed(tdir_t directory, std::uint32_t width, std::uint32_t height) {
  return "directory " + std::to_string(directory) + " announces " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels";
}

// Row by row into one row's buffer: a stream that stops early is found
// after the rows it holds.
void checkRows(TIFF* tif, tdir_t directory, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tif)));
  for (std::uint32_t y = 0; y < height; ++y)
    if (TIFFReadScanline(tif, row.data(), y, 0) != 1)
      fail(claimed(directory, width, height) + ", but its stored bytes decode to " + std::to_string(y) +
           " rows only" + takeTiffErrorNote());
}

// Piece by piece into one piece's buffer, for what libtiff decodes only
// whole: tiles, and the strips of codecs without a bound of their own.
void checkWholePieces(TIFF* tif, tdir_t directory, std::uint32_t width, std::uint32_t height) {
  const bool tiled = TIFFIsTiled(tif);
  const std::uint64_t pieceBytes = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const char* const kind = tiled ? " tiles" : " strips";
  if (pieceBytes == 0 || pieceBytes > kLargestPieceChecked)
    fail(claimed(directory, width, height) + " in" + kind + " of " + std::to_string(pieceBytes) +
         " bytes, and this reader decodes at most " + std::to_string(kLargestPieceChecked) +
         " bytes at a time to learn whether they hold what they claim; save it in smaller" + kind +
         ", or with Deflate, LZW, LZMA or ZSTD");
  std::uint32_t rowsPerStrip = height;
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, std::max<std::uint32_t>(height, 1));
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceBytes));
  for (std::uint32_t k = 0; k < pieces; ++k) {
    // The last strip holds the rows that are left.
    const std::uint64_t rows = std::min<std::uint64_t>(rowsPerStrip, height - std::uint64_t(k) * rowsPerStrip);
    const tmsize_t expected = tmsize_t(tiled ? pieceBytes : TIFFVStripSize64(tif, std::uint32_t(rows)));
    const tmsize_t size = tiled ? TIFFReadEncodedTile(tif, k, piece.data(), expected)
                                : TIFFReadEncodedStrip(tif, k, piece.data(), expected);
    if (size != expected)
      fail(claimed(directory, width, height) + ", but its stored bytes decode to " + std::to_string(k) + kind +
           " of " + std::to_string(pieces) + " only" + takeTiffErrorNote());
  }
}

}  // namespace

void readImage(TIFF* tif, MemoryImage& image, const std::vector<tdir_t>& directories) {
  const std::uint64_t voxelBytes = image.getBytesPerVoxel();
  for (std::size_t k = 0; k < directories.size(); ++k) {
    auto* slice = static_cast<std::uint8_t*>(image.getRawDataPtr(k, 0));
    setDirectory(tif, directories[k]);
    if (TIFFIsTiled(tif))
      readTiles(tif, slice, image.sizeX, image.sizeY, voxelBytes);
    else
      readStrips(tif, slice, image.sizeX, image.sizeY, voxelBytes);
  }
}

std::uint64_t decodedPieceBytes(TIFF* tif) { return TIFFIsTiled(tif) ? TIFFTileSize64(tif) : 0; }

void checkPiecesDecode(TIFF* tif, const std::vector<tdir_t>& directories, ImageDataType type) {
  const std::uint64_t fileSize = tiffFileSize(tif);
  for (const tdir_t directory : directories) {
    setDirectory(tif, directory);
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    if (claimedBytes(tif, width, height, type) <=
        kFewTimes * storedBytes(tif, fileSize, std::numeric_limits<std::uint64_t>::max()))
      continue;
    if (TIFFIsTiled(tif) || !tiffCodec(compression, type).ownBound)
      checkWholePieces(tif, directory, width, height);
    else
      checkRows(tif, directory, width, height);
  }
}

}  // namespace kvr::image
