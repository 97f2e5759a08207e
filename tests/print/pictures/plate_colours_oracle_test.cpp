// The colours of a map plate in print, judged on pages pdftoppm renders: the background colour
// as authors type it (with or without "#", three or six digits), and the colour a picture's
// transparent parts show.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;
using Rgb = std::array<int, 3>;

// A picture of one colour with one alpha.
std::string flat_rgba_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

class PlateColours : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-plate-colours-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The book with one plate of the picture at the start of its chapter.
  model::Book book_with_plate(const std::string& png, const std::optional<std::string>& background) {
    auto book = test_support::short_novel(1, 150);
    test_support::add_png_asset(book, root_ / "book", "plate", png);
    model::MapNode map;
    map.id = "map";
    map.asset_id = "plate";
    map.background_color = background;
    for (auto& section : book.sections)
      if (auto* chapter = std::get_if<model::Chapter>(&section)) chapter->nodes.insert(chapter->nodes.begin(), map);
    return book;
  }

  // The colour at (fx, fy), fractions of the plate's page from its top-left corner.
  Rgb colour_on_plate(const model::Book& book, double fx, double fy) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    if (!exported) return {};
    int plate = 0;
    for (const auto& page : exported->pages)
      if (page.section_id == "chapter-1" && !plate) plate = static_cast<int>(page.number) + 1;
    const fs::path pdf = root_ / "plate.pdf";
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    // Map blocks open their own page after the chapter's heading.
    const std::string p = std::to_string(plate);
    run("pdftoppm -r 30 -f " + p + " -l " + p + " -singlefile '" + pdf.string() + "' '" + (root_ / "plate").string() +
        "'");
    std::ifstream in(root_ / "plate.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, most = 0;
    in >> magic >> width >> height >> most;
    in.get();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    if (magic != "P6" || !in) return {};
    const auto x = static_cast<std::size_t>(fx * width), y = static_cast<std::size_t>(fy * height);
    const unsigned char* px = &pixels[(y * static_cast<std::size_t>(width) + x) * 3];
    return {px[0], px[1], px[2]};
  }

  fs::path root_;
};

void expect_near(const Rgb& got, const Rgb& wanted) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], wanted[c], 6) << "channel " << c;
}

TEST_F(PlateColours, TheBackgroundReadsAsAuthorsTypeIt) {
  // A narrow picture leaves the plate's sides to its background.
  const std::string narrow = test_support::banded_png(10, 300);
  struct Case {
    std::optional<std::string> typed;
    Rgb shown;
  };
  for (const Case& c : {Case{"#203040", {0x20, 0x30, 0x40}}, Case{"203040", {0x20, 0x30, 0x40}},
                        Case{"##203040", {0x20, 0x30, 0x40}}, Case{"#234", {0x22, 0x33, 0x44}},
                        Case{"#ggg", {255, 255, 255}}, Case{"#12345", {255, 255, 255}}}) {
    SCOPED_TRACE(*c.typed);
    expect_near(colour_on_plate(book_with_plate(narrow, c.typed), 0.3, 0.5), c.shown);
  }
}

TEST_F(PlateColours, TransparentPartsShowThePagesColour) {
  auto book = book_with_plate(flat_rgba_png(300, 300, {255, 255, 255, 0}), std::nullopt);
  auto& decoration = book.style_profiles.front().page_decoration.emplace();
  decoration.background_scope = "book";
  decoration.background_color = "#203040";
  expect_near(colour_on_plate(book, 0.5, 0.5), {0x20, 0x30, 0x40});
}

}  // namespace
}  // namespace sorvel::print
