/*
 * Makes the pictures of an EPUB export from a small project on disk: tinted ornaments, chapter
 * openers and social post pictures. The fixture writes the shared files once and sets the ornament
 * folder before any test runs; the tests then build their books in memory and hand them to a
 * builder. Assets are looked up by id, and the file named there is read from the project's assets
 * folder. File names carry the inputs of a picture, such as ornament and ink, so equal inputs
 * share one file. The opener and social post builders can also take a ReworkedPictures cache,
 * which keeps finished pictures from one store to the next.
 */
#include "src/export/epub/pictures/epub_pictures.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;

// Four bytes a pixel: red, green, blue, alpha. The width is made a size_t first so that the
// product is not worked out in 32 bits.
RgbaPicture filled(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  RgbaPicture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::size_t i = 0; i < p.pixels.size(); i += 4)
    std::copy(rgba.begin(), rgba.end(), p.pixels.begin() + i);
  return p;
}

// A project folder with pictures in its assets, and the ornament folder beside it.
class EpubPictures : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The folders must exist before the writes, as
  // opening a file stream creates no folder.
  static void SetUpTestSuite() {
    root() = fs::temp_directory_path() / ("sorvel-epub-pictures-" + std::to_string(::getpid()));
    fs::create_directories(root() / "project" / "assets");
    fs::create_directories(root() / "ornaments");
    set_ornament_folder(root() / "ornaments");
    write(root() / "ornaments" / "leaf.png", *encode_png(filled(2, 2, {9, 9, 9, 255})));
    write(root() / "ornaments" / "star.png", *encode_png(filled(2, 2, {9, 9, 9, 255})));
    write(asset_path("hero.png"), *encode_png(filled(40, 40, {200, 0, 0, 255})));
    write(asset_path("art.png"), *encode_png(filled(10, 4, {0, 0, 200, 255})));
  }
  static void TearDownTestSuite() { fs::remove_all(root()); }
  // A static inside a function is made on first use and needs no definition outside the class; the
  // reference lets SetUpTestSuite assign it.
  static fs::path& root() {
    static fs::path path;
    return path;
  }
  static fs::path project() { return root() / "project"; }
  static fs::path asset_path(const std::string& name) { return project() / "assets" / name; }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static model::Chapter chapter(std::string id) {
    model::Chapter c;
    c.id = std::move(id);
    return c;
  }
  // The first id looks like a file name, but the file is hero.png: a lookup by the wrong field
  // would find nothing.
  static std::vector<model::ImageAsset> assets() {
    return {{"Hero Shot.jpg", "hero.png", "image/png", {}, {}, {}},
            {"art", "art.png", "image/png", {}, {}, {}},
            {"escape", "../../etc/passwd", "image/png", {}, {}, {}}};
  }
};

TEST_F(EpubPictures, SlugsAndNames) {
  EXPECT_EQ(ascii_slug("Hero Shot.jpg"), "Hero-Shot-jpg");
  EXPECT_EQ(ascii_slug("\xC3\xA9"), "-");  // é: one character, one dash
  EXPECT_EQ(ascii_slug("a--b"), "a--b");
  // The ink is written in full and in lower case, so #ABC and #aabbcc lead to one name. No ink
  // means black.
  EXPECT_EQ(epub_ornament_file_name("leaf", "#ABC"), "ornament-leaf-aabbcc.png");
  EXPECT_EQ(epub_ornament_href("leaf", std::nullopt), "images/ornament-leaf-000000.png");
  EXPECT_FALSE(epub_ornament_href("missing", std::nullopt));
  // The byte 0xFF occurs nowhere in UTF-8, so ending each part with it keeps pairs such as "ab" +
  // "c" and "a" + "bc" apart. The 64 bits are written as 16 hex digits; another hash would change
  // the ids.
  const std::string key = social_media_asset_id("hero", "post");
  // SipHash-1-3, both keys 0, over "hero" 0xFF "post" 0xFF, worked out by an independent implementation.
  EXPECT_EQ(key, "social-media-6bc97e682bf2d2fd");
  EXPECT_NE(key, social_media_asset_id("hero", "story"));
  EXPECT_FALSE(read_asset_bytes(assets(), project(), "escape"));  // never outside the assets folder
  EXPECT_FALSE(read_asset_bytes(assets(), project(), "absent"));
  EXPECT_TRUE(read_asset_bytes(assets(), project(), "art"));
}

TEST_F(EpubPictures, OrnamentFilesFollowTheDisabledFlagAndInks) {
  model::Book book;
  model::StyleProfile style;
  style.chapter_ornament_id = "leaf";
  style.chapter_ornament_color = "#ff0000";
  style.scene_break_ornament_id = "star";
  model::Chapter same = chapter("c1");
  same.ornament_override_id = "leaf";  // same ink as the chapter ornament: one file
  model::Chapter missing = chapter("c2");
  missing.ornament_override_id = "nothing";
  book.sections = {same, missing};

  // Holds the book and style by reference, so each call sees the changes made since the last one.
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& file : collect_epub_ornament_files(book, style)) out.push_back(file.name);
    return out;
  };
  // The override "nothing" has no file in the ornament folder and adds no entry; the star has no
  // ink set and comes out black.
  EXPECT_EQ(names(), (std::vector<std::string>{"ornament-leaf-ff0000.png", "ornament-star-000000.png"}));
  book.export_settings.epub.chapter_ornament_disabled = true;
  // The flag also drops the leaf that c1 asks for itself; the scene break ornament stays.
  EXPECT_EQ(names(), (std::vector<std::string>{"ornament-star-000000.png"}));
  book.export_settings.epub.chapter_ornament_disabled = false;
  style.scene_break_ornament_id = "leaf";
  style.scene_break_ornament_color = "#00ff00";  // another ink: another file
  EXPECT_EQ(names(), (std::vector<std::string>{"ornament-leaf-ff0000.png", "ornament-leaf-00ff00.png"}));
}

TEST_F(EpubPictures, DesignedChaptersAddTheOrnamentsTheirOwnProfilesTint) {
  model::Book book;
  model::StyleProfile style;
  style.chapter_ornament_id = "leaf";
  style.chapter_ornament_color = "#ff0000";
  // A patch names just the keys it changes; the rest comes from the active style, so the leaf is
  // kept and its ink replaced.
  const auto design = [](std::string id, const char* patch) {
    model::ChapterDesign d;
    d.id = std::move(id);
    d.overrides.style = *json::parse(patch);
    return d;
  };
  book.chapter_designs = {design("blue", R"({"chapterOrnamentColor":"#0000ff"})"),
                          design("blue-again", R"({"chapterOrnamentColor":"#0000ff"})"),
                          design("green", R"({"chapterOrnamentColor":"#00ff00"})"),
                          design("title", R"({"chapterTitleColor":"#123456"})")};
  const auto designed = [](std::string id, std::string design_id) {
    model::Chapter c = chapter(std::move(id));
    c.chapter_design_id = std::move(design_id);
    return c;
  };
  model::Volume volume;
  volume.id = "v";
  volume.sections = {designed("b2", "blue-again")};
  // The book's own order is c1, b2, d3, with a0 in a box set, so the expected list below shows
  // that the ids set the order.
  book.sections = {designed("c1", "blue"), volume, designed("d3", "title")};
  model::BoxSetBook inner;
  inner.id = "inner";
  inner.sections = {designed("a0", "green")};
  book.box_set_books = std::vector<model::BoxSetBook>{inner};

  std::vector<std::string> names;
  for (const auto& file : chapter_design_ornament_images(book, style)) names.push_back(file.name);
  // The active profile's first; then by chapter id: a0 (in the box set), b2 and c1 (one profile
  // text between them), d3 (its tint is the active one's: nothing new).
  EXPECT_EQ(names, (std::vector<std::string>{"ornament-leaf-ff0000.png", "ornament-leaf-00ff00.png",
                                             "ornament-leaf-0000ff.png"}));
}

TEST_F(EpubPictures, OpenerPicturesOnePerDistinctDesign) {
  model::Book book;
  model::StyleProfile style;
  auto with_background = [](std::string id, float opacity) {
    model::Chapter c = chapter(std::move(id));
    c.opener_background_asset_id = "Hero Shot.jpg";
    c.opener_background_opacity = opacity;
    return c;
  };
  // A header image below the title makes no opener; in the chapter after it, with no placement
  // set, it does.
  model::Chapter below = chapter("below");
  below.header_image_asset_id = "art";
  below.header_image_placement = "below-title";
  model::Chapter art_only = chapter("art");
  art_only.header_image_asset_id = "art";
  model::Volume volume;
  volume.sections = {with_background("v1", 0.15f)};
  // The opacity goes into the name in thousandths: 0.14 and 0.1404 both round to 0140, so a and b
  // share one picture, while 0.15 gives 0150. The chapter without a background has "none" and 1000
  // in its name.
  book.sections = {with_background("a", 0.14f), with_background("b", 0.1404f), below, art_only, volume};

  std::vector<std::string> names;
  for (const auto& opener : build_opener_images(book, style, project(), assets(), "generic"))
    names.push_back(opener.file_name);
  EXPECT_EQ(names, (std::vector<std::string>{"opener-Hero-Shot-jpg-0140.png", "opener-none-art-1000.png",
                                             "opener-Hero-Shot-jpg-0150.png"}));

  // The page decoration's background, at its own opacity, for a chapter without one; a design
  // may switch the opener background off.
  style.page_decoration = model::PageDecoration{};
  style.page_decoration->background_asset_id = "Hero Shot.jpg";
  style.page_decoration->background_opacity = 0.5f;
  model::Chapter designed = chapter("d");
  designed.chapter_design_id = "plain";
  book.chapter_designs = {
      {"plain", "Plain", {std::nullopt, json::Value(json::Object{{"openerBackgroundDisabled", true}})}}};
  book.sections = {chapter("plain-chapter"), designed};
  auto openers = build_opener_images(book, style, project(), assets(), "generic");
  ASSERT_EQ(openers.size(), 1u);
  EXPECT_EQ(openers[0].file_name, "opener-Hero-Shot-jpg-0500.png");
  EXPECT_EQ(openers[0].width_px, 40u);
  // 40 × 0.22 is 8.8, rounded to 9.
  EXPECT_EQ(openers[0].height_px, 9u);  // the top 22 % of an opaque picture

  // A second store of the same export takes the composed picture from the cache, byte for byte.
  ReworkedPictures cache;
  for (int store = 0; store < 2; ++store) {
    // The store changes from generic to kobo, yet the bytes must match: the composed picture is
    // the same for both.
    auto again = build_opener_images(book, style, project(), assets(), "kobo", &cache);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].png, openers[0].png);
    EXPECT_EQ(again[0].height_px, 9u);
  }
  // Equal bytes alone would also come from making the picture twice; the count shows that the
  // second round took it from the cache.
  EXPECT_EQ(cache.made(), 1u);
}

// Opener art is read as the World reader reads pictures: a drawing with a handler is refused
// (no opener), a plain one is drawn at its own size rounded to whole pixels.
TEST_F(EpubPictures, OpenerDrawingsFollowTheReadersPictureRules) {
  write(asset_path("handler.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"4\" onload=\"go()\">"
        "<rect width=\"8\" height=\"4\"/></svg>");
  write(asset_path("plain.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10.4\" height=\"4\"><rect width=\"10\" "
        "height=\"4\"/></svg>");
  const std::vector<model::ImageAsset> drawings = {{"handler", "handler.svg", "image/svg+xml", {}, {}, {}},
                                                   {"plain", "plain.svg", "image/svg+xml", {}, {}, {}}};
  model::Book book;
  model::Chapter refused = chapter("refused");
  refused.header_image_asset_id = "handler";
  model::Chapter drawn = chapter("drawn");
  drawn.header_image_asset_id = "plain";
  // The refused chapter comes first, so the one opener left shows that such a drawing is skipped
  // and does not end the build.
  book.sections = {refused, drawn};
  const auto openers = build_opener_images(book, model::StyleProfile{}, project(), drawings, "generic");
  ASSERT_EQ(openers.size(), 1u);
  EXPECT_EQ(openers[0].header_image_asset_id, "plain");
  EXPECT_EQ(openers[0].width_px, 10u);
  EXPECT_EQ(openers[0].height_px, 4u);
}

TEST_F(EpubPictures, SocialPostPicturesFillTheirFrame) {
  // 300 × 100 in the story frame (96 × 120 here, a tenth): scaled to 360 × 120, the middle kept.
  RgbaPicture thirds = filled(300, 100, {255, 0, 0, 255});
  // Paints the middle third green, x from 100 to 199, by raising the green byte and clearing the
  // red one.
  for (std::uint32_t y = 0; y < 100; ++y)
    for (std::uint32_t x = 100; x < 200; ++x)
      thirds.pixels[(y * 300 + x) * 4 + 1] = 255, thirds.pixels[(y * 300 + x) * 4] = 0;
  // The scale is the larger of 96 / 300 and 120 / 100, so 1.2. Of the 360 columns 132 are cut on
  // each side, leaving 132 to 227; the green runs from 120 to 239, so even the outer columns lie
  // 12 inside it, away from the blended edges.
  RgbaPicture framed = fill_frame(thirds, 96, 120);
  ASSERT_EQ(framed.width, 96u);
  ASSERT_EQ(framed.height, 120u);
  for (std::uint32_t x : {0u, 48u, 95u}) EXPECT_EQ(framed.pixels[(60 * 96 + x) * 4 + 1], 255) << x;

  model::Book book;
  auto post = [](std::optional<std::string> variant) {
    model::SocialPostBlock block;
    block.variant = std::move(variant);
    block.image_asset_id = "art";
    return model::ContentNode(block);
  };
  model::Chapter c = chapter("c");
  c.nodes = {post("reel"), post("post"), post("quote")};
  book.sections = {c};
  auto made = build_social_post_images(book, project(), assets());
  // Three blocks use one asset and two pictures come out: a picture belongs to an asset and a
  // frame, not to a block.
  ASSERT_EQ(made.files.size(), 2u);
  ASSERT_EQ(made.assets.size(), 2u);
  EXPECT_EQ(made.assets[0].id, social_media_asset_id("art", "post"));
  EXPECT_EQ(made.assets[0].filename, made.assets[0].id + ".png");
  EXPECT_EQ(made.assets[0].width_px, 1200u);
  EXPECT_EQ(made.assets[0].height_px, 1200u);
  EXPECT_EQ(made.assets[1].height_px, 675u);
  EXPECT_EQ(made.assets[1].mime_type, "image/png");
  auto decoded = decode_raster_rgba(made.files[1].png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 1200u);

  ReworkedPictures cache;
  for (int store = 0; store < 2; ++store)
    EXPECT_EQ(build_social_post_images(book, project(), assets(), &cache).files, made.files);
  // Two pictures over two rounds: the second round made none.
  EXPECT_EQ(cache.made(), 2u);
}

}  // namespace
}  // namespace sorvel::domain
