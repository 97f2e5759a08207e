// A JPEG stored in CMYK, as print-ready artwork often is, of one ink mix. With the Adobe marker
// (libjpeg's default for CMYK) the samples are written inverted, as Adobe's writers store them.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// clang-format off
#include <cstdio>  // before jpeglib.h, which names FILE
#include <jpeglib.h>
// clang-format on

namespace sorvel::test_support {

struct Ink {
  unsigned char c = 0, m = 0, y = 0, k = 0;  // 255 is full ink
};

inline std::string ink_jpeg(unsigned width, unsigned height, Ink ink, bool adobe_marker = true) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  info.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  const unsigned char stored[4] = {ink.c, ink.m, ink.y, ink.k};
  std::vector<unsigned char> row(std::size_t{width} * 4);
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i] = adobe_marker ? static_cast<unsigned char>(255 - stored[i % 4]) : stored[i % 4];
  while (info.next_scanline < height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

}  // namespace sorvel::test_support
