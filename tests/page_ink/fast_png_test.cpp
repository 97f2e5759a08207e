// The page pictures' PNG writer, judged by libpng's own reader and by the row filters zlib unpacks.
#include "src/export/print/preview/fast_png.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <set>

namespace sorvel::print {
namespace {

// Rows whose pixels climb by a slope of their own: the left neighbour predicts them, the row above
// does not.
std::vector<std::uint8_t> sloped_rows(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint32_t c = 0; c < 4; ++c)
        rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
            static_cast<std::uint8_t>(c == 3 ? 255 : x * (y * 7 + c + 3));
  return rgba;
}

// The filter byte opening each row of a PNG without interlacing, from its IDAT chunks.
std::vector<int> row_filters(const std::string& png, std::uint32_t width, std::uint32_t height) {
  std::string idat;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
    const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, length);
    at += 12 + length;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 4 + 1;
  std::vector<unsigned char> raw(stride * height);
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
  EXPECT_EQ(size, raw.size());
  std::vector<int> filters;
  for (std::uint32_t y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
  return filters;
}

TEST(FastPng, PixelsReadBackAndRowsChooseTheirFilters) {
  constexpr std::uint32_t width = 64, height = 24;
  const auto rgba = sloped_rows(width, height);
  const auto png = encode_fast_png(rgba, width, height);
  ASSERT_TRUE(png) << png.error();

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png->data(), png->size()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(read, rgba);

  // Not one filter for every row: the sloped rows take one that looks to the left (Sub or Paeth),
  // as the row above predicts them badly.
  const auto filters = row_filters(*png, width, height);
  const std::set<int> used(filters.begin(), filters.end());
  EXPECT_TRUE(used.count(1) || used.count(4)) << "first filters: " << *used.begin() << " " << *used.rbegin();
}

TEST(FastPng, AFailureAnswersTheEncodersOwnText) {
  const std::vector<std::uint8_t> none;
  for (auto [width, height] : {std::pair<std::uint32_t, std::uint32_t>{0, 4}, {4, 0}}) {
    const auto png = encode_fast_png(none, width, height);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error(), "Invalid IHDR data") << width << "x" << height;
  }
}

}  // namespace
}  // namespace sorvel::print
