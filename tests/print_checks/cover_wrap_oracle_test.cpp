// The cover wrap of the sample book judged by poppler and qpdf: the page boxes pdfinfo reports,
// a clean qpdf --check, the title and author with non-ASCII letters as pdfinfo reads them, the
// spine text inside the spine, and the placeholders of missing artwork.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "model/book/book.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project.hpp"
#include "src/domain/print_checks/cover_wrap/cover_wrap_pdf.hpp"
#include "src/fonts/faces/resources.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The four numbers after "NAME:" in pdfinfo -box output.
std::vector<double> box(const std::string& info, const std::string& name) {
  auto at = info.find(name + ":");
  std::vector<double> v(4, -1);
  if (at != std::string::npos) {
    std::istringstream in(info.substr(at + name.size() + 1));
    in >> v[0] >> v[1] >> v[2] >> v[3];
  }
  return v;
}

class CoverWrapOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvel-cover-wrap-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    no_assets = project_cover_art_files();  // no assets folder: every artwork is missing
    auto book = model::deserialize_book(commands::sample_book_text());
    ASSERT_TRUE(book);
    book_ = *book;
    auto& print = book_.export_settings.print;
    print.page_settings.trim_width_in = 6;
    print.page_settings.trim_height_in = 9;
    print.paper = "white";
    print.channel = "kdp";
    print.binding = "paperback";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& bytes) {
    auto path = dir_ / "wrap.pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
  model::Book book_;
  CoverArtFiles no_assets;
};

TEST_F(CoverWrapOracle, BoxesCheckTitleAndSpine) {
  book_.metadata.title = "Caf\u00e9 Noir";
  book_.metadata.author_name = "Zo\u00eb \u00c5ngstr\u00f6m";
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, no_assets);
  ASSERT_TRUE(pdf) << pdf.error();
  auto path = write(pdf->bytes);

  // 300 pages of white paper: a 0.6756 in spine, a sheet of 12.9256 by 9.25 in.
  EXPECT_DOUBLE_EQ(pdf->result.width_in, 12.9256);
  EXPECT_EQ(pdf->result.placeholders, (std::vector<std::string>{"back cover", "front cover"}));
  EXPECT_TRUE(pdf->result.spine_typeset);
  auto info = run("pdfinfo -box '" + path.string() + "'");
  auto media = box(info, "MediaBox"), trim = box(info, "TrimBox"), bleed = box(info, "BleedBox");
  EXPECT_NEAR(media[2], 12.9256 * 72, 0.02) << info;
  EXPECT_NEAR(media[3], 9.25 * 72, 0.02) << info;
  EXPECT_NEAR(bleed[2], 12.9256 * 72, 0.02) << info;
  for (int i : {0, 1}) EXPECT_NEAR(trim[i], 9, 0.01) << info;
  EXPECT_NEAR(trim[2], 12.9256 * 72 - 9, 0.02) << info;
  EXPECT_NEAR(trim[3], 9.25 * 72 - 9, 0.02) << info;
  EXPECT_NE(info.find("Caf\u00e9 Noir \u2014 cover wrap"), std::string::npos) << info;
  EXPECT_NE(info.find("Zo\u00eb \u00c5ngstr\u00f6m"), std::string::npos) << info;

  auto check = run("qpdf --check '" + path.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

  // The spine runs from x = 6.125 in to 6.8006 in: the title is found there and nowhere else.
  auto spine = run("pdftotext -x 441 -y 0 -W 48 -H 666 '" + path.string() + "' -");
  EXPECT_NE(spine.find("Caf\u00e9"), std::string::npos) << spine;
  auto front = run("pdftotext -x 500 -y 0 -W 430 -H 666 '" + path.string() + "' -");
  EXPECT_NE(front.find("Front cover artwork missing"), std::string::npos) << front;
  EXPECT_EQ(front.find("Caf\u00e9"), std::string::npos) << front;
}

TEST_F(CoverWrapOracle, NarrowSpineAndGroundwoodHardback) {
  auto thin = render_cover_wrap_pdf(book_, dir_, 60, no_assets);
  ASSERT_TRUE(thin) << thin.error();
  EXPECT_FALSE(thin->result.spine_typeset);

  book_.export_settings.print.paper = "groundwood";
  book_.export_settings.print.binding = "hardback";
  auto refused = render_cover_wrap_pdf(book_, dir_, 200, no_assets);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Groundwood is available for Amazon KDP paperbacks only. Choose another paper for hardbacks or "
            "IngramSpark.");
}

// The wrap for a given page count is written to the output only when it is whole: a thin book's
// wrap lands there with its result, a refused paper leaves the earlier file as it was.
TEST_F(CoverWrapOracle, TheWrapIsWrittenOnlyWhenWhole) {
  const fs::path out = dir_ / "out.pdf";
  auto thin = commands::write_cover_wrap_pdf(book_, dir_.string(), out.string(), 60);
  ASSERT_TRUE(thin) << thin.error();
  EXPECT_EQ(thin->path, out.string());
  EXPECT_EQ(thin->page_count, 60u);
  EXPECT_FALSE(thin->spine_typeset);
  EXPECT_NE(run("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors"),
            std::string::npos);

  std::ofstream(out, std::ios::binary) << "earlier";
  book_.export_settings.print.paper = "groundwood";
  book_.export_settings.print.binding = "hardback";
  EXPECT_FALSE(commands::write_cover_wrap_pdf(book_, dir_.string(), out.string(), 200));
  std::ifstream kept(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "earlier");
}

// A spine colour pasted with white space around it is still the colour the geometry chose:
// pdftoppm finds navy at the top of the spine, and the title is set in white.
TEST_F(CoverWrapOracle, SpineColourWithSurroundingSpaceIsFilled) {
  book_.metadata.spine_color = " #0b1f3a\n";
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, no_assets);
  ASSERT_TRUE(pdf) << pdf.error();
  auto path = write(pdf->bytes);
  // At 20 dpi the spine spans x = 122.5 to 136 px; row 4 lies above any spine type.
  run("pdftoppm -r 20 -singlefile '" + path.string() + "' '" + (dir_ / "wrap").string() + "'");
  std::ifstream in(dir_ / "wrap.ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(magic, "P6");
  ASSERT_GE(pixels.size(), static_cast<std::size_t>(width) * height * 3);
  const std::size_t at = (static_cast<std::size_t>(4) * width + 129) * 3;
  EXPECT_LT(static_cast<unsigned char>(pixels[at]), 40);
  EXPECT_LT(static_cast<unsigned char>(pixels[at + 1]), 60);
  EXPECT_LT(static_cast<unsigned char>(pixels[at + 2]), 90);
  EXPECT_TRUE(pdf->result.spine_typeset);
}

// A JPEG front cover is placed, not replaced by the placeholder; spine artwork whose file is gone
// prints the marked spine with its words along it.
TEST_F(CoverWrapOracle, JpegArtworkAndMarkedSpine) {
  const std::string jpeg =
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/assets/ann.jpg");
  book_.assets.push_back({"front-art", "front.jpg", "image/jpeg", {}, {}, {}});
  book_.assets.push_back({"spine-art", "spine.png", "image/png", {}, {}, {}});
  book_.metadata.cover_image_asset_id = "front-art";
  book_.metadata.spine_image_asset_id = "spine-art";
  fs::create_directories(dir_ / "assets");
  std::ofstream(dir_ / "assets/front.jpg", std::ios::binary) << jpeg;
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, project_cover_art_files());
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(pdf->result.placeholders, (std::vector<std::string>{"back cover", "spine"}));
  auto path = write(pdf->bytes);
  auto images = run("pdfimages -list '" + path.string() + "'");
  EXPECT_NE(images.find("image"), std::string::npos) << images;
  auto spine = run("pdftotext -x 441 -y 0 -W 48 -H 666 '" + path.string() + "' -");
  EXPECT_NE(spine.find("SPINE ARTWORK MISSING"), std::string::npos) << spine;
}

// On a spine too short for its words, the marked spine's words are cut with an ellipsis.
TEST_F(CoverWrapOracle, AShortMarkedSpineEndsItsWordsWithAnEllipsis) {
  book_.export_settings.print.page_settings.trim_height_in = 1.5;
  book_.assets.push_back({"spine-art", "spine.png", "image/png", {}, {}, {}});
  book_.metadata.spine_image_asset_id = "spine-art";
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, no_assets);
  ASSERT_TRUE(pdf) << pdf.error();
  ASSERT_EQ(pdf->result.placeholders.back(), "spine");
  const auto text = run("pdftotext '" + write(pdf->bytes).string() + "' -");
  EXPECT_NE(text.find("SPINE ARTW\u2026"), std::string::npos) << text;
  EXPECT_EQ(text.find("SPINE ARTWORK MISSING"), std::string::npos) << text;
}

// The wrap finds artwork as the cover checks do: a file the checks report missing prints the
// placeholder they announce, whatever bytes a reader could still hand over.
TEST_F(CoverWrapOracle, ArtworkIsFoundAsTheChecksFindIt) {
  const std::string jpeg =
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/assets/ann.jpg");
  book_.assets.push_back({"front-art", "front.jpg", "image/jpeg", {}, {}, {}});
  book_.metadata.cover_image_asset_id = "front-art";
  CoverArtFiles files;
  files.read = [&](const std::filesystem::path&) -> Result<std::string> { return jpeg; };
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, files);
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(pdf->result.placeholders, (std::vector<std::string>{"back cover", "front cover"}));
  fs::create_directories(dir_ / "assets");
  std::ofstream(dir_ / "assets" / "front.jpg", std::ios::binary);
  pdf = render_cover_wrap_pdf(book_, dir_, 300, files);
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(pdf->result.placeholders, (std::vector<std::string>{"back cover"}));
}

// A branch book's wrap, written by the command's writer, carries its mark at the top of the front
// cover and in the PDF's title; a companion book's mark is on the cover only.
TEST_F(CoverWrapOracle, BranchMarkOnFrontCoverAndTitle) {
  book_.metadata.title = "Harbour";
  book_.metadata.experimental_branch = model::ExperimentalBranch{};
  book_.metadata.experimental_branch->name = "Dark ending";
  const std::string path = (dir_ / "wrap.pdf").string();
  auto written = commands::write_cover_wrap_pdf(book_, dir_.string(), path, 300);
  ASSERT_TRUE(written) << written.error();
  // The top inch of the front cover, right of the spine.
  auto top = run("pdftotext -x 500 -y 0 -W 430 -H 72 '" + path + "' -");
  EXPECT_NE(top.find("Experimental branch: Dark ending"), std::string::npos) << top;
  auto info = run("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Harbour \u2014 Experimental branch: Dark ending \u2014 cover wrap"), std::string::npos)
      << info;

  // A title that already carries the mark gets it once.
  book_.metadata.title = "Harbour \u2014 Experimental branch: Dark ending";
  written = commands::write_cover_wrap_pdf(book_, dir_.string(), path, 300);
  ASSERT_TRUE(written) << written.error();
  info = run("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Title:           Harbour \u2014 Experimental branch: Dark ending \u2014 cover wrap\n"),
            std::string::npos)
      << info;

  book_.metadata.title = "Harbour";
  book_.metadata.experimental_branch.reset();
  book_.metadata.world_companion = model::CompanionRecord{};
  book_.metadata.world_companion->branch_label = "Teal: North";
  written = commands::write_cover_wrap_pdf(book_, dir_.string(), path, 300);
  ASSERT_TRUE(written) << written.error();
  top = run("pdftotext -x 500 -y 0 -W 430 -H 72 '" + path + "' -");
  EXPECT_NE(top.find("Teal: North"), std::string::npos) << top;
  info = run("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Title:           Harbour \u2014 cover wrap\n"), std::string::npos) << info;
}

// A long branch name is wrapped between its words also where they are parted by a space outside
// ASCII (here the ideographic space), so no word is broken across lines.
TEST_F(CoverWrapOracle, ABranchMarkWrapsAtUnicodeSpaces) {
  book_.metadata.title = "Harbour";
  std::string mark = "Experimental branch:";
  for (int i = 0; i < 16; ++i) mark += "\u3000lighthouse";
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, no_assets, mark);
  ASSERT_TRUE(pdf) << pdf.error();
  auto front = run("pdftotext -x 500 -y 0 -W 430 -H 300 '" + write(pdf->bytes).string() + "' -");
  std::size_t whole = 0;
  for (auto at = front.find("lighthouse"); at != std::string::npos; at = front.find("lighthouse", at + 1))
    ++whole;
  EXPECT_EQ(whole, 16u) << front;
}

// A branch name of one word wider than the box is broken between its characters: every piece
// stays on the front cover and together they give the whole word.
TEST_F(CoverWrapOracle, ABranchMarkOfOneLongWordIsBrokenByCharacters) {
  const std::string word(120, 'W');
  auto pdf = render_cover_wrap_pdf(book_, dir_, 300, no_assets, "Experimental branch: " + word);
  ASSERT_TRUE(pdf) << pdf.error();
  // The front panel's trim runs from x = 6.8006 in to 12.8006 in (490 pt to 922 pt).
  auto front = run("pdftotext -x 490 -y 0 -W 432 -H 300 '" + write(pdf->bytes).string() + "' -");
  std::string joined;
  std::size_t lines = 0;
  std::istringstream in(front);
  for (std::string line; std::getline(in, line);)
    if (line.find('W') != std::string::npos) {
      joined += line;
      ++lines;
    }
  EXPECT_GE(lines, 2u) << front;
  EXPECT_NE(joined.find(word), std::string::npos) << front;
}

// A face of the style that the PDF writer cannot embed ends the export with the loader's words
// instead of a wrap whose spine lost its text.
TEST_F(CoverWrapOracle, AFontTheWriterRefusesEndsTheExport) {
  std::string bytes = *fonts::builtin_face_bytes("Gelasio", fonts::FaceStyle::Regular);
  // Rename the outline table in the table directory: the face still parses, but has nothing to embed.
  const auto at = bytes.find("glyf");
  ASSERT_TRUE(at != std::string::npos && at < 12 + 16 * 64);
  bytes.replace(at, 4, "glyX");
  fs::create_directories(dir_ / "fonts");
  std::ofstream(dir_ / "fonts" / "Gelasio-Regular.ttf", std::ios::binary) << bytes;
  ASSERT_FALSE(book_.style_profiles.empty());
  for (auto& profile : book_.style_profiles) {
    profile.typography.body_font_family = "Gelasio";
    profile.typography.heading_font_family = "Gelasio";
  }
  auto refused = render_cover_wrap_pdf(book_, dir_, 300, no_assets);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Cannot load the font \"Gelasio\": The font has no outlines that can be embedded.");

  // The spine measure loads the same fonts, so it has no lines to offer either.
  auto layout = cover_wrap_dimensions(book_, 300);
  ASSERT_TRUE(layout.spine_text);
  EXPECT_TRUE(measure_spine_text(book_, dir_, layout).empty());
}

// The spine measure gives the lines the wrap sets: the title, then the author, inside the spine;
// none when the spine is too narrow for text.
TEST_F(CoverWrapOracle, TheSpineMeasureGivesTheWrapsLines) {
  book_.metadata.title = "Harbour";
  book_.metadata.author_name = "A. Writer";
  auto layout = cover_wrap_dimensions(book_, 300);
  const auto lines = measure_spine_text(book_, dir_, layout);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].role, "title");
  EXPECT_EQ(lines[0].text, "Harbour");
  EXPECT_TRUE(lines[0].bold);
  EXPECT_EQ(lines[1].role, "author");
  EXPECT_EQ(lines[1].text, "A. Writer");
  const auto& box = layout.spine_text_box;
  for (const auto& line : lines) {
    EXPECT_NEAR(line.center_x_in, box.x + box.width / 2, 1e-9);
    EXPECT_GT(line.length_in, 0);
  }

  // The checklist lists the same lines.
  const auto checklist = cover_wrap_checklist_for(book_, dir_, 300, no_assets);
  EXPECT_EQ(checklist.spine_text.state, "typeset");
  ASSERT_EQ(checklist.spine_lines.size(), 2u);
  EXPECT_EQ(checklist.spine_lines[1].role, "author");
  EXPECT_EQ(checklist.spine_lines[1].center_x_in, lines[1].center_x_in);
  EXPECT_EQ(checklist.spine_lines[1].length_in, lines[1].length_in);

  auto thin = cover_wrap_dimensions(book_, 24);
  ASSERT_FALSE(thin.spine_text);
  EXPECT_TRUE(measure_spine_text(book_, dir_, thin).empty());
  EXPECT_TRUE(typeset_spine_lines(book_, dir_, thin).empty());
}

}  // namespace
}  // namespace sorvel::domain
