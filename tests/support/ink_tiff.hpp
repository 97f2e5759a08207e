// A CMYK TIFF of 20 × 18 pixels written by libtiff itself: red ink on the left half and half
// black on the right. With alpha, the lower half is half transparent on the left and clear on the
// right; associated alpha stores its inks multiplied by it, as the format says.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sorvel::test_support {

struct InkTiff {
  int bits = 8;             // 8 or 16 a sample
  bool planes = false;      // each sample in a plane of its own
  bool tiled = false;       // 16 × 16 tiles, those on the right and bottom edges partly outside
  std::uint16_t alpha = 0;  // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA; 0 for none
};

inline constexpr std::uint32_t kInkTiffWidth = 20, kInkTiffHeight = 18;

// The sample of the pixel, 0 to 255: the four inks, then the alpha.
inline unsigned ink_tiff_sample(const InkTiff& kind, std::uint32_t x, std::uint32_t y, int sample) {
  const bool left = x < kInkTiffWidth / 2;
  const unsigned alpha = y < kInkTiffHeight / 2 ? 255 : left ? 128 : 0;
  if (sample == 4) return alpha;
  const unsigned ink = left ? (sample == 1 || sample == 2 ? 255 : 0) : (sample == 3 ? 128 : 0);
  return kind.alpha == EXTRASAMPLE_ASSOCALPHA ? (ink * alpha + 127) / 255 : ink;
}

// The file's bytes; empty when libtiff could not write it.
inline std::string ink_tiff(const std::filesystem::path& path, const InkTiff& kind) {
  TIFF* file = TIFFOpen(path.c_str(), "w");
  if (!file) return "";
  const int samples = kind.alpha ? 5 : 4;
  TIFFSetField(file, TIFFTAG_IMAGEWIDTH, kInkTiffWidth);
  TIFFSetField(file, TIFFTAG_IMAGELENGTH, kInkTiffHeight);
  TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, kind.bits);
  TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(file, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(file, TIFFTAG_PLANARCONFIG, kind.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  if (kind.alpha) TIFFSetField(file, TIFFTAG_EXTRASAMPLES, 1, &kind.alpha);
  const std::uint32_t across = kind.tiled ? 16 : kInkTiffWidth, down = kind.tiled ? 16 : 1;
  if (kind.tiled) {
    TIFFSetField(file, TIFFTAG_TILEWIDTH, across);
    TIFFSetField(file, TIFFTAG_TILELENGTH, down);
  } else {
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, 4);
  }
  const int in_a_plane = kind.planes ? 1 : samples;
  // One tile or one row, of one plane or of all the samples side by side.
  const auto piece = [&](std::uint32_t left, std::uint32_t top, int plane) {
    std::vector<std::uint8_t> bytes(std::size_t{across} * down * in_a_plane * (kind.bits / 8));
    std::size_t at = 0;
    for (std::uint32_t y = top; y < top + down; ++y)
      for (std::uint32_t x = left; x < left + across; ++x)
        for (int s = 0; s < in_a_plane; ++s) {
          const bool inside = x < kInkTiffWidth && y < kInkTiffHeight;
          const unsigned value = inside ? ink_tiff_sample(kind, x, y, kind.planes ? plane : s) : 0;
          if (kind.bits == 8) {
            bytes[at++] = static_cast<std::uint8_t>(value);
          } else {
            const auto wide = static_cast<std::uint16_t>(value * 257);
            std::memcpy(&bytes[at], &wide, 2);  // libtiff takes samples in the machine's order
            at += 2;
          }
        }
    return bytes;
  };
  bool written = true;
  for (int plane = 0; plane < (kind.planes ? samples : 1); ++plane)
    for (std::uint32_t top = 0; top < kInkTiffHeight; top += down)
      for (std::uint32_t left = 0; left < kInkTiffWidth; left += across) {
        auto bytes = piece(left, top, plane);
        const auto plane_number = static_cast<std::uint16_t>(plane);
        written = written && (kind.tiled ? TIFFWriteTile(file, bytes.data(), left, top, 0, plane_number) > 0
                                         : TIFFWriteScanline(file, bytes.data(), top, plane_number) > 0);
      }
  TIFFClose(file);
  if (!written) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sorvel::test_support
