// The pictures of a re-import review: the table of a book's illustrations with their digests,
// and the per-chapter rows that tell the author which pictures changed.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>

#include "json/text.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/import/reimport/chapter_review.hpp"
#include "src/import/reimport/illustration_table.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "tests/support/one_chapter_book.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;

class IllustrationReview : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-illustrations-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / "assets" / name, std::ios::binary) << bytes;
  }
  Result<IllustrationTable> table(const model::Book& book, bool previews, bool unresolved) {
    return build_illustration_table(book, root_, "assets/",
                                    {.previews = previews, .unresolved_allowed = unresolved});
  }

  fs::path root_;
};

model::ContentNode picture(const std::string& asset, std::optional<std::string> caption = std::nullopt) {
  model::ImageNode image;
  image.id = "img-" + asset;
  image.asset_id = asset;
  image.caption = caption;
  return image;
}

model::ContentNode words(const std::string& text) {
  model::Paragraph p;
  p.id = "p";
  p.runs.push_back(model::TextRun{.text = text});
  return p;
}

model::Book book_of(std::vector<model::ContentNode> nodes, std::vector<model::ImageAsset> assets) {
  return test_support::one_chapter_book(std::move(nodes), std::move(assets));
}

model::ImageAsset record(const std::string& id, const std::string& file,
                         std::optional<std::string> alt = {}) {
  return {.id = id, .filename = file, .mime_type = "image/png", .alt_text = alt};
}

const model::Chapter& only_chapter(const model::Book& book) {
  return std::get<model::Chapter>(book.sections[0]);
}

TEST_F(IllustrationReview, TableDigestsFilesKeepsUnresolvedReferencesAndRefusesBadRecords) {
  write("a.png", "first");
  auto saved = book_of({picture("a"), picture("gone"), picture("norecord")},
                       {record("a", "a.png", "Alt"), record("gone", "gone.png"), record("unused", "u.png")});
  auto built = table(saved, false, true);
  ASSERT_TRUE(built) << built.error();
  // Unused records stay out; a missing file and a reference without a record have no digest.
  ASSERT_EQ(built->size(), 3u);
  EXPECT_EQ(built->at("a").value, json::Value(json::Object{{"mimeType", json::Value("image/png")},
                                                           {"altText", json::Value("Alt")},
                                                           {"sha256", json::Value(*built->at("a").sha256)}}));
  EXPECT_FALSE(built->at("gone").sha256);
  EXPECT_EQ(json::write_compact(built->at("norecord").value), R"({"unresolvedAsset":"norecord"})");

  // The revision follows the file's bytes, not its name or the previews.
  const auto revision = illustration_revision(*built);
  EXPECT_EQ(illustration_revision(*table(saved, true, true)), revision);
  write("a.png", "second");
  EXPECT_NE(illustration_revision(*table(saved, false, true)), revision);
  EXPECT_EQ(illustration_revision({}),
            illustration_revision(*table(book_of({words("x")}, {}), false, false)));

  // Incoming books may not leave references open.
  EXPECT_EQ(table(book_of({picture("norecord")}, {}), false, false).error(),
            "An incoming illustration has no image record.");
  EXPECT_EQ(table(book_of({picture("gone")}, {record("gone", "gone.png")}), false, false).error(),
            "Could not read illustration gone.png: No such file or directory (os error 2)");
  EXPECT_EQ(table(book_of({picture("a")}, {record("a", "../a.png")}), false, true).error(),
            "The illustration has an invalid filename: ../a.png");
  // A folder standing where the picture should be is no picture, and says so as the project's path guard
  // does.
  fs::create_directories(root_ / "assets" / "shelf.png");
  EXPECT_EQ(table(book_of({picture("a")}, {record("a", "shelf.png")}), false, true).error(),
            "Invalid manifest: Project path 'assets/shelf.png' has the wrong file type");
  EXPECT_EQ(table(book_of({picture("a")}, {record("a", "a.png"), record("a", "b.png")}), false, true).error(),
            "An illustration has duplicate asset identities. Repair it before reimporting.");
}

// A picture larger than the program ever reads whole is still digested, so the review can tell
// whether it changed; only its preview is left out.
TEST_F(IllustrationReview, APictureOfAnySizeIsDigested) {
  write("huge.png", "");
  fs::resize_file(root_ / "assets" / "huge.png", persistence::size_cap(persistence::FileKind::Asset) + 1);
  auto built = table(book_of({picture("h")}, {record("h", "huge.png")}), true, false);
  ASSERT_TRUE(built) << built.error();
  ASSERT_TRUE(built->at("h").sha256);
  EXPECT_EQ(built->at("h").sha256->size(), 64u);
  EXPECT_FALSE(built->at("h").preview_data_url);
}

TEST(AssetReferences, TextValuesOfReferenceKeysOnlyAndNothingBeneathThem) {
  struct Case {
    const char* json;
    std::set<std::string> all, plain;
  };
  const Case cases[] = {
      {R"([{"assetId":"a"},{"x":{"backgroundAssetId":"b"}},{"AssetId":"c"},{"idAssetId":"d"}])",
       {"a", "b", "c", "d"},
       {"a"}},
      {R"({"assetId":""})", {""}, {""}},  // an empty text is still an id
      {R"({"assetId":{"assetId":"inner"},"avatarAssetId":[{"assetId":"deep"}]})", {}, {}},
      {R"({"assetId":null,"assetIds":["z"],"xAssetId":7,"other":{"assetId":"o"}})", {"o"}, {"o"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect_asset_references(*json::parse(c.json)), c.all) << c.json;
    EXPECT_EQ(collect_plain_asset_references(*json::parse(c.json)), c.plain) << c.json;
  }
}

TEST(AssetReferences, TheComparisonFormReplacesTextReferencesOnly) {
  IllustrationTable table;
  table["x"].value = *json::parse(R"({"sha256":"d"})");
  const struct {
    const char* block;
    const char* form;
  } cases[] = {
      {R"({"id":"b","assetId":"x","caption":"c"})", R"({"assetId":{"sha256":"d"},"caption":"c"})"},
      {R"({"rows":[{"id":"r","avatarAssetId":"x"}],"assetId":"y"})",
       R"({"assetId":"y","rows":[{"avatarAssetId":{"sha256":"d"}}]})"},
      // A reference key holding no text is kept as it is, bar its ids.
      {R"({"avatarAssetId":{"assetId":"x","id":"i"}})", R"({"avatarAssetId":{"assetId":"x"}})"},
      {R"({"assetId":[{"assetId":"x"}]})", R"({"assetId":[{"assetId":"x"}]})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json::write_compact(substitute_asset_references(*json::parse(c.block), table)), c.form)
        << c.block;
}

TEST_F(IllustrationReview, AnEmptyAssetIdIsAReferenceWithoutARecord) {
  auto saved = table(book_of({picture("")}, {}), false, true);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ(json::write_compact(saved->at("").value), R"({"unresolvedAsset":""})");
  EXPECT_EQ(table(book_of({picture("")}, {}), false, false).error(),
            "An incoming illustration has no image record.");
}

// The review shows a block's settings as the book file writes them: a width of 33.3 percent is
// 33.3, not the digits of the single-precision number widened to double.
TEST_F(IllustrationReview, BlockSettingsKeepTheirWrittenNumbers) {
  write("a.png", "bytes");
  model::ImageNode image = std::get<model::ImageNode>(picture("a"));
  image.width_pct = 33.3f;
  image.space_before_em = 0.1f;
  auto saved = book_of({image}, {record("a", "a.png")});
  auto images = review_chapter_image_pair(&only_chapter(saved), nullptr, *table(saved, false, true), {});
  ASSERT_TRUE(images && *images);
  EXPECT_EQ(write_chapter_image_review(**images),
            R"({"changed":true,"existing":[{"block":1,"filename":"a.png","altText":null,"caption":null,)"
            R"("missing":false,"widthPercent":33.3,"settings":{"kind":"image","picture":{"mimeType":"image/png"},)"
            R"("spaceBeforeEm":0.1,"widthPct":33.3},"previewDataUrl":null}],"incoming":[]})");
}

TEST_F(IllustrationReview, PreviewFitsTheSquareWithItsAspectKept) {
  domain::RgbaPicture wide{.width = 4, .height = 2, .pixels = std::vector<std::uint8_t>(32, 200)};
  write("wide.png", *domain::encode_png(wide));
  write("broken.png", "\x89PNG not really");
  auto built =
      table(book_of({picture("w"), picture("b")}, {record("w", "wide.png"), record("b", "broken.png")}), true,
            false);
  ASSERT_TRUE(built) << built.error();
  const auto& url = *built->at("w").preview_data_url;
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(url.substr(0, prefix.size()), prefix);
  auto png = exporting::base64_decode(url.substr(prefix.size()));
  ASSERT_TRUE(png);
  EXPECT_EQ(domain::raster_pixel_size(*png), (domain::PixelSize{256, 128}));
  // A picture that does not decode has no preview, and that is no error.
  EXPECT_FALSE(built->at("b").preview_data_url);
  EXPECT_TRUE(built->at("b").sha256);
}

// A GIF of one grey row, `width` pixels long.
std::string gif_row(int width) {
  std::string out;
  const auto append = [](GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append, &error);
  GifColorType colours[2] = {{90, 90, 90}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  std::vector<GifPixelType> row(static_cast<std::size_t>(width), 0);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, 1, 1, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, 1, false, nullptr), GIF_OK);
  EXPECT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The preview's limits are 16000 pixels a side and 64 MiB of pixels, whatever the format: a long
// panorama within them has its preview, one a pixel longer has none.
TEST_F(IllustrationReview, PreviewsReachTheirOwnLimits) {
  const auto strip = [](std::uint32_t width) {
    return *domain::encode_png(domain::RgbaPicture{
        .width = width, .height = 2, .pixels = std::vector<std::uint8_t>(std::size_t{width} * 8, 90)});
  };
  write("long.png", strip(16000));
  write("longer.png", strip(16001));
  write("long.gif", gif_row(16000));
  write("longer.gif", gif_row(16001));
  auto built = table(book_of({picture("l"), picture("m"), picture("g"), picture("h")},
                             {record("l", "long.png"), record("m", "longer.png"), record("g", "long.gif"),
                              record("h", "longer.gif")}),
                     true, false);
  ASSERT_TRUE(built) << built.error();
  const std::string prefix = "data:image/png;base64,";
  for (const char* id : {"l", "g"}) {
    ASSERT_TRUE(built->at(id).preview_data_url) << id;
    auto png = exporting::base64_decode(built->at(id).preview_data_url->substr(prefix.size()));
    ASSERT_TRUE(png);
    EXPECT_EQ(domain::raster_pixel_size(*png), (domain::PixelSize{256, 1})) << id;
  }
  EXPECT_FALSE(built->at("m").preview_data_url);
  EXPECT_FALSE(built->at("h").preview_data_url);
}

// A GIF of a 1 × 4 canvas whose first frame is interlaced (rows stored 0, 2, 1, 3, coloured by
// their row), followed by a second frame that declares 16000 × 16000 pixels and stops short.
std::string gif_with_a_cut_off_second_frame() {
  std::string out;
  const auto append = [](GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append, &error);
  GifColorType colours[4] = {{0, 0, 0}, {80, 80, 80}, {160, 160, 160}, {240, 240, 240}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, 1, 4, 2, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 4, true, nullptr), GIF_OK);
  for (GifPixelType row : {0, 2, 1, 3}) EXPECT_EQ(EGifPutLine(gif, &row, 1), GIF_OK);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  out.pop_back();  // the trailer
  out += std::string(",\0\0\0\0\x80\x3e\x80\x3e\0\x02\x01\x44\0;", 15);
  return out;
}

// Only the first frame is read: what follows it neither costs its declared size nor keeps the
// picture from its preview.
TEST_F(IllustrationReview, OnlyTheFirstFrameOfAGifIsRead) {
  const std::string bytes = gif_with_a_cut_off_second_frame();
  auto pixels = domain::decode_raster_rgba(bytes);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->pixels.size(), 16u);
  for (std::size_t row = 0; row < 4; ++row) EXPECT_EQ(pixels->pixels[row * 4], row * 80) << row;
  write("frames.gif", bytes);
  auto built = table(book_of({picture("f")}, {record("f", "frames.gif")}), true, false);
  ASSERT_TRUE(built) << built.error();
  EXPECT_TRUE(built->at("f").preview_data_url);
}

TEST_F(IllustrationReview, RowsShowEachPictureAndTellWhatChanged) {
  write("a.png", "same bytes");
  write("renamed.png", "same bytes");
  write("b.png", "old");
  write("b2.png", "new");
  auto saved = book_of({words("x"), picture("a", "Cap")}, {record("a", "a.png", "Alt")});
  auto saved_table = *table(saved, false, true);

  // The row as the author sees it: position from 1, the block's caption, the record's alt text,
  // width 100 by default, the block's settings with the picture's record.
  auto same = review_chapter_image_pair(&only_chapter(saved), nullptr, saved_table, {});
  ASSERT_TRUE(same && *same);
  EXPECT_EQ(write_chapter_image_review(**same),
            R"({"changed":true,"existing":[{"block":2,"filename":"a.png","altText":"Alt","caption":"Cap",)"
            R"("missing":false,"widthPercent":100.0,"settings":{"caption":"Cap","kind":"image",)"
            R"("picture":{"altText":"Alt","mimeType":"image/png"}},"previewDataUrl":null}],"incoming":[]})");

  struct Case {
    const char* what;
    model::Book incoming;
    bool changed;
  };
  const Case cases[] = {
      {"a file renamed with the same bytes",
       book_of({words("y"), picture("a", "Cap")}, {record("a", "renamed.png", "Alt")}), false},
      {"another id for the same record and bytes",
       book_of({words("y"), picture("z", "Cap")}, {record("z", "a.png", "Alt")}), false},
      {"the picture moved to another block",
       book_of({picture("a", "Cap"), words("y")}, {record("a", "a.png", "Alt")}), true},
      {"the block's caption changed",
       book_of({words("y"), picture("a", "New")}, {record("a", "a.png", "Alt")}), true},
      {"the record's alt text changed",
       book_of({words("y"), picture("a", "Cap")}, {record("a", "a.png", "Other")}), true},
      {"the file's bytes changed", book_of({words("y"), picture("a", "Cap")}, {record("a", "b2.png", "Alt")}),
       true},
  };
  for (const auto& c : cases) {
    auto incoming_table = table(c.incoming, false, false);
    ASSERT_TRUE(incoming_table) << c.what << ": " << incoming_table.error();
    auto images = review_chapter_image_pair(&only_chapter(saved), &only_chapter(c.incoming), saved_table,
                                            *incoming_table);
    ASSERT_TRUE(images && *images) << c.what;
    EXPECT_EQ((*images)->changed, c.changed) << c.what;
  }

  // Chapters without pictures carry no "images"; a changed picture marks an otherwise equal
  // chapter changed in the review.
  EXPECT_FALSE(*review_chapter_image_pair(&only_chapter(saved), nullptr, {}, {}));
  auto swapped = book_of({words("x"), picture("a", "Cap")}, {record("a", "b2.png", "Alt")});
  const std::vector<model::Chapter> incoming{only_chapter(swapped)};
  auto review = compare_chapters(saved.sections, incoming);
  ASSERT_TRUE(review_chapter_images(review.chapters, saved, incoming, saved_table, *table(swapped, false, false)));
  auto rows = (*json::parse(write_reimport_preview(review)))["chapters"];
  EXPECT_EQ(rows[0]["textChanged"], json::Value(false));
  EXPECT_EQ(rows[0]["changed"], json::Value(true));
  EXPECT_EQ(rows[0]["images"]["changed"], json::Value(true));
  EXPECT_EQ(rows[0]["images"]["incoming"][0]["filename"], json::Value("b2.png"));
}

// The rows of a review get their pictures from the saved chapter of their id and the incoming
// chapter at their position; a row whose chapters show no picture is left as it was.
TEST_F(IllustrationReview, RowsAreFilledFromTheirChapters) {
  write("a.png", "first");
  auto saved = book_of({words("x"), picture("a", "Cap")}, {record("a", "a.png", "Alt")});
  auto plain = book_of({words("x")}, {});
  const auto saved_table = *table(saved, false, true);
  std::vector<ReimportChapterReview> rows(3);
  rows[0].matched_section_id = only_chapter(saved).id;  // its incoming chapter has no picture
  rows[1].incoming_index = 5;                    // past the end, no saved chapter
  rows[2].matched_section_id = "elsewhere";
  ASSERT_TRUE(review_chapter_images(rows, saved, {only_chapter(plain)}, saved_table, {}));
  ASSERT_TRUE(rows[0].images);
  EXPECT_TRUE(rows[0].changed);
  const std::string images = write_chapter_image_review(*rows[0].images);
  EXPECT_NE(images.find(R"("existing":[{"block":2,"filename":"a.png")"), std::string::npos);
  EXPECT_NE(images.find(R"("incoming":[])"), std::string::npos);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_FALSE(rows[i].images) << i;
    EXPECT_FALSE(rows[i].changed) << i;
  }
}

}  // namespace
}  // namespace sorvel::importers
