// The playlist's drawing primitives without loaded faces: text measured at 0.45 em a code point
// and still word-wrapped, and QR runs exactly one module high.
#include "src/export/print/playlist/playlist_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/export/print/playlist/playlist_block.hpp"
#include "src/export/print/sections/verification_qr.hpp"

namespace sorvel::print {
namespace {

const domain::TextSlot kBody{domain::TextSlot::Kind::body, 0, {}};

TEST(PlaylistDrawing, WithoutFontsTextIsMeasuredByCodePointAndStillWrappedAtWords) {
  PdfWriterContext context;  // no font table at all
  const float em = 0.45f * 10 * mm_per_pt;
  // "e" with a combining acute: one grapheme cluster, two code points.
  EXPECT_FLOAT_EQ(print_text_width(context, "e\xCC\x81", kBody, 0, 10), 2 * em);
  // Ten characters fit; the next word goes to its own line without the space before it.
  std::vector<std::string> texts;
  for (const PrintLine& line :
       wrap_playlist_text(context, "alpha beta gamma\nlast", 10, 0, kBody, 10.2f * em))
    texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"alpha beta", "gamma", "last"}));
  // An empty piece (a blank line, a trailing line feed, an empty text) gives what the word
  // wrapper gives for it: no line.
  texts.clear();
  for (const PrintLine& line : wrap_playlist_text(context, "a\n\nb\n", 10, 0, kBody, 10.2f * em))
    texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(wrap_playlist_text(context, "", 10, 0, kBody, 10.2f * em).empty());
}

// A word wider than the width is cut between clusters into pieces that stay within the width; the
// hundredth of a millimetre of slack is for whole wrapped lines only.
TEST(PlaylistDrawing, LongWordsAreCutIntoPiecesWithinTheWidth) {
  PdfWriterContext context;
  const float em = 0.45f * 10 * mm_per_pt;
  std::vector<std::string> texts;
  for (const PrintLine& line : wrap_playlist_text(context, "abcdef", 10, 0, kBody, 3 * em - 0.005f))
    texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"ab", "cd", "ef"}));
}

TEST(PlaylistDrawing, QrRunsAreOneModuleHighFromTheirRowTop) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 0};
  auto context = make_writer_context("t", geometry, style, fonts);
  const std::string url = "https://example.com/listen";
  const auto grid = build_verification_qr(url);
  ASSERT_TRUE(grid);
  const float side = 27, top = 100;
  const double m = side / static_cast<double>(grid->width + 8);
  auto& layer = context->current_layer();
  const std::size_t before = layer.operations.size();
  ASSERT_TRUE(draw_qr_code(*context, url, 10, top, side));

  // Subpaths after the white square (the first): each a dark run, its height one module and its
  // top on a row boundary four modules below the square's top.
  std::vector<std::pair<double, double>> runs;  // (lowest y, highest y) in points
  bool white_done = false;
  for (std::size_t i = before; i < layer.operations.size(); ++i) {
    const auto& op = layer.operations[i];
    if (op.op == "f") white_done = true;
    if (!white_done || (op.op != "m" && op.op != "l")) continue;
    const double y = std::get<double>(op.operands.at(1).value);
    if (op.op == "m") runs.emplace_back(y, y);
    auto& run = runs.back();
    run = {std::min(run.first, y), std::max(run.second, y)};
  }
  ASSERT_FALSE(runs.empty());
  for (const auto& [low, high] : runs) {
    ASSERT_NEAR(high - low, m * pt_per_mm, 1e-3);
    const double rows_down = (top * pt_per_mm - high) / (m * pt_per_mm);
    ASSERT_NEAR(rows_down, std::round(rows_down), 1e-3);
    ASSERT_GE(rows_down, 4 - 1e-3);
  }
}

// A rectangle is its four corners, filled or stroked as it stands: the outline keeps the line
// width in force.
TEST(PlaylistDrawing, RectanglesAreFilledOrOutlinedAsTheyStand) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 0};
  auto context = make_writer_context("t", geometry, style, fonts);
  auto& layer = context->current_layer();
  for (const bool fill : {true, false}) {
    const std::size_t before = layer.operations.size();
    draw_rect(*context, 10, 50, 20, 5, fill);
    std::vector<std::string> ops;
    for (std::size_t i = before; i < layer.operations.size(); ++i) ops.push_back(layer.operations[i].op);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "w"), 0) << fill;
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "l"), 3) << fill;
    EXPECT_EQ(ops.back(), fill ? "f" : "s") << fill;  // "s" closes and strokes
  }
}

// A row of two listening addresses is laid out whole before its height is judged: when the
// second's QR code cannot be built, that is the error, even though the first is too tall to print.
TEST(PlaylistDrawing, ARowIsLaidOutBeforeItsHeightIsJudged) {
  model::Book book;
  model::StyleProfile style;
  fonts::FontTable fonts;
  PictureSource pictures(std::filesystem::path(::testing::TempDir()), {});
  Composition composition(book, style, pictures);
  composition.context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  ASSERT_GT(playlist_text_width(*composition.context), 78);  // two addresses share a row
  model::PlaylistBlock playlist;
  playlist.destinations = {{"long", "https://example.com/" + std::string(4000, 'a'), {}, {}},
                           {"coded", "https://example.org/" + std::string(4000, 'b'), {}, {}}};
  playlist.print.qr_destination_ids = {"coded"};
  const std::size_t before = composition.context->current_layer().operations.size();
  auto drawn = draw_playlist_block(composition, playlist, 10);
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error().rfind("The verification QR code could not be built: ", 0), 0u) << drawn.error();
  EXPECT_EQ(composition.context->current_layer().operations.size(), before);  // nothing drawn
}

}  // namespace
}  // namespace sorvel::print
