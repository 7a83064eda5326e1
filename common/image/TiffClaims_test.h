#pragma once
// TIFF files that claim more than they hold, made with libtiff for the tests
// of the readers: pieces of noise under a header of any size and compression.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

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
// make of them.
inline void writeClaim(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                       const std::string& stored, ClaimLayout layout = {}) {
  const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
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

}  // namespace kvr::test
