// An opener picture is made again when its file changes under the same name, within one
// composition as well as between compositions: what is kept is only ever what decoding the file
// afresh would give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

void write_picture(const fs::path& file, std::uint32_t width, std::uint32_t height) {
  domain::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)};
  std::ofstream(file, std::ios::binary | std::ios::trunc) << *domain::encode_png(picture);
}

TEST(OpenerPictureReuse, AChangedFileUnderTheSameNameIsDecodedAfresh) {
  const fs::path project = fs::path(::testing::TempDir()) / "opener-picture-reuse";
  fs::remove_all(project);
  fs::create_directories(project / "assets");
  const fs::path file = project / "assets" / "header.png";
  model::ImageAsset asset;
  asset.id = "header";
  asset.filename = "header.png";
  model::Book book;
  PictureSource pictures(project, {asset});
  model::StyleProfile style;
  style.typography.base_font_size_pt = 11;
  Composition composition(book, style, pictures);
  composition.context = std::make_unique<PdfWriterContext>();
  composition.context->style = &composition.style;
  composition.context->page_width_mm = 152.4f;
  composition.context->margin_inner_mm = composition.context->margin_outer_mm = 20;
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.header_image_asset_id = "header";

  // 300 px is 25.4 mm at 300 dpi; the picture is never enlarged, and 4 mm of gap follows it.
  const struct {
    const char* state;
    std::uint32_t width, height;  // 0: no file
    float drawn_mm;
  } states[] = {
      {"first picture", 300, 150, 12.7f + 4},
      {"taller picture, same name", 300, 300, 25.4f + 4},
      {"file removed", 0, 0, 0},
      {"first picture again", 300, 150, 12.7f + 4},
  };
  for (const auto& s : states) {
    if (s.width) write_picture(file, s.width, s.height); else fs::remove(file);
    EXPECT_NEAR(chapter_header_image_height(*composition.context, {asset}, project, chapter), s.drawn_mm,
                0.01f)
        << s.state;
  }
  fs::remove_all(project);
}


// The asset's picture as its file decodes, found by its exact id; nothing for an id the book does
// not name, a missing file or bytes that are no picture.
TEST(OpenerPictureReuse, ACoverAssetIsItsFileDecodedOrNothing) {
  const fs::path project = fs::path(::testing::TempDir()) / "cover-asset";
  fs::remove_all(project);
  fs::create_directories(project / "assets");
  write_picture(project / "assets" / "seal.png", 30, 20);
  std::ofstream(project / "assets" / "notes.png", std::ios::binary) << "not a picture";
  const auto asset = [](std::string id, std::string file) {
    model::ImageAsset a;
    a.id = std::move(id);
    a.filename = std::move(file);
    return a;
  };
  model::Book book;
  book.assets = {asset("seal", "seal.png"), asset("gone", "gone.png"), asset("notes", "notes.png")};
  const struct {
    const char* id;
    bool found;
  } cases[] = {{"seal", true}, {"Seal", false}, {"gone", false}, {"notes", false}, {"nobody", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto loaded = load_cover_asset(book, project, c.id);
    ASSERT_EQ(loaded.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(std::pair(loaded->width, loaded->height), std::pair(30u, 20u));
    }
  }
  fs::remove_all(project);
}


// A picture is laid on the paper by its alpha, each channel rounded half away from zero: a clear
// pixel shows the paper (cream or white), an opaque one its own colour, a half-clear one the mix.
TEST(OpenerPictureReuse, APictureIsFlattenedOntoThePapersColour) {
  const pdfwriter::RgbaImage picture{3, 1, {0, 0, 0, 0, 10, 20, 30, 255, 0, 101, 255, 128}};
  const PaperColour cream{245, 239, 227};
  // a = 128 / 255 on cream: 122.02 → 122, 169.73 → 170, 241.05 → 241; on white: 127, 177.7 → 178, 255.
  EXPECT_EQ(flatten_image_onto_color(picture, cream).rgb,
            (std::vector<std::uint8_t>{245, 239, 227, 10, 20, 30, 122, 170, 241}));
  EXPECT_EQ(flatten_image_onto_color(picture, kWhitePaper).rgb,
            (std::vector<std::uint8_t>{255, 255, 255, 10, 20, 30, 127, 178, 255}));
}

}  // namespace
}  // namespace sorvel::print
