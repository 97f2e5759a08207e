// The cover an EPUB carries: print-sized PNG and JPEG covers scaled down to 2048 pixels on the
// longer side, in their own format; everything else, and anything that would not get smaller,
// passes through unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "src/archive/zip_reader.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/epub/cover_reduction.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/shrink/epub_images.hpp"

namespace sorvel::exporting {
namespace {
namespace fs = std::filesystem;
using domain::PixelSize;
using domain::RasterFormat;

// A picture with soft gradients and some grain, like a photographed cover; grey when asked.
domain::RgbaPicture cover_picture(std::uint32_t width, std::uint32_t height, bool grey = false,
                                  int grain = 8) {
  domain::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::mt19937 random(7);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.pixels[(std::size_t{y} * width + x) * 4];
      const int noise = grain ? static_cast<int>(random() % grain) : 0;
      p[0] = static_cast<std::uint8_t>((x * 255 / width + noise) & 0xff);
      p[1] = grey ? p[0] : static_cast<std::uint8_t>((y * 255 / height + noise) & 0xff);
      p[2] = grey ? p[0] : static_cast<std::uint8_t>(((x + y) / 16 + noise) & 0xff);
      p[3] = 255;
    }
  return picture;
}

std::string jpeg_of(const domain::RgbaPicture& picture, int quality) {
  return *shrink::encode_jpeg(picture, quality);
}

// The PNG's colour type from its header: 0 grey, 2 RGB, 6 RGBA.
int png_colour_type(const std::string& png) { return static_cast<unsigned char>(png.at(25)); }

TEST(CoverReduction, ScalesLargeCoversInTheirOwnFormat) {
  const std::string jpeg = jpeg_of(cover_picture(3000, 4500), 95);
  const std::string reduced_jpeg = shrink_cover_image(jpeg);
  EXPECT_EQ(domain::detect_raster_format(reduced_jpeg), RasterFormat::jpeg);
  EXPECT_EQ(domain::raster_pixel_size(reduced_jpeg), (PixelSize{1365, 2048}));
  EXPECT_LT(reduced_jpeg.size(), jpeg.size());

  // A grey PNG stays a grey PNG.
  const std::string png = *domain::encode_png(cover_picture(2048, 3000, true, 0), domain::PngChannels::grey);
  ASSERT_EQ(png_colour_type(png), 0);
  const std::string reduced_png = shrink_cover_image(png);
  EXPECT_EQ(domain::detect_raster_format(reduced_png), RasterFormat::png);
  EXPECT_EQ(domain::raster_pixel_size(reduced_png), (PixelSize{1398, 2048}));
  EXPECT_EQ(png_colour_type(reduced_png), png_colour_type(png));

  // Through the cache of a many-store export: reduced once, the same bytes every time.
  domain::ReworkedPictures cache;
  for (int store = 0; store < 3; ++store) {
    EXPECT_TRUE(shrink_cover_image(jpeg, &cache) == reduced_jpeg) << store;
    EXPECT_TRUE(shrink_cover_image(png, &cache) == reduced_png) << store;
  }
  EXPECT_EQ(cache.made(), 2u);
}

TEST(CoverReduction, KeepsWhatNeedNotOrCannotShrink) {
  const std::string square = *domain::encode_png(cover_picture(2048, 2048));
  // Poor quality and heavy grain: at quality 85 the scaled copy would be larger.
  const std::string crushed = jpeg_of(cover_picture(2100, 2100, false, 256), 5);
  std::string gif = "GIF89a";
  gif += std::string("\xb8\x0b\xb8\x0b\x00\x00\x00", 7);  // 3000 × 3000, no colour table
  gif += ";";
  std::string webp = "RIFF\x20\x00\x00\x00WEBPVP8X";
  webp.resize(64, '\0');
  const std::pair<const char*, std::string> cases[] = {
      {"2048 square PNG", square},     {"crushed JPEG", crushed}, {"GIF", gif},
      {"WebP", webp},                  {"damaged PNG", square.substr(0, 200)},
      {"not a picture", "plain words"}};
  for (const auto& [what, bytes] : cases) EXPECT_TRUE(shrink_cover_image(bytes) == bytes) << what;
}

// The package carries the reduced cover under its own name, whatever the name says of the format.
TEST(CoverReduction, ThePackagedCoverIsReduced) {
  const fs::path project = fs::temp_directory_path() / ("sorvel-cover-" + std::to_string(::getpid()));
  fs::create_directories(project / "assets");
  const std::string jpeg = jpeg_of(cover_picture(3000, 4500), 95);
  std::ofstream(project / "assets/cover.png", std::ios::binary) << jpeg;

  model::Book book;
  book.metadata.title = "Covers";
  book.metadata.language = "en";
  model::StyleProfile style;
  style.id = "s";
  book.style_profiles = {style};
  book.active_style_profile_id = "s";
  model::ImageAsset cover;
  cover.id = "img-cover";
  cover.filename = "cover.png";
  book.assets = {cover};
  book.metadata.cover_image_asset_id = "img-cover";
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "One";
  book.sections = {chapter};

  EpubPackageRequest request;
  request.book = &book;
  request.project = project;
  auto bytes = build_epub_package(request);
  fs::remove_all(project);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  auto packed = zip->read("OEBPS/images/cover.png");
  ASSERT_TRUE(packed);
  EXPECT_EQ(domain::detect_raster_format(*packed), RasterFormat::jpeg);
  EXPECT_EQ(domain::raster_pixel_size(*packed), (PixelSize{1365, 2048}));
}

}  // namespace
}  // namespace sorvel::exporting
