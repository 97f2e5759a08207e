// Figures and photographs in the running text, judged on the exported PDF: pdfimages for the
// pixels and resolution each picture prints at, qpdf's uncompressed page streams for where it
// stands, pdftoppm for what the paper shows through it.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/print_checks/risk/print_risk_report.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/ink_tiff.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;

// Prints small books holding chosen pictures and measures the resulting PDF with outside tools. A
// test describes its pictures as a list of Figure, turns them into blocks with figures_of, and
// hands PrintedBlocks a callback that writes the files and registers the assets. The finished PDF
// is then read back: listed_images gives pixels and resolution, placements_on gives positions in
// millimetres, and rendered pages give colours. Pictures are told apart by their pixel width, so
// the widths within a test differ. Positions in the PDF count up from the foot of the page while
// word boxes and rendered rows count down from its top, so many tests turn one into the other.
constexpr double kMmPerPt = 25.4 / 72;

// Where PrintedBlocks keeps the book of the tag, so that a picture can be written beside it.
fs::path project_of(const std::string& tag) {
  // The tag must be the one given to PrintedBlocks, or the pictures land beside another book. The
  // process id keeps test processes running side by side out of each other's directories.
  return fs::temp_directory_path() / ("sorvel-" + tag + "-" + std::to_string(::getpid())) / "book";
}

// All bytes are zero, the alpha included, so nothing of the picture itself shows and the print
// reveals what it was laid on.
std::string transparent_png(std::uint32_t width, std::uint32_t height) {
  return *domain::encode_png(
      domain::RgbaPicture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)});
}

// One picture of a test. The pixel size is what add_pictures makes the PNG with; tests that write
// their own files leave it 0 or give it for reference. `shape` adjusts the block before it is
// printed and may be empty.
struct Figure {
  std::string asset;
  std::uint32_t width = 0, height = 0;
  std::function<void(model::ImageNode&)> shape;
};

// The figures as blocks, in order.
std::vector<model::ContentNode> figures_of(const std::vector<Figure>& figures) {
  std::vector<model::ContentNode> nodes;
  for (const auto& figure : figures) {
    model::ImageNode image;
    image.id = "fig-" + figure.asset;
    image.asset_id = figure.asset;
    // Calling an empty std::function throws, and many figures are given as `{}` to keep the
    // block's defaults.
    if (figure.shape) figure.shape(image);
    nodes.emplace_back(image);
  }
  return nodes;
}

// Meant for the callback of PrintedBlocks: it writes each PNG beside the book and registers it
// under the figure's asset name. The name must match the asset_id that figures_of gave the block,
// or the block refers to a picture the book does not have.
void add_pictures(model::Book& book, const std::string& tag, const std::vector<Figure>& figures,
                  bool transparent = false) {
  for (const auto& f : figures) {
    test_support::add_png_asset(
        book, project_of(tag), f.asset,
        transparent ? transparent_png(f.width, f.height) : test_support::banded_png(f.width, f.height));
  }
}

// The columns of one pdfimages row that the tests use. The resolution is that of the picture as
// drawn, so together with the pixel width it gives the printed width.
struct Listed {
  int page = 0;
  std::string type;
  std::uint32_t width = 0, height = 0;
  double x_ppi = 0;
};

// pdfimages -list, one row per image (soft masks included, as type "smask"), in drawing order.
std::vector<Listed> listed_images(const fs::path& pdf) {
  std::istringstream lines(run("pdfimages -list '" + pdf.string() + "'"));
  std::vector<Listed> out;
  std::string line;
  // Passes over the two heading lines, the column names and the rule below them.
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Listed row;
    // Columns that no test uses, read as text because some hold words and some numbers. They have
    // to be read in this order to reach the horizontal resolution, the thirteenth column.
    std::string num, color, comp, bpc, enc, interp, object, id;
    if (fields >> row.page >> num >> row.type >> row.width >> row.height >> color >> comp >> bpc >> enc >>
        interp >> object >> id >> row.x_ppi)
      out.push_back(row);
  }
  return out;
}

// The first picture of that pixel width, or null. A soft mask is listed as a row of its own and
// can share its picture's width, hence the check of the type. The pointer leads into `rows`, which
// must outlive it.
const Listed* by_width(const std::vector<Listed>& rows, std::uint32_t width) {
  for (const auto& row : rows)
    if (row.width == width && row.type == "image") return &row;
  return nullptr;
}

// The drawn width in mm of a picture of `pixels` listed at `ppi`.
double drawn_mm(std::uint32_t pixels, double ppi) { return pixels / ppi * 25.4; }

// Since y counts up from the foot of the page, a picture's top is at y + height, and of two
// pictures the lower one has the smaller y.
struct Placement {
  double x = 0, y = 0, width = 0, height = 0;  // mm, lower-left corner
};

// Each image drawn on the page, from the "w 0 0 h x y cm /Im Do" of its uncompressed stream.
std::vector<Placement> placements_on(const fs::path& pdf, int page) {
  // The one page is written to a file beside the PDF, replaced at each call. qpdf's QDF form
  // leaves the content stream uncompressed, so the drawing operators can be searched as text.
  const fs::path qdf = pdf.string() + ".qdf";
  run("qpdf --qdf --object-streams=disable --pages '" + pdf.string() + "' " + std::to_string(page) + " -- '" +
      pdf.string() + "' '" + qdf.string() + "'");
  const std::string text = run("cat '" + qdf.string() + "'");
  // The two zeros admit only pictures drawn upright, without turn or skew. "144 0 0 72 36 500 cm",
  // then "/Im Do", is a picture 144 pt wide and 72 pt high at (36, 500): 50.8 × 25.4 mm, 12.7 mm
  // from the left. The \s* lets the drawing operator stand on the next line.
  static const std::regex cm(R"(([-\d.]+) 0 0 ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s*/\S+ Do)");
  std::vector<Placement> out;
  // The matches come in the order of the stream, so the first placement is the picture drawn
  // first; several tests rely on that when they index the result.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), cm); it != std::sregex_iterator(); ++it) {
    out.push_back({std::stod((*it)[3]) * kMmPerPt, std::stod((*it)[4]) * kMmPerPt,
                   std::stod((*it)[1]) * kMmPerPt, std::stod((*it)[2]) * kMmPerPt});
  }
  return out;
}

// Uses one picture far wider than the text block as the ruler for the others, so the test needs no
// knowledge of the page's margins.
TEST(Figures, SizesFollowTheWidthShareAndNeverEnlargeWithoutOne) {
  const std::string tag = "figure-sizes";
  // Each picture a different width so that pdfimages tells them apart (and none are folded).
  const std::vector<Figure> figures{
      {"full", 6000, 100, {}},                                          // wider than the text block
      {"natural", 600, 300, {}},                                        // 50.8 mm: printed as it is
      {"over", 601, 300, [](auto& i) { i.width_pct = 150; }},           // treated as absent
      {"infinite", 602, 300, [](auto& i) { i.width_pct = INFINITY; }},  // likewise
      {"tiny", 603, 300, [](auto& i) { i.width_pct = 3; }},             // raised to 10 %
      {"eighty", 604, 300, [](auto& i) { i.width_pct = 80; }},          // enlarged past 300 dpi
      {"half", 605, 300, [](auto& i) { i.width_pct = 49.6f; }},         // counted as 50 %
  };
  test_support::PrintedBlocks printed(tag, figures_of(figures),
                                      [&](model::Book& book) { add_pictures(book, tag, figures); });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  const Listed* full = by_width(rows, 6000);
  ASSERT_NE(full, nullptr) << run("pdfimages -list '" + printed.pdf.string() + "'");
  // The block's width follows from the resolution the shrunk picture ended at: at 1500 dots per
  // inch, 6000 pixels would be 101.6 mm.
  const double text_width = drawn_mm(6000, full->x_ppi);
  EXPECT_GT(text_width, 80);

  // Keyed by pixel width. Shares that are out of range or not finite leave the size at pixels /
  // 300 inches: 601 gives 50.9 mm. The shares of 3, 80 and 49.6 are expected as 10, 80 and 50 % of
  // the measured block.
  const std::map<std::uint32_t, double> expected_mm{{600, 50.8},
                                                    {601, 601 / 300.0 * 25.4},
                                                    {602, 602 / 300.0 * 25.4},
                                                    {603, 0.10 * text_width},
                                                    {604, 0.80 * text_width},
                                                    {605, 0.50 * text_width}};
  for (const auto& [width, mm] : expected_mm) {
    // Rounding moves the listed resolution by at most half a dot: at 300 that is under 0.2 %, well
    // inside the 1 % allowed below.
    const Listed* row = by_width(rows, width);
    ASSERT_NE(row, nullptr) << width;
    // pdfimages rounds the resolution to whole dots per inch.
    EXPECT_NEAR(drawn_mm(width, row->x_ppi), mm, mm * 0.01) << width;
  }
}

// Takes the edges of the text block from the pictures set left and right, then checks the centred
// picture and the portrait against them.
TEST(Figures, AlignmentPlacesBlockPicturesAndPortraitsStayCentredAndRound) {
  const std::string tag = "figure-align";
  const std::vector<Figure> figures{
      {"left", 300, 150, [](auto& i) { i.align = "left"; }},
      {"right", 301, 150, [](auto& i) { i.align = "right"; }},
      {"centre", 302, 150, {}},
      // A portrait is cut to its centred square, at most 165 pt wide, centred whatever `align` says.
      {"portrait", 1200, 1600,
       [](auto& i) {
         i.display_style = "portrait";
         i.align = "left";
       }},
  };
  test_support::PrintedBlocks printed(tag, figures_of(figures),
                                      [&](model::Book& book) { add_pictures(book, tag, figures); });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  // Found by 1200, the shorter side of the 1200 × 1600 source: cutting to the square leaves the
  // width and takes 400 rows off the height.
  const Listed* portrait = by_width(rows, 1200);
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->height, 1200u);

  const auto placed = placements_on(printed.pdf, by_width(rows, 300)->page);
  ASSERT_GE(placed.size(), 3u);
  // Indexed by the order of drawing, which is the order of the figures. All three have to be on
  // one page for these indices to hold.
  const Placement &left = placed[0], &right = placed[1], &centre = placed[2];
  const auto portraits = placements_on(printed.pdf, portrait->page);
  ASSERT_FALSE(portraits.empty());
  // The portrait is the last figure of the book, so it is the last picture on its page whether or
  // not it shares that page with the others.
  const Placement& round = portraits.back();
  // The left picture begins at the block's left edge and the right one ends at its right edge, so
  // the two together span the block.
  const double text_left = left.x, text_right = right.x + right.width;
  EXPECT_GT(text_right - text_left, 80);
  // Centred means equal room on both sides, whatever the picture's width.
  EXPECT_NEAR(centre.x - text_left, text_right - (centre.x + centre.width), 0.05);
  // 165 pt × 25.4 / 72 is 58.208 mm. The source is 1200 pixels, or 101.6 mm at 300 dots per inch,
  // so the limit decides the size here.
  EXPECT_NEAR(round.width, 58.208336, 0.05);
  EXPECT_NEAR(round.height, round.width, 0.05);
  // Facing pages swap their margins: on a page of the other side the text block is mirrored.
  double its_left = text_left, its_right = text_right;
  // An odd and an even page differ in which margin is the inner one. On a page 152 mm wide, a
  // block from 22 to 137 mm on one side runs from 15 to 130 mm on the other.
  if (portrait->page % 2 != by_width(rows, 300)->page % 2) {
    double page_width_pt = 0;
    // The width stays 0 if no such line is read, and the assertion below then stops the test
    // before the mirrored edges are worked out.
    std::sscanf(run("pdfinfo '" + printed.pdf.string() + "' | grep 'Page size'").c_str(), "Page size: %lf",
                &page_width_pt);
    const double page_width = page_width_pt * kMmPerPt;
    ASSERT_GT(page_width, text_right);
    its_left = page_width - text_right;
    its_right = page_width - text_left;
  }
  EXPECT_NEAR(round.x - its_left, its_right - (round.x + round.width), 0.05);
  // Cut round: the square's corner shows white, its centre the picture.
  const auto rendered = test_support::rendered_page(printed.pdf.string(), portrait->page, 72);
  ASSERT_GT(rendered.width, 0u);
  // Turns millimetres from the lower left into a pixel at 72 dots per inch, one pixel to the
  // point. Rendered rows count from the top, so y is taken from the height.
  const auto pixel = [&](double x_mm, double y_mm) {
    return rendered.at(static_cast<std::size_t>(x_mm / 25.4 * 72),
                       rendered.height - static_cast<std::size_t>(y_mm / 25.4 * 72));
  };
  // Three millimetres in from both sides of the square is about 37 mm from its centre, while the
  // circle's radius is about 29 mm, so this point lies outside the cut. The sum of the channels
  // must exceed 750 of 765.
  const unsigned char* corner = pixel(round.x + 3, round.y + round.height - 3);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 3 * 250);
  // The centre must be clearly darker than paper, at most an average of 230 a channel; otherwise a
  // portrait that printed as a white square would pass the corner check.
  const unsigned char* middle = pixel(round.x + round.width / 2, round.y + round.height / 2);
  EXPECT_LT(middle[0] + middle[1] + middle[2], 3 * 230);
  // Each picture's top stands 2 mm and half a line below the one before.
  EXPECT_GT(left.y, right.y + right.height + 2);
}

// Below a block picture stand its 2 mm and half a base size (11 pt), whatever the line spacing:
// the next picture's top is that far below this one's foot.
TEST(Figures, APictureIsFollowedByTwoMillimetresAndHalfABaseSize) {
  const std::string tag = "figure-after";
  const std::vector<Figure> figures{{"upper", 300, 150, {}}, {"lower", 301, 150, {}}};
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    add_pictures(book, tag, figures);
    // The doubled line spacing is what tells the two rules apart: half a base size is 5.5 pt, half
    // a line at this spacing would be 11 pt.
    for (auto& style : book.style_profiles) style.typography.line_height_multiplier = 2;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_NE(by_width(rows, 300), nullptr);
  const auto placed = placements_on(printed.pdf, by_width(rows, 300)->page);
  ASSERT_GE(placed.size(), 2u);
  const Placement &upper = placed[0], &lower = placed[1];
  // From the foot of the upper picture to the top of the lower: 2 mm and 5.5 pt, which is 1.94 mm,
  // so 3.94 mm. Half a line of the doubled spacing would give 5.88 mm.
  EXPECT_NEAR(upper.y - (lower.y + lower.height), 2 + 0.5 * 11 * kMmPerPt, 0.05);
}

TEST(Figures, TheCaptionFollowsThePicturesAlignmentBelowItsRoom) {
  const std::string tag = "figure-caption";
  // One picture, aligned right, with a caption of a single word that can be looked up on the page
  // and whose right edge is the end of its line.
  const std::vector<Figure> figures{{"captioned", 300, 150, [](auto& i) {
                                       i.align = "right";
                                       i.caption = "Rightcaption";
                                       i.caption_style = "normal";
                                     }}};
  test_support::PrintedBlocks printed(tag, figures_of(figures),
                                      [&](model::Book& book) { add_pictures(book, tag, figures); });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_NE(by_width(rows, 300), nullptr);
  const int page = by_width(rows, 300)->page;
  const auto placed = placements_on(printed.pdf, page);
  ASSERT_FALSE(placed.empty());
  const Placement& picture = placed.back();
  // The boxes are in points with y measured down from the top of the page, unlike the placements.
  const auto words = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(words.count("Rightcaption"));
  const auto& caption = words.at("Rightcaption");
  double page_height_pt = 0;
  std::sscanf(run("pdfinfo '" + printed.pdf.string() + "' | grep 'Page size'").c_str(),
              "Page size: %*f x %lf", &page_height_pt);
  // Set flush right with the picture, starting below the picture and its 2 mm.
  EXPECT_NEAR(caption.x_max * kMmPerPt, picture.x + picture.width, 0.5);
  // The caption's top is turned to count up from the foot of the page, as the picture's y does. It
  // must lie on the page and more than 2 mm below the picture's foot.
  EXPECT_GT((page_height_pt - caption.y_min) * kMmPerPt, 0);
  EXPECT_LT((page_height_pt - caption.y_min) * kMmPerPt, picture.y - 2);
}

// Needed to turn positions counted from the foot of the page into positions from its top. Without
// a page size in pdfinfo's answer the result is 0.
double page_height_mm(const fs::path& pdf) {
  double height_pt = 0;
  std::sscanf(run("pdfinfo '" + pdf.string() + "' | grep 'Page size'").c_str(), "Page size: %*f x %lf",
              &height_pt);
  return height_pt * kMmPerPt;
}

// A paragraph with a single run of plain text. The text may be empty, which one test uses for a
// blank paragraph between two others.
model::ContentNode paragraph_of(const std::string& id, const std::string& text) {
  model::Paragraph paragraph;
  paragraph.id = id;
  paragraph.runs.emplace_back();
  paragraph.runs.back().text = text;
  return paragraph;
}

// Words that appear nowhere else in the book, so that their boxes tell where the text ran.
std::string flowing_words(int count) {
  // Three words are "flowax flowbx flowcx"; after 26 the letters start again, so longer texts
  // repeat words. Tests therefore recognise them by the prefix "flow" and look at every box, not
  // at one box per word.
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i ? " " : "") + std::string("flow") + static_cast<char>('a' + i % 26) + "x";
  return text;
}

std::function<void(model::Book&)> without_drop_cap(const std::string& tag,
                                                   const std::vector<Figure>& figures) {
  // Captures copies, since the returned function outlives the arguments: one caller passes an
  // empty list that exists only for the call.
  return [=](model::Book& book) {
    add_pictures(book, tag, figures);
    // A drop cap would set the first letter of a paragraph apart from its word, and the tests look
    // whole words up by their text.
    for (auto& style : book.style_profiles) style.drop_cap.reset();
  };
}

// Prints the same book with the picture on either side and sorts the words of its page by height:
// those level with the picture must keep clear of it, those well below must use the full width.
TEST(Figures, TextFlowsBesideAWrappedPictureAndReturnsToTheFullMeasureBelowIt) {
  for (const std::string side : {"left", "right"}) {
    SCOPED_TRACE(side);
    const std::string tag = "figure-wrap-" + side;
    // The lambda refers to the loop's `side`. That holds because figures_of runs it within the
    // same turn of the loop.
    const std::vector<Figure> figures{{"wrapped", 600, 450, [&](auto& i) {
                                         i.wrap = side;
                                         i.width_pct = 40;
                                         i.caption = "Wrapcaption";
                                       }}};
    // A short paragraph and others that each stay on the page: they go on beside the picture
    // where the first ends (a paragraph that passes to the next page is set below it instead).
    auto nodes = figures_of(figures);
    // Its first word begins with "flow" as well, so it is measured together with the words of the
    // paragraphs that follow.
    nodes.push_back(paragraph_of("short", "flowstart words"));
    for (int i = 0; i < 8; ++i) nodes.push_back(paragraph_of("more" + std::to_string(i), flowing_words(20)));
    test_support::PrintedBlocks printed(tag, nodes, without_drop_cap(tag, figures));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto rows = listed_images(printed.pdf);
    ASSERT_NE(by_width(rows, 600), nullptr);
    const int page = by_width(rows, 600)->page;
    const auto placed = placements_on(printed.pdf, page);
    ASSERT_FALSE(placed.empty());
    const Placement& picture = placed.back();
    const double height = page_height_mm(printed.pdf);
    // The placement is turned to count from the top, as the word boxes do. With a 200 mm page, a
    // picture 40 mm high whose foot is at y = 120 runs from 40 to 80 mm.
    const double top = height - (picture.y + picture.height), bottom = height - picture.y;  // mm from the top
    const double gap = 11 * 0.35277778;                                                     // one body em

    int beside = 0;
    // Starting values that cannot pass: if no word runs below the picture, or the caption is not
    // found, the checks after the loop fail instead of passing unseen.
    double below_left = 1e9, below_right = 0, caption_left = -1, caption_top = 0;
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      const double x_min = box.x_min * kMmPerPt, x_max = box.x_max * kMmPerPt;
      // A word belongs to the picture's height by its middle, so a line that merely touches the
      // picture's top or foot is judged by where most of it lies.
      const double y = (box.y_min + box.y_max) / 2 * kMmPerPt;
      if (word == "Wrapcaption") {
        caption_left = x_min;
        caption_top = box.y_min * kMmPerPt;
      }
      if (word.rfind("flow", 0) != 0) continue;
      if (y > top && y < bottom) {
        ++beside;
        if (side == "left") {
          // The room between picture and text is one body size, 3.88 mm. The 0.3 mm allows for the
          // word box not starting exactly at the edge of its line.
          EXPECT_GT(x_min, picture.x + picture.width + gap - 0.3) << word;
        } else {
          EXPECT_LT(x_max, picture.x - gap + 0.3) << word;
        }
      } else if (y > bottom + 12) {  // below the caption
        below_left = std::min(below_left, x_min);
        below_right = std::max(below_right, x_max);
      }
    }
    // Guards the checks inside the loop, which would say nothing if no word stood level with the
    // picture.
    EXPECT_GE(beside, 5) << "lines set beside the picture";
    // Below it the lines span the text block again: from the picture's edge on its side to the
    // other edge past it.
    if (side == "left") {
      EXPECT_NEAR(below_left, picture.x, 0.5);
      // The picture is 40 % of the block, so the block is 2.5 picture widths. Words reaching past
      // 2.4 of them show that the lines have gone back to the full width.
      EXPECT_GT(below_right, picture.x + picture.width * 2.4);
    } else {
      EXPECT_NEAR(below_right, picture.x + picture.width, 0.5);
      // The mirror case: the block begins 1.5 picture widths to the left of a picture set on the
      // right, and the words must start beyond 1.4.
      EXPECT_LT(below_left, picture.x - picture.width * 1.4);
    }
    // The caption under the picture, flush with its left edge.
    EXPECT_NEAR(caption_left, picture.x, 0.5);
    EXPECT_GT(caption_top, bottom);
  }
}

// Compares the lines before and after an empty paragraph. Each paragraph is one word, so each
// takes a single line beside the picture.
TEST(Figures, AnEmptyParagraphBesideAWrappedPictureTakesNoLine) {
  for (const std::string side : {"left", "right"}) {
    SCOPED_TRACE(side);
    const std::string tag = "figure-wrap-empty-" + side;
    const std::vector<Figure> figures{{"wrapped", 600, 450, [&](auto& i) {
                                         i.wrap = side;
                                         i.width_pct = 40;
                                       }}};
    auto nodes = figures_of(figures);
    nodes.push_back(paragraph_of("before", "flowbefore"));
    nodes.push_back(paragraph_of("empty", ""));
    nodes.push_back(paragraph_of("after", "flowafter"));
    test_support::PrintedBlocks printed(tag, nodes, [&](model::Book& book) {
      // The shared callback is made and run on the spot, and the typography is set after it.
      without_drop_cap(tag, figures)(book);
      for (auto& style : book.style_profiles) {
        // These four values fix the distance between lines: 11 pt × 1.5 is 16.5 pt, with nothing
        // added between paragraphs and no indent to move the first word.
        style.typography.base_font_size_pt = 11;
        style.typography.line_height_multiplier = 1.5f;
        style.typography.paragraph_spacing_em = 0;
        style.typography.first_line_indent_em = 0;
      }
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("flowbefore");
    ASSERT_GT(page, 0);
    const auto words = test_support::word_boxes(printed.pdf.string(), page);
    ASSERT_TRUE(words.count("flowbefore") && words.count("flowafter"));
    // One leading (16.5 pt) from line to line, and both still beside the picture.
    EXPECT_NEAR(words.at("flowafter").y_max - words.at("flowbefore").y_max, 16.5, 0.3);
    // Had the empty paragraph taken a line, the distance above would be 33 pt. The equal left
    // edges show that the later word has not returned to the full width.
    EXPECT_NEAR(words.at("flowafter").x_min, words.at("flowbefore").x_min, 0.1);
  }
}

TEST(Figures, ACentreWrappedPictureStaysInsideTheTextBlock) {
  const std::string tag = "figure-wrap-centre";
  // The first picture fills the text block and serves as its measure; the other two hang at
  // different places across it.
  const std::vector<Figure> figures{
      {"full", 6000, 100, {}},
      // 40 % wide: centred at 10 % it would stand out of the block, so its centre moves to 20 %.
      {"edge", 600, 200,
       [](auto& i) {
         i.wrap = "center";
         i.width_pct = 40;
         i.wrap_x_percent = 10;
       }},
      {"inner", 601, 200,
       [](auto& i) {
         i.wrap = "center";
         i.width_pct = 40;
         i.wrap_x_percent = 70;
       }},
  };
  test_support::PrintedBlocks printed(tag, figures_of(figures), without_drop_cap(tag, figures));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_NE(by_width(rows, 6000), nullptr);
  // The placements are compared with the ruler's edges, which hold for its own page alone, since
  // facing pages can have different margins.
  ASSERT_EQ(by_width(rows, 601)->page, by_width(rows, 6000)->page);
  const auto placed = placements_on(printed.pdf, by_width(rows, 6000)->page);
  ASSERT_EQ(placed.size(), 3u);
  const double left = placed[0].x, text_width = placed[0].width;
  EXPECT_NEAR(placed[1].width, 0.4 * text_width, 0.1);
  // The centre moved to 20 % less half the picture's 40 % leaves its left edge exactly on the edge
  // of the block.
  EXPECT_NEAR(placed[1].x, left, 0.1);
  // At 70 % the picture runs from 50 to 90 % of the block, which fits, so its centre stays where
  // it was asked for.
  EXPECT_NEAR(placed[2].x + placed[2].width / 2, left + 0.7 * text_width, 0.1);
}

// The same reading of word boxes as for pictures at the side, but each word level with the picture
// is sorted to the left or the right of it.
TEST(Figures, TextRunsOnBothSidesOfACentreWrappedPicture) {
  const std::string tag = "figure-wrap-around";
  const std::vector<Figure> figures{{"middle", 600, 450, [](auto& i) {
                                       i.wrap = "center";
                                       // Leaves 70 % of the block for text, so there is room for
                                       // words on both sides.
                                       i.width_pct = 30;
                                     }}};
  auto nodes = figures_of(figures);
  // One long paragraph, so the lines on both sides come from the same flow of text.
  nodes.push_back(paragraph_of("around", flowing_words(120)));
  test_support::PrintedBlocks printed(tag, nodes, without_drop_cap(tag, figures));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_NE(by_width(rows, 600), nullptr);
  const int page = by_width(rows, 600)->page;
  const auto placed = placements_on(printed.pdf, page);
  ASSERT_FALSE(placed.empty());
  const Placement& picture = placed.back();
  const double height = page_height_mm(printed.pdf);
  const double top = height - (picture.y + picture.height), bottom = height - picture.y;
  const double gap = 11 * 0.35277778;
  int left_of = 0, right_of = 0;
  for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
    const double y = (box.y_min + box.y_max) / 2 * kMmPerPt;
    // Skips other words, and those whose middle lies above or below the picture, where the lines
    // may use the whole width.
    if (word.rfind("flow", 0) != 0 || y < top || y > bottom) continue;
    const double x_min = box.x_min * kMmPerPt, x_max = box.x_max * kMmPerPt;
    // A word that ends before the picture is on its left; any other is taken as being on the
    // right. A word running into the picture falls into the second case and fails the distance
    // check there.
    if (x_max < picture.x) {
      ++left_of;
      EXPECT_LT(x_max, picture.x - gap + 0.3) << word;
    } else {
      ++right_of;
      EXPECT_GT(x_min, picture.x + picture.width + gap - 0.3) << word;
    }
  }
  // Several lines of words on each side of it.
  EXPECT_GE(left_of, 8);
  EXPECT_GE(right_of, 8);
}

TEST(Figures, ABlockThatIsNotAParagraphStartsBelowAWrappedPicture) {
  const std::string tag = "figure-wrap-ends";
  // 600 × 450 pixels scaled to 40 % of the block is three quarters as high as it is wide, far
  // taller than the single line set beside it, so there is still room beside the picture when the
  // quotation comes.
  const std::vector<Figure> figures{{"wrapped", 600, 450, [](auto& i) {
                                       i.wrap = "left";
                                       i.width_pct = 40;
                                     }}};
  auto nodes = figures_of(figures);
  nodes.push_back(paragraph_of("beside", "flowbeside"));
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs.emplace_back();
  quote.runs.back().text = "Quotedbelow";
  nodes.emplace_back(quote);
  test_support::PrintedBlocks printed(tag, nodes, without_drop_cap(tag, figures));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_NE(by_width(rows, 600), nullptr);
  const int page = by_width(rows, 600)->page;
  const auto placed = placements_on(printed.pdf, page);
  ASSERT_FALSE(placed.empty());
  // Measured from the top, to be compared with the word boxes.
  const double bottom = page_height_mm(printed.pdf) - placed.back().y;  // mm from the top
  const auto words = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(words.count("flowbeside") && words.count("Quotedbelow"));
  // The paragraph ends above the picture's foot, so the wrap was in force when the quotation
  // followed. The quotation must then start below the foot, though there was room left beside the
  // picture.
  EXPECT_LT(words.at("flowbeside").y_max * kMmPerPt, bottom);
  EXPECT_GT(words.at("Quotedbelow").y_min * kMmPerPt, bottom);
}

TEST(Figures, APictureThatCannotBeReadLeavesABlankOfEightLinesWithItsCaption) {
  const std::string tag = "figure-missing";
  // A block whose asset_id has no asset in the book, standing between two one-word paragraphs that
  // mark where the blank begins and ends.
  model::ImageNode lost;
  lost.id = "lost";
  lost.asset_id = "not-in-the-book";
  lost.caption = "Lostcaption";
  const std::vector<model::ContentNode> nodes{paragraph_of("before", "Beforeblank"), lost,
                                              paragraph_of("after", "Afterblank")};
  // No figures are added, so the callback does nothing but remove the drop cap.
  test_support::PrintedBlocks printed(tag, nodes, without_drop_cap(tag, {}));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Beforeblank");
  ASSERT_GT(page, 0);
  const auto words = test_support::word_boxes(printed.pdf.string(), page);
  // All three words must be on the page of the first, since heights on different pages cannot be
  // compared.
  ASSERT_TRUE(words.count("Lostcaption") && words.count("Afterblank"));
  // Eight body sizes (11 pt) of blank, then the caption, then the text.
  EXPECT_GT(words.at("Lostcaption").y_min - words.at("Beforeblank").y_max, 8 * 11);
  // The text goes on after the caption; the blank and the caption both keep their room.
  EXPECT_GT(words.at("Afterblank").y_min, words.at("Lostcaption").y_max);
}

// A GIF (the first frame) and a WebP, which the import and the e-book take, print their pixels:
// a two-pixel red and green GIF and a blue WebP, each at half the text width, read back by pdftoppm.
TEST(Figures, GifAndWebpPicturesPrintTheirPixels) {
  const std::string tag = "figure-gif-webp";
  // The length is given because the data holds zero bytes, at which a string made from the pointer
  // alone would end.
  const std::string gif(
      "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\xff\x00,"
      "\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
      35);
  std::vector<std::uint8_t> blue(8 * 8 * 4);
  // Sets the blue and alpha bytes of each pixel and leaves red and green at 0, so the picture is
  // opaque pure blue.
  for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
  std::uint8_t* encoded = nullptr;
  // The lossless encoder keeps the colour exact. The stride is 32 bytes, 8 pixels of 4. The buffer
  // belongs to libwebp, so it is copied into the string first and then given back with WebPFree.
  const std::size_t size = WebPEncodeLosslessRGBA(blue.data(), 8, 8, 32, &encoded);
  const std::string webp(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  // The pixel sizes are for reference, since the files are written by hand below. Half the text
  // width makes pictures of 2 and 8 pixels large enough to sample.
  const std::vector<Figure> figures{{"gif", 2, 1, [](auto& i) { i.width_pct = 50; }},
                                    {"webp", 8, 8, [](auto& i) { i.width_pct = 50; }}};
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    fs::create_directories(project_of(tag) / "assets");
    for (const auto& [id, bytes, type] :
         {std::tuple{"gif", gif, "image/gif"}, std::tuple{"webp", webp, "image/webp"}}) {
      // The id also serves as the extension, giving "gif.gif" and "webp.webp", and the asset
      // registered below must carry the same file name.
      std::ofstream(project_of(tag) / "assets" / (std::string(id) + "." + id), std::ios::binary) << bytes;
      model::ImageAsset asset;
      asset.id = id;
      asset.filename = std::string(id) + "." + id;
      asset.mime_type = type;
      book.assets.push_back(asset);
    }
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_NE(by_width(rows, 2), nullptr) << run("pdfimages -list '" + printed.pdf.string() + "'");
  ASSERT_NE(by_width(rows, 8), nullptr);
  const int page = by_width(rows, 2)->page;
  // Both are sampled from one rendered page, and the placements of that page must be exactly these
  // two.
  ASSERT_EQ(by_width(rows, 8)->page, page);
  const auto placed = placements_on(printed.pdf, page);
  ASSERT_EQ(placed.size(), 2u);
  const auto rendered = test_support::rendered_page(printed.pdf.string(), page, 36);
  ASSERT_GT(rendered.width, 0u);
  const double px_per_mm = 36 / 25.4;
  // Samples at a share of the width and at half the height. At 36 dots per inch a millimetre is
  // about 1.4 pixels, and the row is counted from the top of the page.
  const auto colour_at = [&](const Placement& p, double across) {
    const auto* pixel =
        rendered.at(static_cast<std::size_t>((p.x + p.width * across) * px_per_mm),
                    rendered.height - static_cast<std::size_t>((p.y + p.height / 2) * px_per_mm));
    return std::vector<int>{pixel[0], pixel[1], pixel[2]};
  };
  // Drawn in order: the GIF above the WebP.
  const Placement& first = placed[0].y > placed[1].y ? placed[0] : placed[1];
  // The larger y is the higher place on the page, so the pair is sorted by height and does not
  // depend on the order in the stream.
  const Placement& second = placed[0].y > placed[1].y ? placed[1] : placed[0];
  const auto near = [](const std::vector<int>& got, std::vector<int> wanted) {
    // Each channel may be off by 8 of 255, which leaves room for rounding in scaling and rendering
    // but not for another colour.
    for (std::size_t i = 0; i < 3; ++i)
      if (std::abs(got[i] - wanted[i]) > 8) return false;
    return true;
  };
  // A quarter and three quarters across are the middles of the two source pixels, as far as
  // possible from the edge where they meet.
  EXPECT_TRUE(near(colour_at(first, 0.25), {255, 0, 0}));
  EXPECT_TRUE(near(colour_at(first, 0.75), {0, 255, 0}));
  EXPECT_TRUE(near(colour_at(second, 0.5), {0, 0, 255}));
}

// An 8 × 8 TIFF of one colour, written by libtiff itself.
void write_tiff(const fs::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The function returns void because gtest's ASSERT macros need that; a failed one leaves this
  // function, not the calling test.
  TIFF* file = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  TIFFSetField(file, TIFFTAG_IMAGEWIDTH, 8);
  TIFFSetField(file, TIFFTAG_IMAGELENGTH, 8);
  TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  // The samples lie together pixel by pixel, which is the layout of the row built below: r, g, b,
  // eight times over, 24 bytes.
  TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // All eight rows go into a single strip.
  TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, 8);
  std::vector<std::uint8_t> row;
  for (int x = 0; x < 8; ++x) row.insert(row.end(), {r, g, b});
  for (std::uint32_t y = 0; y < 8; ++y) ASSERT_EQ(TIFFWriteScanline(file, row.data(), y, 0), 1);
  // Closing writes out the remaining data and the directory; until then the file is not a complete
  // TIFF.
  TIFFClose(file);
}

// Registers the asset only. The caller writes the file itself into the project's assets directory,
// under the same name.
void add_asset_file(model::Book& book, const std::string& id, const std::string& name,
                    const std::string& type) {
  model::ImageAsset asset;
  asset.id = id;
  asset.filename = name;
  asset.mime_type = type;
  book.assets.push_back(asset);
}

// An SVG is drawn at 300 dpi, so that it prints at its own size as sharp as a picture should; a
// TIFF prints its pixels. Both once printed as a blank place.
TEST(Figures, SvgAndTiffPicturesPrintTheirPixels) {
  const std::string tag = "figure-svg-tiff";
  // 96 × 48 at the renderer's 96 dpi: an inch by half an inch, red then green.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"48\">"
      "<rect width=\"48\" height=\"48\" fill=\"#ff0000\"/><rect x=\"48\" width=\"48\" height=\"48\" "
      "fill=\"#00ff00\"/></svg>";
  // The drawing's own size sets its pixels: 96 of its units are an inch, so 300 × 150 are
  // expected. The TIFF is 8 pixels wide and is enlarged to half the text width.
  const std::vector<Figure> figures{{"drawing", 300, 150, {}},
                                    {"scan", 8, 8, [](auto& i) { i.width_pct = 50; }}};
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    const fs::path assets = project_of(tag) / "assets";
    fs::create_directories(assets);
    std::ofstream(assets / "drawing.svg", std::ios::binary) << svg;
    write_tiff(assets / "scan.tif", 0, 0, 255);
    add_asset_file(book, "drawing", "drawing.svg", "image/svg+xml");
    add_asset_file(book, "scan", "scan.tif", "image/tiff");
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  const Listed* drawing = by_width(rows, 300);
  ASSERT_NE(drawing, nullptr) << run("pdfimages -list '" + printed.pdf.string() + "'");
  EXPECT_EQ(drawing->height, 150u);
  // An inch drawn with 300 pixels and printed as an inch. Had it been drawn at 96 pixels and
  // enlarged, the width of 300 would not be found at all.
  EXPECT_NEAR(drawing->x_ppi, 300, 1);
  ASSERT_NE(by_width(rows, 8), nullptr);
  const int page = drawing->page;
  ASSERT_EQ(by_width(rows, 8)->page, page);
  const auto placed = placements_on(printed.pdf, page);
  ASSERT_EQ(placed.size(), 2u);
  const auto rendered = test_support::rendered_page(printed.pdf.string(), page, 36);
  ASSERT_GT(rendered.width, 0u);
  const double px_per_mm = 36 / 25.4;
  // The same sampling as for the GIF and the WebP: a share of the width, at half the height, at 36
  // dots per inch.
  const auto colour_at = [&](const Placement& p, double across) {
    const auto* pixel =
        rendered.at(static_cast<std::size_t>((p.x + p.width * across) * px_per_mm),
                    rendered.height - static_cast<std::size_t>((p.y + p.height / 2) * px_per_mm));
    return std::vector<int>{pixel[0], pixel[1], pixel[2]};
  };
  const Placement& first = placed[0].y > placed[1].y ? placed[0] : placed[1];
  const Placement& second = placed[0].y > placed[1].y ? placed[1] : placed[0];
  // The drawing is the first block, so it is the higher of the two, and its 96 units must measure
  // one inch on paper.
  EXPECT_NEAR(first.width, 25.4, 0.1);
  const auto near = [](const std::vector<int>& got, std::vector<int> wanted) {
    for (std::size_t i = 0; i < 3; ++i)
      if (std::abs(got[i] - wanted[i]) > 8) return false;
    return true;
  };
  // The middles of the red and the green half of the drawing; the TIFF below it is of one colour
  // and is sampled at its centre.
  EXPECT_TRUE(near(colour_at(first, 0.25), {255, 0, 0}));
  EXPECT_TRUE(near(colour_at(first, 0.75), {0, 255, 0}));
  EXPECT_TRUE(near(colour_at(second, 0.5), {0, 0, 255}));
}

// The colour the rendered page shows at the share of the placement across and up from its
// lower left.
std::vector<int> colour_at(const test_support::RenderedPage& rendered, int dpi, const Placement& p,
                           double across, double up) {
  // At 36 dots per inch, a picture 25.4 mm wide that begins 25.4 mm from the left has its quarter
  // point at 31.75 mm, about pixel column 45. `up` counts from the picture's foot, while rendered
  // rows count from the top of the page.
  const double px_per_mm = dpi / 25.4;
  const auto* pixel =
      rendered.at(static_cast<std::size_t>((p.x + p.width * across) * px_per_mm),
                  rendered.height - static_cast<std::size_t>((p.y + p.height * up) * px_per_mm));
  return {pixel[0], pixel[1], pixel[2]};
}

// Tiled CMYK press artwork of 16 bits in planes, with an alpha: it once printed as a blank place,
// and its clear parts as ink.
TEST(Figures, ATiledCmykTiffWithAlphaPrintsItsInksOverThePaper) {
  const std::string tag = "figure-ink-tiles";
  const std::vector<Figure> figures{{"inks", 0, 0, [](auto& i) { i.width_pct = 50; }}};
  // Set inside the callback from what the helper returns. An empty text stops the test, since
  // nothing after it would have a file to judge.
  std::string written;
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    const fs::path assets = project_of(tag) / "assets";
    fs::create_directories(assets);
    // EXTRASAMPLE_UNASSALPHA declares an alpha by which the colours are not already multiplied, so
    // blending with the paper is left to the reader.
    written = test_support::ink_tiff(assets / "inks.tif", {16, true, true, EXTRASAMPLE_UNASSALPHA});
    add_asset_file(book, "inks", "inks.tif", "image/tiff");
  });
  ASSERT_FALSE(written.empty());
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  // Looked up by the helper's own width, so this test holds no second copy of the size.
  const Listed* inks = by_width(rows, test_support::kInkTiffWidth);
  ASSERT_NE(inks, nullptr) << run("pdfimages -list '" + printed.pdf.string() + "'");
  const auto placed = placements_on(printed.pdf, inks->page);
  // The picture must be the only one on its page, since the samples below are all taken from the
  // first placement.
  ASSERT_EQ(placed.size(), 1u);
  const auto rendered = test_support::rendered_page(printed.pdf.string(), inks->page, 36);
  ASSERT_GT(rendered.width, 0u);
  const auto near = [](const std::vector<int>& got, std::vector<int> wanted) {
    for (std::size_t i = 0; i < 3; ++i)
      if (std::abs(got[i] - wanted[i]) > 8) return false;
    return true;
  };
  // Red and grey above; below, the red half over white paper and the paper itself.
  EXPECT_TRUE(near(colour_at(rendered, 36, placed[0], 0.25, 0.75), {255, 0, 0}));
  // The four samples are the middles of the picture's quarters. Half-clear red over white is (255,
  // 128, 128); were the clear parts printed as ink, the last quarter would not be white.
  EXPECT_TRUE(near(colour_at(rendered, 36, placed[0], 0.75, 0.75), {127, 127, 127}));
  EXPECT_TRUE(near(colour_at(rendered, 36, placed[0], 0.25, 0.25), {255, 128, 128}));
  EXPECT_TRUE(near(colour_at(rendered, 36, placed[0], 0.75, 0.25), {255, 255, 255}));
}

// A drawing sized in millimetres prints at that size, drawn at 300 dpi: read at the renderer's
// default of 90 px to the inch where CSS has 96, a 50 mm drawing printed 47 mm wide.
TEST(Figures, AnSvgSizedInMillimetresPrintsAtThatSize) {
  const std::string tag = "figure-svg-mm";
  const std::vector<Figure> figures{{"drawing", 0, 0, {}}};
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    const fs::path assets = project_of(tag) / "assets";
    fs::create_directories(assets);
    std::ofstream(assets / "drawing.svg", std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50mm\" height=\"25mm\" viewBox=\"0 0 2 1\">"
           "<rect width=\"2\" height=\"1\" fill=\"#ff0000\"/></svg>";
    add_asset_file(book, "drawing", "drawing.svg", "image/svg+xml");
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  // 50 / 25.4 × 300 is 590.6 and rounds to 591. Its height, 25 mm, comes to 295.3 and so to 295.
  const Listed* drawing = by_width(rows, 591);  // 50 mm at 300 dpi
  ASSERT_NE(drawing, nullptr) << run("pdfimages -list '" + printed.pdf.string() + "'");
  EXPECT_EQ(drawing->height, 295u);
  EXPECT_NEAR(drawing->x_ppi, 300, 1);
  const auto placed = placements_on(printed.pdf, drawing->page);
  ASSERT_EQ(placed.size(), 1u);
  // 591 pixels at exactly 300 dots per inch would be 50.04 mm, so the tolerance covers the
  // rounding to whole pixels but not a drawing 3 mm too narrow.
  EXPECT_NEAR(placed[0].width, 50, 0.1);
  EXPECT_NEAR(placed[0].height, 25, 0.1);
}

// A drawing too costly to draw at 300 dpi is drawn at fewer pixels, and still stands at its own
// size at that lower resolution, which the print risks name: it once printed a 60 mm drawing
// about 42 mm wide without a word.
TEST(Figures, ADrawingDrawnAtFewerPixelsStillPrintsAtItsOwnSize) {
  const std::string tag = "figure-svg-costly";
  std::string offsets;
  // Fifty filter steps, each to be worked out over the drawing, raise the cost of drawing it at
  // the full resolution.
  for (int i = 0; i < 50; ++i) offsets += "<feOffset dx=\"0.1\" dy=\"0.1\"/>";
  const std::vector<Figure> figures{{"drawing", 0, 0, {}}};
  // Begun before the print, because the findings are recorded while the export runs. The handle
  // kept here is read after the collector has been taken back.
  auto collector = domain::begin_print_risk_measurement();
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    const fs::path assets = project_of(tag) / "assets";
    fs::create_directories(assets);
    std::ofstream(assets / "drawing.svg", std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60mm\" height=\"40mm\" viewBox=\"0 0 60 "
           "40\"><filter id=\"s\">" +
               offsets + "</filter><rect width=\"60\" height=\"40\" fill=\"#c22\" filter=\"url(#s)\"/></svg>";
    add_asset_file(book, "drawing", "drawing.svg", "image/svg+xml");
  });
  domain::take_print_risk_collector();
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  ASSERT_EQ(rows.size(), 1u) << run("pdfimages -list '" + printed.pdf.string() + "'");
  // 60 mm at 300 dots per inch is 708.7 pixels. Fewer pixels over an unchanged width also mean a
  // lower resolution, which the next line checks.
  EXPECT_LT(rows[0].width, 709u);  // fewer than 60 mm at 300 dpi
  EXPECT_LT(rows[0].x_ppi, 299);
  const auto placed = placements_on(printed.pdf, rows[0].page);
  ASSERT_EQ(placed.size(), 1u);
  // The size on paper must not follow the smaller number of pixels.
  EXPECT_NEAR(placed[0].width, 60, 0.1);
  EXPECT_NEAR(placed[0].height, 40, 0.1);
  domain::PrintRiskThresholds thresholds;
  // Set to the resolution that drawings are normally made at, so that one drawn at fewer pixels
  // falls below it and is reported.
  thresholds.min_image_dpi = 300;
  const auto report = domain::evaluate_print_risks(thresholds, {}, *collector, {});
  // Looks for a resolution finding whose subject is the asset's id; other findings do not matter
  // here.
  bool named = false;
  for (const auto& page : report.pages)
    for (const auto& finding : page.findings)
      named = named || (finding.check == domain::PrintRiskCheck::image_dpi && finding.subject == "drawing");
  EXPECT_TRUE(named);
}

// A PNG whose header claims `width` × `height` pixels over the data of one.
std::string png_header_claiming(std::uint32_t width, std::uint32_t height) {
  // Starts from a real PNG of one pixel, so that everything but the claimed size is in order.
  std::string png = test_support::banded_png(1, 1);
  for (int i = 0; i < 4; ++i) {
    // The width stands at bytes 16 to 19 and the height at 20 to 23, highest byte first: 9000 is
    // 0x2328, written as 00 00 23 28.
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  // The checksum covers the chunk's type and data, bytes 12 to 28, and is stored right after them
  // at byte 29. Without a new one the header would count as damaged, and the picture could be
  // refused for that and not for its size.
  const std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));  // "IHDR" and its 13 bytes
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

// A picture that cannot be printed is named in the print-risk report on its page, with why and
// what to do, where it once left a blank place unsaid or said one thing for every cause.
TEST(Figures, APictureThatCannotBePrintedIsNamedInThePrintRiskReport) {
  const std::string tag = "figure-unreadable";
  const std::string png = test_support::banded_png(40, 40);
  const std::string svg_head =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
  // One way for a picture to fail and the full sentence the report must give for it. With no file
  // name the asset is not registered at all; with a name but no bytes it is registered and its
  // file is absent.
  struct Cause {
    std::string asset, file, bytes, words;  // no bytes: no file
  };
  const std::vector<Cause> causes{
      {"broken", "broken.png", png.substr(0, png.size() / 2),
       "its file cannot be read as a picture, so its place prints blank. Save it again as PNG or JPEG and "
       "place it "
       "again"},
      {"outside", "outside.svg",
       svg_head + "width=\"10\" height=\"10\"><image xlink:href=\"/etc/passwd.png\" width=\"10\" "
                  "height=\"10\"/></svg>",
       "its drawing refers to files outside itself, or cannot be read, so its place prints blank. Save it "
       "again as "
       "PNG and place it again"},
      // Each octave of the noise is drawn over the whole filter region: a thousand of them once
      // kept the print busy for as long as the number allowed.
      {"turbulence", "turbulence.svg",
       svg_head + "width=\"30\" height=\"30\"><filter id=\"f\"><feTurbulence baseFrequency=\"0.05\" "
                  "numOctaves=\"1000\"/></filter><rect width=\"30\" height=\"30\" filter=\"url(#f)\"/></svg>",
       "its drawing is too costly to draw, so its place prints blank. Save it again as PNG and place it "
       "again"},
      // A style sheet's filter on every rect was drawn unpriced, holding the print for minutes.
      {"styled", "styled.svg",
       svg_head + "width=\"300\" height=\"300\"><style>rect { filter: url(#f) }</style><filter id=\"f\" "
                  "x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feTurbulence baseFrequency=\"0.05\" "
                  "numOctaves=\"64\"/></filter><rect width=\"300\" height=\"300\"/><rect width=\"300\" "
                  "height=\"300\"/><rect width=\"300\" height=\"300\"/></svg>",
       "its drawing is too costly to draw, so its place prints blank. Save it again as PNG and place it "
       "again"},
      // A kernel of the wrong count was told as too costly to draw.
      {"kernel", "kernel.svg",
       svg_head +
           "width=\"10\" height=\"10\"><filter id=\"f\"><feConvolveMatrix order=\"3\" "
           "kernelMatrix=\"1 1 1\"/></filter><rect width=\"10\" height=\"10\" filter=\"url(#f)\"/></svg>",
       "its drawing has a convolution filter whose kernel does not hold as many numbers as its order asks, "
       "so "
       "its place prints blank. Mend the filter, or save it again as PNG, and place it again"},
      // Past the drawings' 8 MB it was told as too costly to draw.
      {"bulky", "bulky.svg",
       svg_head + "width=\"10\" height=\"10\"><desc>" + std::string(8'000'000, 'x') + "</desc></svg>",
       "its drawing's file is too large to draw (more than 8 MB), so its place prints blank. Save it again "
       "as PNG and place it again"},
      {"huge", "huge.png", png_header_claiming(9000, 8000),
       "it is too large to print: 9000 \u00d7 8000 pixels (at most 64 megapixels). Scale it down and place "
       "it "
       "again"},
      {"gone", "gone.png", "",
       "the picture's file is missing from the book, so its place prints blank. Place the picture again"},
      {"stranger", "", "",
       "the book has no such picture, so its place prints blank. Place the picture again"},
  };
  // The first picture is a good one. It has no expected sentence, so the comparison at the end
  // fails if it is reported too.
  std::vector<Figure> figures{{"fine", 40, 40, {}}};
  for (const auto& cause : causes) figures.push_back({cause.asset, 0, 0, {}});
  auto collector = domain::begin_print_risk_measurement();
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    const fs::path assets = project_of(tag) / "assets";
    fs::create_directories(assets);
    std::ofstream(assets / "fine.png", std::ios::binary) << png;
    add_asset_file(book, "fine", "fine.png", "image/png");
    for (const auto& cause : causes) {
      // Leaves out the file for "gone" and "stranger". The next step still registers "gone", which
      // makes a missing file and an unknown picture two different causes.
      if (!cause.bytes.empty()) std::ofstream(assets / cause.file, std::ios::binary) << cause.bytes;
      if (!cause.file.empty())
        add_asset_file(book, cause.asset, cause.file,
                       cause.file.ends_with(".svg") ? "image/svg+xml" : "image/png");
    }
  });
  domain::take_print_risk_collector();
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto report = domain::evaluate_print_risks({}, {}, *collector, {});
  // Both maps go from asset id to sentence, so one comparison finds a cause that was not reported,
  // a sentence that is wrong and a picture that was reported without need.
  std::map<std::string, std::string> named, wanted;
  for (const auto& cause : causes) wanted[cause.asset] = cause.words;
  for (const auto& page : report.pages)
    for (const auto& finding : page.findings)
      if (finding.check == domain::PrintRiskCheck::unreadable_picture && finding.page >= 1)
        named[finding.subject.value_or("")] = finding.reason.value_or("");
  EXPECT_EQ(named, wanted);
  // The unreadable pictures alone must be enough to change the report's overall verdict.
  EXPECT_EQ(report.verdict, "findings");
}

TEST(Figures, MatsAndBordersAreToldToThePrintRiskCheck) {
  const std::string tag = "figure-borders";
  // One picture for each kind of edge. "dotted" is asset "none": a border style that is expected
  // to draw no line.
  const std::vector<Figure> figures{
      {"photo", 300, 200, [](auto& i) { i.display_style = "photograph"; }},
      {"thin", 301, 200, [](auto& i) { i.border_style = "thin"; }},
      {"shadow", 302, 200, [](auto& i) { i.border_style = "shadow"; }},
      {"rounded", 303, 200, [](auto& i) { i.border_style = "rounded"; }},
      {"none", 304, 200, [](auto& i) { i.border_style = "dotted"; }},
  };
  auto collector = domain::begin_print_risk_measurement();
  test_support::PrintedBlocks printed(tag, figures_of(figures),
                                      [&](model::Book& book) { add_pictures(book, tag, figures); });
  domain::take_print_risk_collector();
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  // A list for each subject, so a line recorded twice would show as two widths and fail the
  // comparison with a single one.
  std::map<std::string, std::vector<double>> widths;
  for (const auto& hairline : collector->hairlines) widths[hairline.subject].push_back(hairline.width_pt);
  EXPECT_EQ(widths[domain::kPhotographEdge], std::vector<double>{0.4});
  EXPECT_EQ(widths[domain::kThinBorder], std::vector<double>{0.75});
  EXPECT_EQ(widths[domain::kShadowHairline], std::vector<double>{0.4});
  // Checked last: with the three subjects above present, a count of three means that the rounded
  // and the dotted picture recorded no thin line.
  EXPECT_EQ(widths.size(), 3u);
  EXPECT_EQ(run("qpdf --check '" + printed.pdf.string() + "' 2>&1").find("ERROR"), std::string::npos);
  // The two lines are stroked in RGB greys, as the page's other colours are.
  const fs::path qdf = printed.pdf.string() + ".qdf";
  // The whole PDF is unpacked here, not a single page, as the figures may have spread over
  // several.
  run("qpdf --qdf --object-streams=disable '" + printed.pdf.string() + "' '" + qdf.string() + "'");
  const std::string streams = run("cat '" + qdf.string() + "'");
  // A grey set for stroking, followed at once by the line width: 0.4 grey at 0.75 pt for the thin
  // border, then 0.8 grey at 0.4 pt. The \s+ lets the two operators stand on separate lines.
  EXPECT_TRUE(std::regex_search(streams, std::regex(R"(0\.4 0\.4 0\.4 RG\s+0\.75 w)")));
  EXPECT_TRUE(std::regex_search(streams, std::regex(R"(0\.8 0\.8 0\.8 RG\s+0\.4 w)")));
}

TEST(Figures, TransparencyIsLaidOnThePagesColourNotOnWhite) {
  const std::string tag = "figure-paper";
  // A fully transparent picture, so the colour found at its centre can come only from what it was
  // laid on.
  const std::vector<Figure> figures{{"clear", 600, 600, [](auto& i) { i.width_pct = 50; }}};
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    add_pictures(book, tag, figures, true);
    // Creates the page decoration if the style has none, and gives the pages a dark blue ground
    // that cannot be mistaken for white.
    auto& decoration = book.style_profiles.front().page_decoration.emplace();
    decoration.background_scope = "book";
    decoration.background_color = "#203040";
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  const Listed* clear = by_width(rows, 600);
  ASSERT_NE(clear, nullptr);
  // A soft mask on the page would mean that the transparency was passed on to the PDF; none may be
  // listed on the picture's page.
  for (const auto& row : rows) {
    if (row.page == clear->page) {
      EXPECT_NE(row.type, "smask");
    }
  }
  const auto placed = placements_on(printed.pdf, clear->page);
  ASSERT_FALSE(placed.empty());
  const auto page = test_support::rendered_page(printed.pdf.string(), clear->page, 36);
  ASSERT_GT(page.width, 0u);
  const double px_per_mm = 36 / 25.4;
  const Placement& p = placed.back();
  // The middle of the picture, far from its edges, where blending with the surroundings could
  // change the colour.
  const auto* centre = page.at(static_cast<std::size_t>((p.x + p.width / 2) * px_per_mm),
                               page.height - static_cast<std::size_t>((p.y + p.height / 2) * px_per_mm));
  // The background's own channels, #20, #30 and #40, each within 3 levels of 255.
  EXPECT_NEAR(centre[0], 0x20, 3);
  EXPECT_NEAR(centre[1], 0x30, 3);
  EXPECT_NEAR(centre[2], 0x40, 3);
}

// A portrait prints as the round picture its own: smooth edges, and whatever shows through the
// picture is white, not the page's colour.
TEST(Figures, RoundPortraitsAreCutWithSmoothEdgesOntoWhite) {
  const std::string tag = "figure-round";
  // Two portraits for two questions: the clear one shows what lies behind the picture, the dark
  // one shows how its edge is cut.
  const std::vector<Figure> figures{{"clear", 600, 600, [](auto& i) { i.display_style = "portrait"; }},
                                    {"dark", 220, 220, [](auto& i) { i.display_style = "portrait"; }}};
  test_support::PrintedBlocks printed(tag, figures_of(figures), [&](model::Book& book) {
    test_support::add_png_asset(book, project_of(tag), "clear", transparent_png(600, 600));
    std::vector<std::uint8_t> black(std::size_t{220} * 220 * 4, 0);
    // Sets each fourth byte, the alpha, and leaves the colours at 0, which makes the square opaque
    // black.
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    test_support::add_png_asset(book, project_of(tag), "dark", *domain::encode_png({220, 220, black}));
    // The pages are coloured so that white behind the clear portrait cannot be the bare page.
    auto& decoration = book.style_profiles.front().page_decoration.emplace();
    decoration.background_scope = "book";
    decoration.background_color = "#203040";
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto rows = listed_images(printed.pdf);
  const Listed* clear = by_width(rows, 600);
  const Listed* dark = by_width(rows, 220);
  ASSERT_NE(clear, nullptr);
  ASSERT_NE(dark, nullptr);

  const auto placed = placements_on(printed.pdf, clear->page);
  ASSERT_FALSE(placed.empty());
  const auto page = test_support::rendered_page(printed.pdf.string(), clear->page, 36);
  ASSERT_GT(page.width, 0u);
  const double px_per_mm = 36 / 25.4;
  // The clear portrait comes first in the book, so it is the first picture on its page even if the
  // dark one stands there too.
  const Placement& p = placed.front();
  const auto* centre = page.at(static_cast<std::size_t>((p.x + p.width / 2) * px_per_mm),
                               page.height - static_cast<std::size_t>((p.y + p.height / 2) * px_per_mm));
  // The opposite of a plain figure, which takes the page's colour: here the centre must be nearly
  // white, more than 750 of 765 over the three channels.
  EXPECT_GT(centre[0] + centre[1] + centre[2], 3 * 250);

  // The black square's own pixels: besides black, the 221 ring and the white corners, its edges
  // carry the blended levels of a smooth cut.
  const fs::path prefix = printed.pdf.parent_path() / "round";
  const std::string d = std::to_string(dark->page);
  // Writes the pictures of that page as files whose names begin with "round-", beside the PDF.
  run("pdfimages -f " + d + " -l " + d + " '" + printed.pdf.string() + "' '" + prefix.string() + "'");
  std::string ppm;
  for (const auto& entry : fs::directory_iterator(printed.pdf.parent_path())) {
    if (!entry.path().filename().string().starts_with("round-")) continue;
    std::string text = run("cat '" + entry.path().string() + "'");
    // The page may hold both portraits, so the dark one is recognised by the size in its header,
    // 220 by 220.
    if (text.starts_with("P6\n220 220\n")) ppm = text;
  }
  ASSERT_FALSE(ppm.empty());
  // The pixels are the last 220 × 220 × 3 = 145,200 bytes of the file, so the length of the header
  // need not be known.
  const std::string pixels = ppm.substr(ppm.size() - std::size_t{220} * 220 * 3);
  std::set<int> levels;
  // The cast matters where char is signed: a level of 255 would otherwise be entered as -1 and be
  // missed below.
  for (char c : pixels) levels.insert(static_cast<unsigned char>(c));
  EXPECT_TRUE(levels.count(0) && levels.count(255));
  std::size_t blended = 0;
  // Counts the distinct levels other than the black square, the ring and the white corners. A hard
  // cut would leave none.
  for (int level : levels) blended += level != 0 && level != 221 && level != 255;
  EXPECT_GT(blended, 10u);
  // The first byte belongs to the top left pixel, which lies outside the circle and must be pure
  // white.
  EXPECT_EQ(static_cast<unsigned char>(pixels[0]), 255);
}

}  // namespace
}  // namespace sorvel::print
