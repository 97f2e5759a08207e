#include <gtest/gtest.h>

#include "pdfwriter/objects/flate.hpp"
#include "pdfwriter/pdfwriter.hpp"

namespace sorvel::pdfwriter {
namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(PdfImages, PixelDataMustMatchItsSize) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
    std::string message;
  };
  const Case cases[] = {
      {0, 5, 0, "The picture has no pixels."},
      {2, 2, 11, "The picture's pixel data does not match its width and height."},
      {70000, 1, 210000, "The picture is larger than 65535 pixels on a side."},
  };
  for (const auto& c : cases) {
    auto rgb = image_xobject_from_image(RgbImage{c.width, c.height, std::vector<std::uint8_t>(c.bytes)});
    ASSERT_FALSE(rgb.ok());
    EXPECT_EQ(rgb.error().display_text(), c.message);
  }
  EXPECT_FALSE(image_xobject_with_alpha(RgbaImage{2, 2, std::vector<std::uint8_t>(12)}).ok());
}

TEST(PdfImages, OnlyTranslucentPicturesGetASoftMask) {
  auto opaque = image_xobject_with_alpha(RgbaImage{1, 2, {1, 2, 3, 255, 4, 5, 6, 255}});
  auto translucent = image_xobject_with_alpha(RgbaImage{1, 2, {1, 2, 3, 255, 4, 5, 6, 0}});
  ASSERT_TRUE(opaque.ok() && translucent.ok());
  EXPECT_FALSE(opaque->has_soft_mask());
  EXPECT_TRUE(translucent->has_soft_mask());
}

TEST(PdfImages, PlacementScalesTheNaturalSizeAtTheResolution) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  auto image = image_xobject_from_image(RgbImage{300, 150, std::vector<std::uint8_t>(300 * 150 * 3, 7)});
  ASSERT_TRUE(image.ok());
  ASSERT_TRUE(add_image_to_layer(*doc, {0, 0}, *image, {mm_to_pt(10), 20, 2, 0.5, 300}).ok());
  const auto& ops = layer_record(*doc, {0, 0})->operations;
  ASSERT_EQ(ops.size(), 4u);
  std::string cm;
  for (const auto& operand : ops[1].operands) {
    append_pdf_object(cm, operand);
    cm += ' ';
  }
  EXPECT_EQ(ops[0].op + ops[1].op + ops[2].op + ops[3].op, "qcmDoQ");
  EXPECT_EQ(cm, "144 0 0 18 28.34646 20 ");
  EXPECT_FALSE(add_image_to_layer(*doc, {0, 3}, *image, {}).ok());
  EXPECT_FALSE(add_image_to_layer(*doc, {0, 0}, *image, {0, 0, 1, 1, 0}).ok());
}

TEST(PdfImages, IdenticalPicturesAreWrittenOnce) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  std::vector<std::uint8_t> pixels(16 * 16 * 3, 200);
  auto first = image_xobject_from_image(RgbImage{16, 16, pixels});
  auto same = image_xobject_from_image(RgbImage{16, 16, pixels});
  pixels[5] = 1;
  auto other = image_xobject_from_image(RgbImage{16, 16, pixels});
  auto reshaped = image_xobject_from_image(RgbImage{8, 32, std::vector<std::uint8_t>(16 * 16 * 3, 200)});
  ASSERT_TRUE(first.ok() && same.ok() && other.ok() && reshaped.ok());
  auto page = add_pdf_page(*doc, 300, 400, "Layer 1");
  for (PdfLayerRef layer : {PdfLayerRef{0, 0}, page->layer}) {
    for (const PdfImage* image :
         {&first.value(), &same.value(), &other.value(), &reshaped.value(), &first.value()}) {
      ASSERT_TRUE(add_image_to_layer(*doc, layer, *image, {}).ok());
    }
  }
  auto bytes = save_pdf_document(*doc);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(occurrences(bytes.value(), "/Subtype/Image"), 3u);
}

// Large pictures are compressed on a thread of their own as soon as they are made: the saved
// file holds the same compressed data and mask a save would make, also when the picture's own
// handle is let go before its thread is done, and when more pictures come than threads are lent.
TEST(PdfImages, PicturesCompressedAheadSaveTheSameStreams) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  const std::uint32_t side = 640;  // 1.2 MB of pixels: compressed ahead
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    RgbaImage image{side, side, {}};
    image.rgba.resize(std::size_t{side} * side * 4);
    for (std::size_t p = 0; p < image.rgba.size(); ++p)
      image.rgba[p] = static_cast<std::uint8_t>((p * (i + 3)) % 251 | (p % 4 == 3 ? 0x80 : 0));
    std::string rgb, alpha;
    for (std::size_t p = 0; p < image.rgba.size(); p += 4) {
      rgb.append(reinterpret_cast<const char*>(&image.rgba[p]), 3);
      alpha += static_cast<char>(image.rgba[p + 3]);
    }
    expected.push_back(flate_compress(rgb));
    expected.push_back(flate_compress(alpha));
    auto made = image_xobject_with_alpha(image);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(add_image_to_layer(*doc, PdfLayerRef{0, 0}, made.value(), {}).ok());
  }
  auto bytes = save_pdf_document(*doc);
  ASSERT_TRUE(bytes.ok());
  for (const std::string& stream : expected)
    EXPECT_NE(bytes->find(">>\nstream\n" + stream + "\nendstream"), std::string::npos);
  // Let go at once: the thread keeps what it compresses.
  for (int i = 0; i < 8; ++i) {
    const std::vector<std::uint8_t> grey(std::size_t{side} * side * 3, 7);
    ASSERT_TRUE(image_xobject_from_image(RgbImage{side, side, grey}).ok());
  }
}

}  // namespace
}  // namespace sorvel::pdfwriter
