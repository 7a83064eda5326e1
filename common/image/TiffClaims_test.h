#pragma once
// TIFF files that claim more than they hold, made with libtiff for the tests
// of the readers: pieces of noise under a header of any size and compression.

#include <tiffio.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kvr::test {

// Bytes of noise, the same for every call.
inline std::string noise(std::size_t bytes) {
  std::string text(bytes, '\0');
  std::uint32_t state = 2463534242u;
  for (char& c : text) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    c = static_cast<char>(state);
  }
  return text;
}

// How a claim's pixels are cut: one strip, strips of `piece` rows, or square
// tiles of `piece` pixels a side.
struct ClaimLayout {
  bool tiled = false;
  std::uint32_t piece = 0;  // 0 with strips: one strip of every row
};

// Tags of float32 pixels in the layout.
inline void setFloatPieces(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                           ClaimLayout layout = {}) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (layout.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.piece);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.piece);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.piece ? layout.piece : height);
  }
}

// A TIFF file whose pieces share `stored` bytes (at least one each) under a
// header of the given size and compression: what the codec would have to
// make of them. `mode` is libtiff's: "w" classic, "wb" big-endian, "w8" BigTIFF.
inline void writeClaim(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                       const std::string& stored, ClaimLayout layout = {}, const char* mode = "w") {
  const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), mode), TIFFClose);
  setFloatPieces(tif.get(), width, height, compression, layout);
  const std::uint32_t pieces = layout.tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
  const std::size_t share = std::max<std::size_t>(stored.size() / pieces, 1);
  for (std::uint32_t k = 0; k < pieces; ++k) {
    char* bytes = const_cast<char*>(stored.data()) + std::min(k * share, stored.size() - share);
    if (layout.tiled)
      TIFFWriteRawTile(tif.get(), k, bytes, static_cast<tmsize_t>(share));
    else
      TIFFWriteRawStrip(tif.get(), k, bytes, static_cast<tmsize_t>(share));
  }
}

// A classic little-endian TIFF of float32 pixels whose one directory claims
// `pieces` strips (one row each) or tiles (16 x 16 pixels), with arrays of
// offsets and byte counts that lie in the file: a sparse file of 8 bytes a
// piece of which a few kilobytes take room on the disk. Opening its directory
// reads both arrays whole.
inline void writePieceArrayClaim(const std::string& path, std::uint32_t pieces, bool tiled) {
  constexpr std::uint32_t kTile = 16, kArrays = 4096;
  const std::uint32_t side = tiled ? static_cast<std::uint32_t>(std::ceil(std::sqrt(double(pieces)))) : 0;
  const std::uint32_t width = tiled ? side * kTile : 1, height = tiled ? side * kTile : pieces;
  const std::uint32_t count = tiled ? side * side : pieces;
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  constexpr std::uint16_t kShort = 3, kLong = 4;
  std::vector<Entry> entries = {{256, kLong, 1, width}, {257, kLong, 1, height}, {258, kShort, 1, 32},
                                {259, kShort, 1, 1},     {262, kShort, 1, 1}};
  if (tiled) {
    entries.push_back({277, kShort, 1, 1});
    entries.push_back({322, kLong, 1, kTile});
    entries.push_back({323, kLong, 1, kTile});
    entries.push_back({324, kLong, count, kArrays});
    entries.push_back({325, kLong, count, kArrays + 4 * count});
  } else {
    entries.push_back({273, kLong, count, kArrays});
    entries.push_back({277, kShort, 1, 1});
    entries.push_back({278, kLong, 1, 1});
    entries.push_back({279, kLong, count, kArrays + 4 * count});
  }
  entries.push_back({339, kShort, 1, 3});
  std::string bytes("II*\0\x08\0\0\0", 8);
  const auto put = [&bytes](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(entries.size(), 2);
  for (const Entry& e : entries) put(e.tag, 2), put(e.type, 2), put(e.count, 4), put(e.value, 4);
  put(0, 4);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  // Zeros up to the arrays' end take no room on the disk.
  if (::truncate(path.c_str(), static_cast<off_t>(kArrays + std::uint64_t(8) * count)) != 0) std::remove(path.c_str());
}

}  // namespace kvr::test
