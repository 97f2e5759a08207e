// Ornaments judged on the exported PDF: by pdftoppm, a built-in ornament's transparent parts are
// laid on the page's own colour, so no white box stands round it on a cream page; by pdfimages,
// which picture a scene break falls back to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::paragraph;

TEST(OpenerPictures, AnOrnamentOnAColouredPageShowsThePageColourAroundIt) {
  model::SceneBreak scene_break;
  scene_break.id = "break";
  test_support::PrintedBlocks printed(
      "ornament-on-cream",
      {paragraph("opening", "Opening words take the drop capital."), paragraph("before", "Quillmark before."),
       scene_break, paragraph("after", "Quillmark after.")},
      [](model::Book& book) {
        auto& style = book.style_profiles.front();
        style.scene_break_ornament_id = "fleuron";
        style.scene_break_ornament_scale = 2.0f;
        model::PageDecoration decoration;
        decoration.background_scope = "book";
        decoration.background_color = "#F3E9D2";
        style.page_decoration = decoration;
      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quillmark before");
  ASSERT_GT(page, 0);
  const auto rendered = test_support::rendered_page(printed.pdf.string(), page, 72);
  ASSERT_GT(rendered.width, 4u);
  // Text and ink blend with the cream; only paper left white by the picture is pure white (the
  // rendering's outermost pixels, cut through by the page edge, are left out).
  std::size_t white = 0;
  for (std::size_t y = 2; y + 2 < rendered.height; ++y)
    for (std::size_t x = 2; x + 2 < rendered.width; ++x) {
      const unsigned char* p = rendered.at(x, y);
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  EXPECT_EQ(white, 0u);
}

// The pictures pdfimages lists on the page, as width x height.
std::vector<std::string> page_images(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  std::istringstream lines(test_support::run("pdfimages -list -f " + p + " -l " + p + " '" + pdf + "'"));
  std::vector<std::string> out;
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page_no, num, type, width, height;
    if (fields >> page_no >> num >> type >> width >> height && type == "image") out.push_back(width + "x" + height);
  }
  return out;
}

// A scene break whose own picture names a missing file takes the profile's picture; with none
// set, the built-in ornament; a profile picture that is set but missing is final, and the break
// keeps its mark.
TEST(OpenerPictures, ASceneBreaksMissingPictureFallsBackToTheProfilesThenTheBuiltInOrnament) {
  const struct {
    const char* tag;
    const char* profile_asset;  // null: none set
    bool seal, built_in;        // what the page shows
  } cases[] = {
      {"break-profile-picture", "seal", true, false},
      {"break-built-in", nullptr, false, true},
      {"break-profile-missing", "gone", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    model::SceneBreak scene_break;
    scene_break.id = "break";
    scene_break.ornament_asset_id = "gone";
    test_support::PrintedBlocks printed(
        c.tag,
        {paragraph("opening", "Opening words take the drop capital."), paragraph("before", "Quillmark before."),
         scene_break, paragraph("after", "Quillmark after.")},
        [&](model::Book& book) {
          // The exporter's project folder, made before the book is adjusted.
          const auto assets = std::filesystem::temp_directory_path() /
                              ("sorvel-" + std::string(c.tag) + "-" + std::to_string(::getpid())) / "book" / "assets";
          domain::RgbaPicture seal{30, 20, std::vector<std::uint8_t>(30 * 20 * 4, 90)};
          std::ofstream(assets / "seal.png", std::ios::binary) << *domain::encode_png(seal);
          for (const char* id : {"seal", "gone"}) {
            model::ImageAsset asset;
            asset.id = id;
            asset.filename = std::string(id) + ".png";
            book.assets.push_back(asset);
          }
          auto& style = book.style_profiles.front();
          if (c.profile_asset) style.scene_break_ornament_asset_id = c.profile_asset;
          style.scene_break_ornament_id = "fleuron";
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillmark before");
    ASSERT_GT(page, 0);
    const auto images = page_images(printed.pdf.string(), page);
    const bool seal = std::find(images.begin(), images.end(), "30x20") != images.end();
    EXPECT_EQ(seal, c.seal);
    EXPECT_EQ(images.size() - (seal ? 1 : 0), c.built_in ? 1u : 0u) << images.size() << " pictures";
  }
}

}  // namespace
}  // namespace sorvel::print
