#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/print/pictures/picture_decoding.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/ink_jpeg.hpp"
#include "tests/support/ink_tiff.hpp"
#include "tests/support/picture_bytes.hpp"

namespace sorvel::domain {
namespace {

RgbaPicture solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t a = 255) {
  RgbaPicture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
    p.pixels[i] = r;
    p.pixels[i + 3] = a;
  }
  return p;
}

std::string jpeg_of(std::uint32_t w, std::uint32_t h) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(w * 3, 200);
  while (info.next_scanline < h) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// A PNG signature and IHDR only: enough for the size test, nothing to decode.
std::string png_header(std::uint32_t w, std::uint32_t h) {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xFF);
  b += std::string("\x08\x06\0\0\0", 5);
  return b;
}

std::string code(const std::variant<ReencodedPicture, std::string>& result) {
  if (auto* text = std::get_if<std::string>(&result)) return *text;
  return "ok";
}

TEST(RasterPictures, EveryFormatReencodesAsPngWithItsDecodedSize) {
  auto png = encode_png(solid(3, 2, 9, 128));
  ASSERT_TRUE(png);
  std::uint8_t* webp_bytes = nullptr;
  auto rgba = solid(4, 4, 50).pixels;
  std::size_t webp_size = WebPEncodeLosslessRGBA(rgba.data(), 4, 4, 16, &webp_bytes);
  std::string webp(reinterpret_cast<char*>(webp_bytes), webp_size);
  WebPFree(webp_bytes);
  // A 2 × 1 GIF89a, colours red and green.
  const std::string gif(
      "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\xff\x00,"
      "\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
      35);
  struct Case {
    std::string name, bytes;
    std::uint64_t decoded;
  };
  for (const Case& c : {Case{"png", *png, 24}, Case{"jpeg", jpeg_of(5, 3), 60}, Case{"webp", webp, 64},
                        Case{"gif", gif, 8}}) {
    auto made = reencode_raster_as_png(c.bytes);
    ASSERT_EQ(code(made), "ok") << c.name;
    const auto& picture = std::get<ReencodedPicture>(made);
    EXPECT_EQ(picture.decoded_bytes, c.decoded) << c.name;
    EXPECT_EQ(detect_raster_format(picture.png), RasterFormat::png) << c.name;
  }
  auto gif_pixels = decode_raster_rgba(gif);
  ASSERT_TRUE(gif_pixels);
  EXPECT_EQ(gif_pixels->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
}

// The encoder guesses the PNG's size: a picture that compresses well and one of noise, which
// compresses worse than the guess, both read back as written.
TEST(RasterPictures, PngOfAnyCompressibilityReadsBackWhole) {
  RgbaPicture noise{97, 61, std::vector<std::uint8_t>(97 * 61 * 4)};
  std::uint32_t state = 12345;
  for (auto& byte : noise.pixels)
    byte = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  for (const RgbaPicture& picture : {solid(300, 200, 40), noise}) {
    auto png = encode_png(picture);
    ASSERT_TRUE(png);
    auto back = decode_raster_rgba(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, picture.width);
    EXPECT_EQ(back->pixels, picture.pixels);
  }
  EXPECT_GT(encode_png(noise)->size(), noise.pixels.size() / 2);  // the retried case was met
}

// A 16-bit picture with no gamma chunk is sRGB: a mid grey stays mid grey.
TEST(RasterPictures, ASixteenBitPngKeepsItsGreys) {
  auto picture = decode_raster_rgba(test_support::sixteen_bit_grey_png(32768));
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->pixels.size(), 4u);
  EXPECT_NEAR(picture->pixels[0], 128, 1);
}

TEST(RasterPictures, SizeLimitsAndUnreadableBytes) {
  const std::string gif_0x5("GIF89a\x00\x00\x05\x00\x00\x00\x00", 13);
  struct Case {
    std::string bytes, code;
  };
  for (const Case& c :
       {Case{png_header(9000, 10), "imageTooLarge"}, Case{gif_0x5, "imageTooLarge"},
        Case{png_header(6000, 6000), "imageTooLarge"},
        // Within the size limits: only the missing pixel data stops it.
        Case{png_header(8192, 3906), "imageUnsupported"}, Case{"plain text", "imageUnsupported"},
        Case{encode_png(solid(4, 4, 1))->substr(0, 40), "imageUnsupported"},
        Case{std::string(32'000'001, 'x'), "imageTooLarge"}})
    EXPECT_EQ(code(reencode_raster_as_png(c.bytes)), c.code);
}

// A 4 × 2 CMYK TIFF in separate planes, red ink on the left half and half black on the right,
// written by libtiff itself (ImageMagick writes its inks side by side).
std::string ink_planes_tiff(const std::filesystem::path& path) {
  TIFF* file = TIFFOpen(path.c_str(), "w");
  if (!file) return "";
  TIFFSetField(file, TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(file, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, 2);
  const std::array<std::array<std::uint16_t, 4>, 2> halves{{{0, 65535, 65535, 0}, {0, 0, 0, 32896}}};
  for (std::uint16_t plane = 0; plane < 4; ++plane)
    for (std::uint32_t y = 0; y < 2; ++y) {
      std::array<std::uint16_t, 4> row{};
      for (int x = 0; x < 4; ++x) row[x] = halves[x / 2][plane];
      TIFFWriteScanline(file, row.data(), y, plane);
    }
  TIFFClose(file);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Press artwork in CMYK prints in the colour its inks make, as a CMYK JPEG does: 16 bits a sample
// (ImageMagick's default for such work, which libtiff's RGBA reader refuses) or 8, inks side by side
// or in planes of their own.
TEST(RasterPictures, ACmykTiffIsReadAsTheColourItsInkMakes) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("sorvel-ink-tiff-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto made = [&](const std::string& name, const std::string& depth) {
    const auto path = folder / name;
    test_support::run(
        "convert -size 2x2 'xc:cmyk(0,255,255,0)' -size 2x2 'xc:cmyk(0,0,0,128)' +append -depth " + depth +
        " '" + path.string() + "'");
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<std::pair<std::string, std::string>> cases{
      {"16-bit inks side by side", made("wide.tif", "16")},
      {"8-bit inks side by side", made("narrow.tif", "8")},
      {"16-bit ink planes", ink_planes_tiff(folder / "planes.tif")}};
  for (const auto& [name, tiff] : cases) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(tiff.empty());
    auto picture = print::decode_picture(tiff);
    ASSERT_TRUE(picture) << picture.error();
    ASSERT_EQ(picture->width, 4u);
    for (const auto& [x, rgb] : {std::pair{0, std::array<int, 3>{255, 0, 0}}, {3, {127, 127, 127}}}) {
      const std::uint8_t* pixel = &picture->rgba[std::size_t(x) * 4 + 4 * 4];  // second row
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], rgb[c], 2) << "at " << x;
      EXPECT_EQ(pixel[3], 255);
    }
  }
  std::filesystem::remove_all(folder);
}

// The print's pixels of the CMYK TIFF at its four corners against what its inks and alpha make:
// red and grey above; below, the same half transparent and clear where it has alpha.
void expect_printed_inks(const std::string& name, const test_support::InkTiff& kind) {
  SCOPED_TRACE(name);
  const auto path =
      std::filesystem::temp_directory_path() / ("sorvel-ink-tiff-" + std::to_string(::getpid()) + ".tif");
  const std::string tiff = test_support::ink_tiff(path, kind);
  std::filesystem::remove(path);
  ASSERT_FALSE(tiff.empty());
  auto picture = print::decode_picture(tiff);
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_EQ(picture->width, test_support::kInkTiffWidth);
  ASSERT_EQ(picture->height, test_support::kInkTiffHeight);
  const std::uint32_t right = picture->width - 1, bottom = picture->height - 1;
  const int half = kind.alpha ? 128 : 255, clear = kind.alpha ? 0 : 255;
  struct Corner {
    std::uint32_t x, y;
    std::array<int, 4> rgba;
  };
  for (const Corner& c :
       {Corner{0, 0, {255, 0, 0, 255}}, Corner{right, 0, {127, 127, 127, 255}},
        Corner{0, bottom, {255, 0, 0, half}}, Corner{right, bottom, {127, 127, 127, clear}}}) {
    const std::uint8_t* pixel = &picture->rgba[(std::size_t{c.y} * picture->width + c.x) * 4];
    EXPECT_NEAR(pixel[3], c.rgba[3], 1) << "at " << c.x << ", " << c.y;
    if (c.rgba[3] == 0) continue;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], c.rgba[i], 2) << "at " << c.x << ", " << c.y;
  }
}

// Press artwork in tiles, as large scans are stored, once printed as a blank place.
TEST(RasterPictures, ATiledCmykTiffDoesNotPrintBlank) {
  expect_printed_inks("8-bit inks side by side", {8, false, true});
  expect_printed_inks("16-bit inks side by side", {16, false, true});
  expect_printed_inks("8-bit ink planes", {8, true, true});
  expect_printed_inks("16-bit ink planes", {16, true, true});
}

// A CMYK TIFF's alpha, either kind, in strips or tiles, once printed its clear parts as ink.
TEST(RasterPictures, TheClearPartsOfACmykTiffDoNotPrintAsInk) {
  expect_printed_inks("8-bit associated, side by side", {8, false, false, EXTRASAMPLE_ASSOCALPHA});
  expect_printed_inks("16-bit unassociated, planes", {16, true, false, EXTRASAMPLE_UNASSALPHA});
  expect_printed_inks("8-bit associated, tiled planes", {8, true, true, EXTRASAMPLE_ASSOCALPHA});
  expect_printed_inks("16-bit unassociated, tiled", {16, false, true, EXTRASAMPLE_UNASSALPHA});
}

// A drawing in print keeps to the World reader's rules and render budget, priced at the 300 dpi
// print draws it at: a noise of a thousand octaves once took as long to print as its number said.
TEST(RasterPictures, AnSvgTooCostlyToDrawIsRefusedForPrintBeforeItIsDrawn) {
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  const std::string noise =
      head +
      "width=\"300\" height=\"300\"><filter id=\"f\"><feTurbulence baseFrequency=\"0.05\" "
      "numOctaves=\"1000\"/></filter><rect width=\"300\" height=\"300\" filter=\"url(#f)\"/></svg>";
  EXPECT_EQ(print::read_picture_size(noise).error(), print::kSvgTooCostly);
  EXPECT_EQ(print::decode_picture(noise).error(), print::kSvgTooCostly);
  // Within the budget at the size it gives itself, past it at three times that size: drawn
  // smaller than print's resolution, never smaller than its own size, and never left blank.
  const std::string flood =
      head +
      "width=\"2000\" height=\"2000\" viewBox=\"0 0 2000 2000\"><filter id=\"f\"><feFlood "
      "flood-color=\"red\"/></filter><rect width=\"2000\" height=\"2000\" filter=\"url(#f)\"/></svg>";
  EXPECT_TRUE(exporting::world_reader::art::sanitize_svg_image(flood));
  const auto flooded = print::decode_picture(flood);
  ASSERT_TRUE(flooded) << flooded.error();
  EXPECT_GE(flooded->width, 2000u);
  EXPECT_LT(flooded->width, 6250u);
  // It still stands at its own size, at a lower resolution.
  const auto stands = print::read_placed_size(flood);
  ASSERT_TRUE(stands);
  EXPECT_EQ(stands->width, 6250u);
  const std::string plain = head + "width=\"96\" height=\"48\"><rect width=\"96\" height=\"48\"/></svg>";
  const auto drawn = print::decode_picture(plain);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(drawn->width, 300u);
  EXPECT_EQ(drawn->height, 150u);
}

// A drawing's own size in any of CSS's absolute units is read at CSS's 96 px to the inch, by print
// (at 300 dpi) and the World reader alike, where the renderer's default is 90.
TEST(RasterPictures, AnSvgSizedInAbsoluteUnitsIsReadAtNinetySixPixelsAnInch) {
  for (const char* inch : {"1in", "2.54cm", "25.4mm", "72pt", "6pc"}) {
    SCOPED_TRACE(inch);
    const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + inch +
                            "\" height=\"" + inch +
                            "\" viewBox=\"0 0 1 1\"><rect width=\"1\" height=\"1\"/></svg>";
    const auto printed = print::decode_picture(svg);
    ASSERT_TRUE(printed) << printed.error();
    EXPECT_EQ(printed->width, 300u);
    EXPECT_EQ(print::read_picture_size(svg)->width, 300u);
    const auto shown = exporting::world_reader::art::sanitize_svg_image(svg);
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(raster_pixel_size(*shown)->width, 96u);
  }
}

// Print-ready CMYK artwork is converted, by the cover's decoder and the book pictures' alike, in
// both stored forms: Adobe's inverted samples and plain ones.
TEST(RasterPictures, ACmykJpegIsReadAsTheColourItsInkMakes) {
  const test_support::Ink red{0, 255, 255, 0}, grey{0, 0, 0, 128};
  for (bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "Adobe marker" : "no marker");
    for (auto [ink, rgb] : {std::pair{red, std::array<int, 3>{255, 0, 0}}, {grey, {127, 127, 127}}}) {
      const std::string jpeg = test_support::ink_jpeg(16, 8, ink, adobe);
      auto cover = decode_raster_rgba(jpeg);
      auto body = print::decode_picture(jpeg);
      ASSERT_TRUE(cover);
      ASSERT_TRUE(body) << body.error();
      ASSERT_EQ(body->width, 16u);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(cover->pixels[c], rgb[c], 3);
        EXPECT_NEAR(body->rgba[c], rgb[c], 3);
      }
      EXPECT_EQ(cover->pixels[3], 255);
    }
  }
}

TEST(SvgPictures, OnlyRasterDataPicturesAndNoAddresses) {
  const std::string jpeg = jpeg_of(2, 2);
  SvgPictureBudget budget;
  auto png = resolve_svg_data_picture(budget, "image/jpeg", jpeg);
  ASSERT_TRUE(png);
  EXPECT_EQ(detect_raster_format(*png), RasterFormat::png);
  EXPECT_EQ(budget.decoded_bytes, 16u);
  EXPECT_FALSE(budget.refused);

  for (const char* mime : {"image/svg+xml", "IMAGE/JPEG"}) {
    SvgPictureBudget refused;
    EXPECT_FALSE(resolve_svg_data_picture(refused, mime, jpeg));
    EXPECT_TRUE(refused.refused) << mime;
  }
  SvgPictureBudget linked;
  resolve_svg_linked_picture(linked, "file:///etc/passwd");
  EXPECT_TRUE(linked.refused);
  EXPECT_FALSE(resolve_svg_data_picture(linked, "image/jpeg", jpeg));  // once refused, nothing more
}

// With no folder set, the lookup finds the ornaments the build drew: each decodes, is neither
// blank nor solid (it serves as a mask), and takes the ink.
TEST(OrnamentFiles, TheBuiltInOrnamentsAreFoundAndServeAsMasks) {
  for (const char* id :
       {"fleuron", "asterism", "dinkus", "flourish", "diamond-rule", "rosette", "swelled-rule", "vine"}) {
    ASSERT_TRUE(ornament_file_path(id)) << id << " in " << ornament_folder();
    auto tinted = tinted_ornament_image(id, "#204060");
    ASSERT_TRUE(tinted) << id;
    std::size_t opaque = 0, clear = 0;
    for (std::size_t i = 0; i < tinted->pixels.size(); i += 4) {
      if (tinted->pixels[i + 3] == 255) ++opaque;
      if (tinted->pixels[i + 3] == 0) ++clear;
    }
    const std::size_t pixels = tinted->pixels.size() / 4;
    EXPECT_GT(opaque, pixels / 50) << id;
    EXPECT_GT(clear, pixels / 4) << id;
    EXPECT_EQ(tinted->pixels[2], 0x60) << id;
  }
}

}  // namespace
}  // namespace sorvel::domain
