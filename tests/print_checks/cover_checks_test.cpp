// The cover wrap's preflight and checklist over a 6 × 9 in book with stand-in artwork files:
// missing and soft artwork, the spine's rules by channel and page count, and the barcode block.
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"
#include "src/domain/print_checks/cover_wrap/cover_wrap_pdf.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::domain {
namespace {

// A stand-in image: its pixel size and one grey level, or a chequerboard of black and white.
struct FakeArt {
  // Zero width marks a picture that can be neither measured nor decoded. The grey level is ignored
  // when the picture is chequered.
  std::uint32_t width = 0, height = 0;
  std::uint8_t grey = 255;
  bool chequered = false;
};

class CoverChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& print = book_.export_settings.print;
    print.page_settings.trim_width_in = 6;
    print.page_settings.trim_height_in = 9;
    print.paper = "white";
    print.channel = "kdp";
    print.binding = "paperback";
    book_.metadata.title = "The Long Field";
    book_.metadata.spine_color = "#223344";
    // The files are there, empty; what they hold is the stand-in their name looks up.
    std::filesystem::create_directories(dir_ / "assets");
    files_.read = [](const std::filesystem::path& file) -> Result<std::string> {
      if (file.filename() == "locked.png") return make_error("denied");
      return file.filename().string();
    };
    // Capturing the fixture means the map is searched at each call, so a test can swap or erase a
    // picture after this setup and the next check sees the change.
    files_.measure = [this](std::string_view name) -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
      auto it = art_.find(std::string(name));
      if (it == art_.end() || it->second.width == 0) return std::nullopt;
      return std::make_pair(it->second.width, it->second.height);
    };
    files_.decode = [this](std::string_view name) -> std::optional<DecodedArtwork> {
      auto it = art_.find(std::string(name));
      if (it == art_.end() || it->second.width == 0) return std::nullopt;
      const FakeArt& a = it->second;
      DecodedArtwork image{a.width, a.height, {}};
      // The size is widened before multiplying, so the byte count is not worked out in 32 bits.
      // There are four bytes to a pixel.
      image.rgba.resize(std::size_t{a.width} * a.height * 4);
      for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x) {
          // Squares are 40 px a side and start with black: pixel (40, 0) gives 1 + 0, odd, so
          // white, while (40, 40) gives 1 + 1, even, so black.
          std::uint8_t v = a.chequered ? (((x / 40) + (y / 40)) % 2 ? 255 : 0) : a.grey;
          auto* p = &image.rgba[(std::size_t{y} * a.width + x) * 4];
          p[0] = p[1] = p[2] = v;
          p[3] = 255;
        }
      return image;
    };
  }

  void art(const std::string& id, FakeArt image, std::optional<std::string>& slot) {
    const std::string file = id + ".png";
    model::ImageAsset asset;
    asset.id = id;
    asset.filename = file;
    asset.mime_type = "image/png";
    book_.assets.push_back(asset);
    // Only the id "gone" with a zero-size picture skips this step, which leaves an asset that the
    // book names but the folder lacks. Another id with a zero-size picture would still get a file,
    // one that is present but cannot be measured.
    if (image.width != 0 || id != "gone") {
      art_[file] = image;
      std::ofstream(dir_ / "assets" / file, std::ios::binary);
    }
    slot = id;
  }

  // Flattens each finding to "rule/severity/location" so that a whole report can be compared,
  // order included. A severity other than error reads as warning, and a finding without a location
  // ends in a slash.
  std::vector<std::string> rules(const PreflightReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.findings)
      out.push_back(f.rule_id + (f.severity == PreflightSeverity::error ? "/error/" : "/warning/") +
                    f.location.value_or(""));
    return out;
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The process id keeps test processes running side by side apart. Tests within one process share
  // the path, so the folder has to be removed after each.
  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("sorvel-cover-checks-" + std::to_string(::getpid()));
  model::Book book_;
  std::map<std::string, FakeArt> art_;
  CoverArtFiles files_;
};

// A missing front cover is an error and clears the report's ok flag; a missing back cover is only
// a warning, so the last report here is ok although it still has a finding.
TEST_F(CoverChecks, MissingArtworkAndItsSeverity) {
  auto report = cover_wrap_checklist_items(book_, dir_, 300, files_);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.retailer, "kdp");
  EXPECT_EQ(rules(report), (std::vector<std::string>{"cover-panel-missing/error/front cover",
                                                     "cover-panel-missing/warning/back cover"}));
  EXPECT_EQ(report.findings[0].message,
            "No front cover artwork is set \u2014 the wrap prints a marked placeholder there.");

  book_.metadata.cover_image_asset_id = "no-such-asset";  // names no asset: the no-artwork message
  EXPECT_EQ(cover_wrap_checklist_items(book_, dir_, 300, files_).findings[0].message,
            "No front cover artwork is set \u2014 the wrap prints a marked placeholder there.");
  art("gone", {}, book_.metadata.cover_image_asset_id);
  EXPECT_EQ(
      cover_wrap_checklist_items(book_, dir_, 300, files_).findings[0].message,
      "The front cover artwork is set but its file is not in the project's assets folder \u2014 the wrap "
      "prints a marked placeholder there.");
  // Large enough to raise nothing: 2000 / 6.125 is 326 dpi across, 3000 / 9.25 is 324 dpi down,
  // and filling the panel crops under 1% of the width.
  art("front", {2000, 3000}, book_.metadata.cover_image_asset_id);
  report = cover_wrap_checklist_items(book_, dir_, 300, files_);
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(rules(report), (std::vector<std::string>{"cover-panel-missing/warning/back cover"}));
}

// The width decides the resolution: 1600 / 6.125 = 261 dpi, against 2560 / 9.25 = 277 down.
// Filling the panel shows 1600 × 9.25 / 6.125 = 2416 of the 2560 rows, a crop of 5.6%, reported as
// 6%. The size asked for is the panel at 300 dpi, 1837.5 × 2775, with the half pixel rounded up.
TEST_F(CoverChecks, SoftAndCroppedFrontArtwork) {
  art("front", {1600, 2560}, book_.metadata.cover_image_asset_id);
  auto report = cover_wrap_checklist_items(book_, dir_, 300, files_);
  ASSERT_GE(report.findings.size(), 2u);
  EXPECT_EQ(report.findings[0].message,
            "The front cover artwork is 1600\u00D72560px, which is 261 dpi at its printed size of "
            "6.12\u00D79.25 in. "
            "Printers ask for 300 dpi \u2014 supply at least 1838\u00D72775px.");
  EXPECT_EQ(report.findings[1].message,
            "The front cover artwork is 1600\u00D72560px but its panel is 6.12\u00D79.25 in. Filling the "
            "panel crops 6% "
            "of the image \u2014 supply artwork at the panel's proportions to choose the crop yourself.");
}

// On the 6.125 × 9.25 in front panel: 1834 × 2770 px is 299.4 dpi, 1835 × 2771 px is 299.6 dpi;
// 2401 × 3700 px fills it with 2401 × 3626 px, a crop of exactly 2%, and 2401 × 3701 px crops more.
TEST_F(CoverChecks, ResolutionAndCropThresholds) {
  struct Case {
    std::uint32_t width, height;
    std::vector<std::string> findings;
  };
  // The second case passes at 299.6 dpi, so the limit is not a strict 300: it behaves as a figure
  // rounded to whole dpi, where 299.4 becomes 299 and fails.
  const Case cases[] = {
      {1834, 2770, {"cover-artwork-resolution/warning/front cover"}},
      {1835, 2771, {}},
      {2401, 3700, {}},
      {2401, 3701, {"cover-artwork-aspect/warning/front cover"}},
  };
  for (const Case& c : cases) {
    // Both ids are registered again for each case, so the list is emptied to keep one asset per
    // id.
    book_.assets.clear();
    art("back", {2000, 3000}, book_.metadata.back_cover_image_asset_id);
    art("front", {c.width, c.height}, book_.metadata.cover_image_asset_id);
    std::vector<std::string> front;
    for (const std::string& rule : rules(cover_wrap_checklist_items(book_, dir_, 300, files_)))
      if (rule.ends_with("front cover")) front.push_back(rule);
    EXPECT_EQ(front, c.findings) << c.width << "x" << c.height;
  }
}

TEST_F(CoverChecks, SpineRulesByChannelAndPages) {
  struct Case {
    const char* channel;
    std::uint32_t pages;
    std::string expected;  // empty: no spine finding
  };
  // White paper takes 0.6756 / 300 = 0.002252 in a page. For KDP, 79 pages count as 80, which
  // meets the page minimum but gives 80 × 0.002252 = 0.180 in, so the width rule speaks instead.
  // 78 pages stay under the minimum. For IngramSpark, 110 pages give 0.248 in.
  const std::vector<Case> cases = {
      {"kdp", 79,
       "The spine is 0.180 in \u2014 too narrow for 7-point type with 1/16 in clear on each side, so it is "
       "left blank. Spine type needs a longer book or thicker paper."},
      {"kdp", 78,
       "KDP prints spine text only on books of 80 pages or more; this one is 78 pages, so the spine is "
       "left blank."},
      {"kdp", 300, ""},
      {"ingramspark", 110,
       "The printable spine is 0.248 in \u2014 under the 0.25 in a printer will hold type clear "
       "of the trim, so the spine prints blank. Spine type needs a longer book or thicker paper."},
  };
  for (const auto& c : cases) {
    book_.export_settings.print.channel = c.channel;
    auto report = cover_wrap_checklist_items(book_, dir_, c.pages, files_);
    // Stays empty when no finding is about the spine, which is what the 300-page case expects.
    std::string found;
    for (const auto& f : report.findings)
      if (f.location == "spine") found = f.message;
    EXPECT_EQ(found, c.expected) << c.channel << " " << c.pages;
  }
  // The channel is still the loop's last one, IngramSpark. There 78 pages make a spine of about
  // 0.176 in, which would be reported as too narrow for type if the spine had no artwork.
  art("spine", {60, 2775}, book_.metadata.spine_image_asset_id);  // artwork: no spine type rule
  auto report = cover_wrap_checklist_items(book_, dir_, 78, files_);
  for (const auto& f : report.findings) EXPECT_NE(f.rule_id, "cover-trim-safety");
}

// The front cover is supplied so that it adds no finding and the barcode's comes first in the
// list. The back cover then goes from mid-grey to chequered to white, and only white leaves the
// report empty.
TEST_F(CoverChecks, BarcodeFitAndTone) {
  art("front", {2000, 3000}, book_.metadata.cover_image_asset_id);
  art("back", {2000, 3000, 128}, book_.metadata.back_cover_image_asset_id);
  auto report = cover_wrap_checklist_items(book_, dir_, 300, files_);
  EXPECT_EQ(rules(report), (std::vector<std::string>{"cover-barcode-keep-out/warning/back cover"}));
  EXPECT_NE(report.findings[0].message.find("is dark under the 2.00\u00D71.20 in barcode block"),
            std::string::npos);
  art_["back.png"] = {2000, 3000, 255, true};
  EXPECT_NE(cover_wrap_checklist_items(book_, dir_, 300, files_).findings[0].message.find("is dark"),
            std::string::npos);
  art_["back.png"] = {2000, 3000, 255};
  EXPECT_TRUE(cover_wrap_checklist_items(book_, dir_, 300, files_).findings.empty());

  // The block needs its own 2.00 in and the 0.25 in beside the spine, 2.25 in together, so a trim
  // width of 2.2 in is too small.
  book_.export_settings.print.page_settings.trim_width_in = 2.2;
  report = cover_wrap_checklist_items(book_, dir_, 300, files_);
  bool misfit = false;
  // The rule id is shared with the spine's type rules, so the severity and the start of the
  // message are needed to tell this finding apart.
  for (const auto& f : report.findings)
    misfit |= f.rule_id == "cover-trim-safety" && f.severity == PreflightSeverity::error &&
              f.message.rfind("The 2.00\u00D71.20 in barcode block does not fit", 0) == 0;
  EXPECT_TRUE(misfit);
  EXPECT_FALSE(report.ok);
}

// The block of a 6 x 9 paperback sits 0.25 in from the spine and the foot of the 6.125 x 9.25 in
// back panel; an image twice as wide as the panel shows only its middle.
TEST_F(CoverChecks, BarcodeAreaOnTheImage) {
  auto layout = cover_wrap_dimensions(book_, 300);
  // The spine lies at the right of the back panel, so the block's left edge is 6.125 - 0.25 - 2 =
  // 3.875 in. From the bottom of the sheet, its top is 0.125 bleed + 0.25 + 1.2 = 1.575 in. The
  // expected values are fractions of the image, measured from its top left.
  const double x = 3.875 / 6.125, y = (9.25 - 1.575) / 9.25, w = 2 / 6.125, h = 1.2 / 9.25;
  // At 1000 px to the inch the image matches the panel exactly, so nothing is cropped and
  // fractions of the panel are fractions of the image.
  auto fitted = barcode_area_in_image(layout, 6125, 9250);
  ASSERT_TRUE(fitted);
  EXPECT_NEAR(fitted->x, x, 1e-9);
  EXPECT_NEAR(fitted->y, y, 1e-9);
  EXPECT_NEAR(fitted->width, w, 1e-9);
  EXPECT_NEAR(fitted->height, h, 1e-9);
  // Half the width is cropped: the block starts at 3062 + 3875 = 6937 of 12250 px. The full height
  // shows, so the vertical fraction does not change.
  auto wide = barcode_area_in_image(layout, 12250, 9250);
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->x, (3062 + x * 6125) / 12250, 1e-9);  // offset (12250 - 6125) / 2, rounded down
  EXPECT_NEAR(wide->width, w * 6125 / 12250, 1e-9);
  EXPECT_NEAR(wide->y, y, 1e-9);
  // An image without width has no area to place the block on, so the result is empty.
  EXPECT_FALSE(barcode_area_in_image(layout, 0, 9250));

  EXPECT_FALSE(decode_back_cover_art(layout, book_, dir_, files_));
  art("back", {20, 30, 10}, book_.metadata.back_cover_image_asset_id);
  layout = cover_wrap_dimensions(book_, 300);
  auto decoded = decode_back_cover_art(layout, book_, dir_, files_);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 20u);
}

// Named by the book and its folder alone, the checks read the project's own files: the size from
// the picture's header, the tone under the barcode from its pixels.
TEST_F(CoverChecks, TheProjectsOwnFilesServeTheChecks) {
  const auto png = [&](const std::string& id, std::uint32_t width, std::uint32_t height,
                       std::optional<std::string>& slot) {
    RgbaPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(std::size_t{width} * height * 4, 255);
    model::ImageAsset asset;
    asset.id = id;
    asset.filename = id + ".png";
    asset.mime_type = "image/png";
    book_.assets.push_back(asset);
    std::ofstream(dir_ / "assets" / asset.filename, std::ios::binary) << encode_png(picture).value();
    slot = id;
  };
  png("front", 20, 30, book_.metadata.cover_image_asset_id);
  png("back", 40, 60, book_.metadata.back_cover_image_asset_id);
  const CoverWrapChecklist list = cover_wrap_checklist_for(book_, dir_, 300);
  // The list's order is fixed: front cover, back cover, spine. The indexes in this and the later
  // tests rely on it.
  ASSERT_EQ(list.art.size(), 3u);
  EXPECT_EQ(list.art[0].width_px, 20u);
  EXPECT_EQ(list.art[0].state, "lowRes");
  EXPECT_EQ(list.art[1].height_px, 60u);
  EXPECT_EQ(list.barcode.state, "clear");
  const auto layout = cover_wrap_dimensions(book_, 300);
  EXPECT_EQ(check_panel_art(layout, book_, dir_, "back cover"), list.art[1]);
  EXPECT_EQ(decode_back_cover_art(layout, book_, dir_).value().width, 40u);
  // Tone runs up to 1.0 for white, so an all-white picture has a mean of 1.
  EXPECT_NEAR(barcode_area_tone(layout, book_, dir_).value().mean, 1.0, 1e-9);
}

TEST_F(CoverChecks, ChecklistStates) {
  // On KDP, 72 pages fall below the 80-page minimum, 80 pages meet it with a spine of only 0.180
  // in, and 120 pages give 0.270 in, wide enough for type.
  auto spine_state = [&](std::uint32_t pages) {
    return cover_wrap_checklist_for(book_, dir_, pages, files_).spine_text.state;
  };
  std::string title = book_.metadata.title;
  EXPECT_EQ(spine_state(72), "tooFewPages");
  EXPECT_EQ(spine_state(80), "tooNarrow");
  EXPECT_EQ(spine_state(120), "typeset");
  // The fixture sets no author, so clearing the title leaves the spine with no words.
  book_.metadata.title.clear();
  EXPECT_EQ(spine_state(120), "noText");
  book_.metadata.title = title;

  art("front", {1800, 2700}, book_.metadata.cover_image_asset_id);
  art("back", {10, 10}, book_.metadata.back_cover_image_asset_id);
  art_.erase("back.png");
  std::filesystem::remove(dir_ / "assets" / "back.png");
  auto list = cover_wrap_checklist_for(book_, dir_, 72, files_);
  EXPECT_EQ(list.spine_page_count, 72u);
  EXPECT_EQ(list.spine_text.min_pages, 80u);
  const auto& front = list.art[0];
  EXPECT_EQ(front.state, "lowRes");
  // Filling the panel shows about 1788 of the 1800 columns: 1788 / 6.125 and 2700 / 9.25 both come
  // to 291.9. The uncropped width would give 293.9.
  EXPECT_NEAR(*front.dpi, 291.9, 0.05);
  EXPECT_EQ(front.needed_width_px, 1838u);
  EXPECT_EQ(front.needed_height_px, 2775u);
  EXPECT_EQ(list.art[1].state, "missing");
  EXPECT_EQ(list.art[2].state, "colour");
  EXPECT_EQ(list.barcode.state, "noArt");
  EXPECT_FALSE(list.findings.empty());

  // IngramSpark keeps the odd count of 71 and has no page minimum, so the spine is judged on width
  // alone and the JSON carries a null minimum.
  book_.export_settings.print.channel = "ingramspark";
  list = cover_wrap_checklist_for(book_, dir_, 71, files_);
  EXPECT_EQ(list.spine_page_count, 71u);
  EXPECT_FALSE(list.spine_text.min_pages);
  auto json = cover_wrap_checklist_to_json(list);
  // Searching backwards from position 0 can match only at the start, so this also fixes the order
  // of the leading keys.
  EXPECT_EQ(json.rfind(
                "{\"channel\":\"ingramspark\",\"binding\":\"paperback\",\"paper\":\"white\",\"pageCount\":71,"
                "\"spinePageCount\":71,",
                0),
            0u)
      << json;
  EXPECT_NE(json.find("\"spineText\":{\"state\":\"tooNarrow\",\"minPages\":null,\"minTypePt\":7.0,"),
            std::string::npos)
      << json;
}

// Artwork at the panel's full resolution is "ok"; a spine with neither artwork nor colour is
// "plain"; a barcode block 0.0002 in over the back trim does not fit, one within 0.0001 does;
// a chequerboard under the block is dark before it is busy.
TEST_F(CoverChecks, ChecklistEdgesOfArtSpineAndBarcode) {
  art("front", {2000, 3000}, book_.metadata.cover_image_asset_id);
  book_.metadata.spine_color.reset();
  auto list = cover_wrap_checklist_for(book_, dir_, 120, files_);
  EXPECT_EQ(list.art[0].state, "ok");
  // The resolution counts the pixels that show: 1986 of the 2000 columns, over 6.125 in, is 324.2.
  // The height alone would give 3000 / 9.25 = 324.3, outside the tolerance.
  EXPECT_NEAR(*list.art[0].dpi, 324.2, 0.05);
  EXPECT_EQ(list.art[2].state, "plain");

  art("back", {2000, 3000, 255, true}, book_.metadata.back_cover_image_asset_id);
  EXPECT_EQ(cover_wrap_checklist_for(book_, dir_, 120, files_).barcode.state, "dark");
  // The block and its gap need 2.25 in. The picture is dark in both cases, so the first also shows
  // that a block that does not fit is reported ahead of its tone.
  for (const auto& [trim, state] : {std::pair{2.2498f, "doesNotFit"}, std::pair{2.24995f, "dark"}}) {
    book_.export_settings.print.page_settings.trim_width_in = trim;
    EXPECT_EQ(cover_wrap_checklist_for(book_, dir_, 120, files_).barcode.state, state) << trim;
  }
}

// The wrap's two drawing primitives as the page's content receives them: a rectangle given in
// inches lands in points (1 in = 72 pt), filled with the non-zero rule; the placeholder outline is
// brick red, 1 pt wide, and runs through the four corners back to the first.
TEST(CoverWrapPrimitives, FillAndPlaceholderOutline) {
  namespace pw = sorvel::pdfwriter;
  // A number in a PDF object may be held as an integer or a real, so both are read as double. An
  // object of another kind throws and fails the test.
  auto number = [](const pw::PdfObject& object) {
    if (const auto* real = std::get_if<double>(&object.value)) return *real;
    return static_cast<double>(std::get<std::int64_t>(object.value));
  };
  pw::PdfLayer layer;
  const Rect rect{1, 2, 0.5, 0.25};
  fill_cover_rect(layer, rect, {0.957f, 0.937f, 0.902f});
  stroke_placeholder_rect(layer, rect);

  std::vector<std::string> ops;
  for (const auto& operation : layer.operations) ops.push_back(operation.op);
  // The first seven operators are the fill: colour, move, three lines, close, fill. The other
  // eight are the outline: colour, width, move, four lines, then close and stroke.
  EXPECT_EQ(ops, (std::vector<std::string>{"rg", "m", "l", "l", "l", "h", "f", "RG", "w", "m", "l", "l", "l",
                                           "l", "s"}));
  // Stops the test before the fixed indexes below could run past the end of the list.
  ASSERT_EQ(ops.size(), 15u);
  const auto expect_operands = [&](std::size_t at, std::vector<double> expected) {
    const auto& operands = layer.operations[at].operands;
    ASSERT_EQ(operands.size(), expected.size()) << layer.operations[at].op;
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(number(operands[i]), expected[i], 1e-3) << layer.operations[at].op << " " << i;
  };
  expect_operands(0, {0.957, 0.937, 0.902});
  expect_operands(7, {0.651, 0.227, 0.169});
  expect_operands(8, {1.0});
  // The rectangle's far corner is (1 + 0.5) × 72 = 108 and (2 + 0.25) × 72 = 162. The y values are
  // scaled but not flipped.
  const std::vector<std::vector<double>> corners = {{72, 144}, {108, 144}, {108, 162}, {72, 162}, {72, 144}};
  // The fill's four points are operations 1 to 4, its last side being drawn by the close operator.
  // The outline's five are operations 9 to 13, the fifth repeating the first corner.
  for (std::size_t i = 0; i < 4; ++i) expect_operands(1 + i, corners[i]);
  for (std::size_t i = 0; i < 5; ++i) expect_operands(9 + i, corners[i]);
}

}  // namespace
}  // namespace sorvel::domain
