// What the TIFF reader makes of a compression, and what a directory's stored
// pieces hold: the bounds a header's claim is held to before the image is
// allocated.
#include "TiffDetail.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kvr::image {

namespace {

// Deflate: its longest match, 258 bytes, takes at least two bits (one for
// the length code, one for the distance code): 1032 bytes a byte.
constexpr std::uint64_t kDeflateRatio = 1032;

// Codecs whose output has no bound of their own: LERC stores a constant image
// as a header of a few dozen bytes at any size (and may deflate its blocks on
// top), old-style JPEG and the log-luminance codecs are hardly ever met. They
// are held to Deflate's bound, which images of measured data stay far below:
// beyond it, a header's size is taken for the claim it most likely is. Where
// the caller knows the size, the image is its own and the bound is not asked.
constexpr std::uint64_t kRatioOfCodecsWithoutBound = kDeflateRatio;

// LZMA: a repeat of the longest match (273 bytes) takes 14 binary decisions,
// each at least 0.022 bits with 11-bit probabilities moved by 1/32 (the most
// likely bit's probability stops at 2017/2048): at most about 7100 bytes a
// byte; a long run of zeros reaches 6830.
// ZSTD: an RLE block, 3 bytes of header and 1 of value, repeats its byte over
// the largest block, 128 KiB.
// PixarLog: Deflate of 16-bit samples, each decoded into at most 4 bytes
// (float): at most Deflate's ratio times half the voxel's bytes.
// JPEG: a Huffman-coded stream spends at least one bit on each 8 x 8 block of
// a component (its DC scan; a progressive scan's end-of-band run may cover the
// others): 64 samples a bit. Arithmetic coding could go further, and is
// refused as holding less than it claims; TIFF files hardly ever use it.
// libjpeg decodes a stream cut short as grey: the bound still asks the stored
// bytes to hold the whole image.

}  // namespace

TiffCodec tiffCodec(std::uint16_t compression, ImageDataType type) {
  switch (compression) {
    case COMPRESSION_NONE: return {1, true, {}};
    case COMPRESSION_PACKBITS: return {64, true, {}};  // two bytes repeat one byte 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return {kDeflateRatio, true, {}};
    case COMPRESSION_PIXARLOG:
      return {(kDeflateRatio * std::max<std::uint64_t>(getMemorySize(type), 1) + 1) / 2, true, {}};
    case COMPRESSION_LZW: return {3641, true, {}};  // at most 4096 bytes for a code of at least 9 bits
    case COMPRESSION_ZSTD: return {32768, true, {}};
    case COMPRESSION_LZMA: return {8192, true, {}};
    case COMPRESSION_JPEG:
      if (type == ImageDataType::UInt8 || type == ImageDataType::Int8) return {512, true, {}};
      return {0, true, "JPEG, which holds 8-bit samples only"};
    case COMPRESSION_WEBP: return {0, true, "WebP, which holds colour images only"};
    default:
      if (!TIFFIsCODECConfigured(compression))
        return {0, true, "scheme " + std::to_string(compression) + ", which this reader cannot decode"};
      return {kRatioOfCodecsWithoutBound, false, {}};
  }
}

std::uint64_t tiffFileSize(TIFF* tif) { return TIFFGetSizeProc(tif)(TIFFClientdata(tif)); }

// The bytes its stored pieces hold in the file, counted up to `enough`.
std::uint64_t storedBytes(TIFF* tif, std::uint64_t fileSize, std::uint64_t enough) {
  const std::uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t stored = 0;
  for (std::uint32_t k = 0; k < pieces && stored < enough; ++k) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, k);
    if (offset < fileSize) stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tif, k), fileSize - offset);
  }
  return stored;
}

std::uint64_t claimedBytes(TIFF* tif, std::uint32_t width, std::uint32_t height, ImageDataType type) {
  const std::uint64_t pixels = std::uint64_t{width} * height * getMemorySize(type);
  if (!TIFFIsTiled(tif)) return pixels;
  // Tiles whose size overflows (libtiff says 0) claim more than any file holds.
  const std::uint64_t tile = TIFFTileSize64(tif);
  if (tile == 0) return std::numeric_limits<std::uint64_t>::max();
  return std::max(pixels, std::uint64_t(TIFFNumberOfTiles(tif)) * tile);
}

}  // namespace kvr::image

std::vector<TiffCodecBound> tiffCodecBounds(ImageDataType type) {
  std::vector<TiffCodecBound> bounds;
  TIFFCodec* const configured = TIFFGetConfiguredCODECs();
  for (const TIFFCodec* c = configured; c && c->name; ++c) {
    const kvr::image::TiffCodec codec = kvr::image::tiffCodec(c->scheme, type);
    if (codec.largestRatio > 0) bounds.push_back({c->scheme, c->name, codec.largestRatio, codec.ownBound});
  }
  _TIFFfree(configured);
  return bounds;
}
