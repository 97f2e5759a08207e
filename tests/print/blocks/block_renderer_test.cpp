// The block loop on a page of its own, mostly without a body font (lines counted in characters):
// what a list item's marker takes off its lines, a scene-break ornament that cannot be read, a
// styled card drawn before any wrapping frame is looked at, the space around blocks, notes in the
// flow, line spacing, headings kept with what follows, and what a picture tells the print checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include "src/export/print/blocks/figures.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/export/print/checks/print_risk_recorder.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/layer_operations.hpp"

namespace sorvel::print {
namespace {

// A 31.75 mm measure at 10 pt: 20 characters of 0.45 em to a line.
constexpr float kTextWidthMm = 31.75f;

model::TextRun text_run(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return run;
}

// A block of the given kind holding one run of text.
template <typename Block>
model::ContentNode runs_block(std::string id, std::string text) {
  Block block;
  block.id = std::move(id);
  block.runs = {text_run(std::move(text))};
  return model::ContentNode{block};
}

struct OnePage {
  explicit OnePage(std::vector<model::ImageAsset> assets = {}, float paragraph_spacing_em = 0)
      : project(std::filesystem::path(::testing::TempDir()) / "block-renderer"), pictures(project, assets) {
    book.assets = std::move(assets);
    style.typography.base_font_size_pt = 10;
    style.typography.paragraph_spacing_em = paragraph_spacing_em;
    style.scene_break_glyph = "* * *";
    composition = std::make_unique<Composition>(book, style, pictures);
    ContextGeometry frame;
    frame.trim_width_mm = kTextWidthMm + 20;
    frame.trim_height_mm = 200;
    frame.margin_inside_mm = frame.margin_outside_mm = 10;
    frame.margin_top_mm = frame.margin_bottom_mm = 15;
    composition->context = make_writer_context("blocks", frame, composition->style_in_force, fonts);
    composition->measurer = std::make_unique<domain::FontTableMeasurer>(fonts, 0.0f);
    composition->layout = std::make_unique<domain::LayoutContext>(
        domain::LayoutContext{*composition->measurer, composition->hyphenator});
  }

  PdfWriterContext& context() { return *composition->context; }

  // How far the cursor goes down while the blocks are drawn.
  float drop(const std::vector<model::ContentNode>& nodes) {
    const float start = context().cursor_y_mm;
    auto drawn = compose_section_body(*composition, nodes, {});
    EXPECT_TRUE(drawn) << drawn.error();
    return start - context().cursor_y_mm;
  }

  std::filesystem::path project;
  model::Book book;
  model::StyleProfile style;
  fonts::FontTable fonts;  // none loaded
  PictureSource pictures;
  std::unique_ptr<Composition> composition;
};

model::ContentNode bulleted(const std::string& text) {
  model::ListBlock list;
  list.id = "list";
  list.list_type = "bulleted";
  list.items.push_back({{text_run(text)}, std::nullopt});
  return list;
}

// The bullet and its space are four bytes, so an item's lines hold max(10, 20 − 4) characters:
// "• abcdefgh ijklmnop" (19) is two lines where a line of 20 would hold it.
TEST(BlockRenderer, AListItemsLinesLoseTheMarkersBytes) {
  OnePage one_line, two_lines;
  const float line = one_line.context().line_height(10);
  const float short_item = one_line.drop({bulleted("abcdefgh")});
  const float long_item = two_lines.drop({bulleted("abcdefgh ijklmnop")});
  EXPECT_NEAR(long_item - short_item, line, 0.01f);
}

// Without a body font no line is spread to the measure: a paragraph the style justifies, by its
// own alignment or by default, is set flush left.
TEST(BlockRenderer, WithoutABodyFontAJustifiedParagraphIsSetFlushLeft) {
  for (const auto alignment : {std::optional<model::TextAlignment>{}, std::optional(model::TextAlignment::justify)}) {
    SCOPED_TRACE(alignment ? "justify" : "default");
    OnePage page;
    auto node = runs_block<model::Paragraph>("p", "ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef gh ij kl mn");
    std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(node)).alignment = alignment;
    EXPECT_GT(page.drop({node}), 2 * page.context().line_height(10)) << "three lines at least";
    EXPECT_EQ(page.composition->statistics.justified_lines, 0u);
    EXPECT_GE(page.composition->statistics.lines, 3u);
  }
}

// A right-to-left paragraph with hard line breaks never takes a drop capital, asked for or not, so
// its text is not trimmed for one: its leading empty line stays a line.
TEST(BlockRenderer, ARightToLeftParagraphWithHardLineBreaksKeepsItsLeadingLine) {
  const auto broken = [](std::optional<std::uint8_t> drop_lines, std::optional<std::string> direction) {
    auto node = runs_block<model::Paragraph>("p", "\nOne\nTwo");
    auto& paragraph = std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(node));
    if (drop_lines) paragraph.pro_layout.emplace().drop_cap_lines = drop_lines;
    paragraph.text_direction = std::move(direction);
    return node;
  };
  const float line = OnePage().context().line_height(10);
  const float plain = OnePage().drop({broken(std::nullopt, std::nullopt)});
  EXPECT_NEAR(OnePage().drop({broken(3, std::string("rtl"))}), plain, 0.01f) << "right to left: three lines";
  EXPECT_NEAR(OnePage().drop({broken(std::nullopt, std::string("rtl"))}), plain, 0.01f);
  EXPECT_GT(plain, 2.5f * line);
}

// An ornament the book may not print leaves the scene break's mark in its place, and the export
// goes on.
TEST(BlockRenderer, AnOrnamentThatCannotBeReadLeavesTheMark) {
  model::ImageAsset outside;
  outside.id = "outside";
  outside.filename = "../outside.png";
  OnePage with_ornament({outside}), plain;
  model::SceneBreak ornamented;
  ornamented.id = "break";
  ornamented.ornament_asset_id = "outside";
  model::SceneBreak marked;
  marked.id = "break";
  const float plain_drop = plain.drop({marked});
  EXPECT_GT(plain_drop, 0);
  EXPECT_NEAR(with_ornament.drop({ornamented}), plain_drop, 0.01f);
}

// A card the style prints styled is drawn where the cursor stands: an open wrapping region does
// not first push it down to its clear line.
TEST(BlockRenderer, AStyledCardIsDrawnBeforeAWrapRegionIsClosed) {
  model::StoryDocumentBlock document;
  document.id = "memo";
  document.variant = "memo";
  document.runs = {text_run("Filed under the harbour records, seen and signed.")};
  OnePage alone, beside_region;
  const float card = alone.drop({document});
  ASSERT_GT(card, 5);
  auto& context = beside_region.context();
  context.text_wrap_region = {context.margin_left_mm,  context.margin_left_mm + 10, context.cursor_y_mm,
                              context.cursor_y_mm - 5, context.cursor_y_mm - 5,     WrapSide::left,
                              context.page_count};
  EXPECT_NEAR(beside_region.drop({document}), card, 0.01f);
}

// Below a paragraph the style's paragraph spacing and, apart from it, the block loop's own space
// after only lower the cursor: spacing that runs past the foot of the page starts no page, and
// the next paragraph starts its page at the top, with nothing of that spacing carried over.
TEST(BlockRenderer, SpacingBelowAParagraphAtTheFootOfAPageStartsNoPage) {
  // A paragraph of one line, and one whose lines are split by a hard line break.
  for (const auto& [text, lines] : {std::pair{"Last words.", 1}, std::pair{"First words.\nLast words.", 2}}) {
    SCOPED_TRACE(text);
    OnePage page({}, 3);
    auto& context = page.context();
    const float em = spacing_b_mm(*page.composition, 1);
    const float bottom = context.margin_bottom_mm + context.note_reserve_mm;
    const float top = context.page_height_mm - context.margin_top_mm;
    // Room for the lines and one more, so that they stay here; the style's three ems below them do not fit.
    const float line = context.line_height(10);
    ASSERT_LT(line, 2.4f * em);
    const float start = bottom + float(lines + 1) * line + 0.5f * em;
    context.cursor_y_mm = start;
    model::Paragraph paragraph;
    paragraph.id = "last-on-page";
    paragraph.runs = {text_run(text)};
    paragraph.space_after_em = 2;
    ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{paragraph}, {}));
    EXPECT_EQ(context.page_count, 1u);
    EXPECT_NEAR(context.cursor_y_mm, start - float(lines) * line - 3 * em - 2 * em, 0.01f);
    model::Paragraph next;
    next.id = "next";
    next.runs = {text_run("Overleaf.")};
    ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{next}, {}));
    EXPECT_EQ(context.page_count, 2u);
    EXPECT_NEAR(context.cursor_y_mm, top - line - 3 * em, 0.01f);
  }
}

// Every kind that carries a space above and below of its own takes it from the block loop, on
// top of the kind's own spacing, in lines of the profile's base size (also under Large Print):
// a paragraph, a heading, a scene break, a picture, a story document and a social post.
TEST(BlockRenderer, EveryKindWithOwnSpacingTakesItInLinesOfTheBaseSize) {
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = {text_run("Seen.")};
  model::Heading heading;
  heading.id = "h";
  heading.level = 2;
  heading.text = "Seen";
  model::SceneBreak scene_break;
  scene_break.id = "sb";
  model::ImageNode image;  // its picture is missing: a blank stands in for it
  image.id = "img";
  image.asset_id = "missing";
  model::StoryDocumentBlock document;
  document.id = "memo";
  document.variant = "memo";
  document.runs = {text_run("Filed under the harbour records.")};
  model::SocialPostBlock post;
  post.id = "post";
  post.display_name = "Harbour";
  post.runs = {text_run("Seen from the pier.")};
  const auto spaced = [](model::ContentNode node) {
    std::visit(
        [](auto& block) {
          if constexpr (requires { block.space_before_em; }) {
            block.space_before_em = 2;
            block.space_after_em = 1.1f;  // a quarter line at a time: 1
          }
        },
        static_cast<model::ContentNodeVariant&>(node));
    return node;
  };
  const float b = 10 * mm_per_pt;
  const struct {
    const char* name;
    model::ContentNode node;
  } cases[] = {{"paragraph", paragraph}, {"heading", heading},         {"scene break", scene_break},
               {"picture", image},       {"story document", document}, {"social post", post}};
  for (const auto& c : cases) {
    for (const bool large_print : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (large_print ? " under Large Print" : ""));
      OnePage plain, own;
      plain.context().large_print = own.context().large_print = large_print;
      const float without = plain.drop({c.node});
      EXPECT_NEAR(own.drop({spaced(c.node)}) - without, 3 * b, 0.01f);
    }
  }
}

// A styled card keeps 0.6 of the typography's base size above and below it, also under Large
// Print, where its text is set at 16 pt whatever that base size is.
TEST(BlockRenderer, UnderLargePrintACardsSpaceAroundItFollowsTheProfilesBaseSize) {
  model::StoryDocumentBlock document;
  document.id = "memo";
  document.variant = "memo";
  document.runs = {text_run("Filed under the harbour records.")};
  const auto drop = [&](float base_pt) {
    OnePage page;
    page.composition->style_in_force.typography.base_font_size_pt = base_pt;
    page.context().large_print = true;
    return page.drop({model::ContentNode{document}});
  };
  EXPECT_NEAR(drop(12) - drop(10), 2 * 0.6f * (12 - 10) * mm_per_pt, 0.01f);
}

// A heading after a paragraph takes back the smaller of the style's paragraph spacing and its
// level's space above: more paragraph spacing than that space leaves the gap as it was.
TEST(BlockRenderer, AHeadingAfterAParagraphTakesOnlyTheLargerSpace) {
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = {text_run("Seen.")};
  model::Heading heading;
  heading.id = "h";
  heading.level = 2;  // 1.2 of 15 pt above it: 18 pt
  heading.text = "Seen";
  const auto drop = [&](float paragraph_spacing_em) {
    OnePage page({}, paragraph_spacing_em);
    return page.drop({paragraph, heading});
  };
  const float b = 10 * mm_per_pt;
  EXPECT_NEAR(drop(1.1f), drop(0), 0.01f) << "11 pt below the paragraph, within the heading's 18";
  EXPECT_NEAR(drop(2.8f) - drop(0), 1 * b, 0.01f) << "28 pt: only the 10 pt past the heading's space count";
}

// Under Large Print the body is set at 16 pt, but the space between blocks stays a multiple of
// the profile's base size (10 pt here): a list, a written note, the style's paragraph spacing and
// the plain forms of story-like blocks.
TEST(BlockRenderer, UnderLargePrintTheSpacingBetweenBlocksFollowsTheProfilesBaseSize) {
  const float b = 10 * mm_per_pt;
  model::WrittenNote note;
  note.id = "note";
  note.runs = {text_run("Seen.")};
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = {text_run("Seen.")};
  model::DiaryEntryBlock diary;
  diary.id = "diary";
  diary.runs = {text_run("Seen.")};
  model::CodeBlockNode code;
  code.id = "code";
  code.code = "seen";
  model::TimelineBlock timeline;
  timeline.id = "timeline";
  timeline.entries.push_back({});
  timeline.entries.back().date = "1901";
  timeline.entries.back().text = "Seen.";
  const struct {
    const char* name;
    model::ContentNode node;
    float paragraph_spacing_em;
    float spacing;     // in multiples of b
    float line_scale;  // of the 16 pt body
  } cases[] = {
      {"list", bulleted("Seen."), 0, 0.5f, 1},
      {"written note", note, 0, 0.25f + 0.25f, 1},
      {"paragraph", paragraph, 3, 3, 1},
      {"diary entry", diary, 0, 0.5f + 0.5f, 1},
      {"code block", code, 0, 0.25f + 0.25f, 0.9f},
      {"timeline", timeline, 0, 0.5f + 0.5f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnePage page({}, c.paragraph_spacing_em);
    page.context().large_print = true;
    EXPECT_NEAR(page.drop({c.node}), page.context().line_height(16 * c.line_scale) + c.spacing * b, 0.01f);
  }
  model::EpigraphBlock epigraph;  // in the preset without marks, only its line between the spaces
  epigraph.id = "epigraph";
  epigraph.runs = {text_run("Seen.")};
  OnePage page;
  page.composition->style_in_force.block_styles = model::BlockStyleRules{};
  page.composition->style_in_force.block_styles->epigraph = "plain";
  page.context().large_print = true;
  EXPECT_NEAR(page.drop({epigraph}), page.context().line_height(16) + (0.5f + 0.5f) * b, 0.01f);
}

model::ContentNode endnote(std::string marker) {
  model::EndnoteNode note;
  note.id = "note";
  note.marker = std::move(marker);
  note.content = "The harbour records were lost in the fire.";
  return note;
}

// The space after a plain block only lowers the cursor: one that runs past the foot of the page
// starts no page of its own, and the next line that needs room starts it.
TEST(BlockRenderer, TheSpaceAfterAPlainBlockAtTheFootOfAPageStartsNoPage) {
  const float b = 10 * mm_per_pt;
  model::CodeBlockNode code;
  code.id = "code";
  code.code = "seen";
  OnePage page;
  auto& context = page.context();
  const float limit = context.margin_bottom_mm + context.note_reserve_mm;
  context.cursor_y_mm = limit + 0.25f * b + context.line_height(9) + 0.5f;
  EXPECT_NEAR(page.drop({code}), (0.25f + 0.25f) * b + context.line_height(9), 0.01f);
  EXPECT_EQ(context.page_count, 1u);
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = {text_run("Seen.")};
  page.drop({paragraph});
  EXPECT_EQ(context.page_count, 2u);

  model::EpigraphBlock epigraph;  // the same after an epigraph, here in the preset without marks
  epigraph.id = "epigraph";
  epigraph.runs = {text_run("Seen.")};
  OnePage after_epigraph;
  after_epigraph.composition->style_in_force.block_styles = model::BlockStyleRules{};
  after_epigraph.composition->style_in_force.block_styles->epigraph = "plain";
  auto& epigraph_context = after_epigraph.context();
  epigraph_context.cursor_y_mm = limit + 0.5f * b + epigraph_context.line_height(10) + 0.5f;
  after_epigraph.drop({epigraph});
  EXPECT_EQ(epigraph_context.page_count, 1u);
}

// Without a body font an endnote's marker breaks where a line of the block's size would (20
// characters here), not where its own smaller size would (23); an empty marker takes no line.
TEST(BlockRenderer, AnEndnoteMarkerBreaksAtTheBlocksLineAndAnEmptyOneTakesNoLine) {
  OnePage page, empty;
  const float line = page.context().line_height(8.5f);
  EXPECT_NEAR(page.drop({endnote("abcdefghij klmnopqrstu")}), 2 * line, 0.01f);  // 22 characters
  EXPECT_EQ(empty.drop({endnote("")}), 0.0f);
  EXPECT_EQ(empty.context().page_count, 1u);
}

// Large Print, a body face loaded and the style's own line spacing 1.2.
void set_large_print(OnePage& page) {
  page.fonts.body = fonts::builtin_family_set("Gelasio");
  ASSERT_TRUE(page.fonts.body);
  page.context().large_print = true;
  page.composition->style_in_force.typography.line_height_multiplier = 1.2f;
}

// Under Large Print an endnote's lines are set 1.7 lines apart, but kept together at the style's
// own spacing: with room for two lines at that spacing (and one at 1.7), a marker of four or more
// lines starts here instead of moving whole; its first line stands here, the rest go over.
TEST(BlockRenderer, AnEndnoteUnderLargePrintIsKeptAtTheStylesLineSpacing) {
  OnePage page;
  ASSERT_NO_FATAL_FAILURE(set_large_print(page));
  auto& context = page.context();
  const std::string marker = "one two three four five six seven eight nine ten eleven twelve thirteen";
  const float width = context.content_width_mm();
  const auto lines = wrap_body_text(context, marker, characters_per_line(width, 16), width, 0, 0.85f * 16);
  ASSERT_GE(lines.size(), 4u);
  const float drawn = context.line_height(0.85f * 16);                    // 1.7 apart
  const float kept = mm_per_pt * 0.85f * 16 * 1.2f * context.line_scale;  // the style's 1.2
  ASSERT_LT(2 * kept, 1.8f * drawn);
  const float bottom = context.margin_bottom_mm + context.note_reserve_mm;
  const float top = context.page_height_mm - context.margin_top_mm;
  context.cursor_y_mm = bottom + 1.8f * drawn;
  ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{endnote(marker)}, {}));
  EXPECT_EQ(context.page_count, 2u);
  EXPECT_NEAR(context.cursor_y_mm, top - static_cast<float>(lines.size() - 1) * drawn, 0.01f)
      << "one line on the first page, the rest on the next";
}

// Under Large Print a scene break still needs room for its mark and one body line below it, but
// that line is measured at the style's own spacing (1.2 here), not the 1.7 the body is set at:
// with just that room left, the break stays on its page.
TEST(BlockRenderer, UnderLargePrintASceneBreaksRoomTakesTheBodyLineAtTheStylesSpacing) {
  OnePage page;
  ASSERT_NO_FATAL_FAILURE(set_large_print(page));
  auto& context = page.context();
  const float b = 10 * mm_per_pt;
  const float room = context.line_height(16) + b + mm_per_pt * 16 * 1.2f * context.line_scale;
  ASSERT_LT(room + 0.2f, 2 * context.line_height(16) + b);
  model::Paragraph before;
  before.id = "before";
  before.runs = {text_run("Seen.")};
  model::SceneBreak scene_break;
  scene_break.id = "break";
  ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{before}, {}));
  context.cursor_y_mm = context.margin_bottom_mm + context.note_reserve_mm + room + 0.2f;
  ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{scene_break}, {}));
  EXPECT_EQ(context.page_count, 1u);
}

// Under Large Print only the body grows to 16 pt: a heading keeps the profile's base size (10 pt
// here) for its size H and for the space around it, H x 1.5 above and H x 0.75 below a level-one
// heading, whether it is set from its plain text or from its runs.
TEST(BlockRenderer, UnderLargePrintAHeadingsSizeAndSpacingFollowTheProfilesBaseSize) {
  const float h = 20 * mm_per_pt;
  for (const bool from_runs : {false, true}) {
    SCOPED_TRACE(from_runs ? "runs" : "plain text");
    OnePage page;
    auto& context = page.context();
    context.large_print = true;
    page.composition->style_in_force.typography.line_height_multiplier = 1.2f;
    model::Heading heading;
    heading.id = "harbour";
    heading.level = 1;
    heading.text = "Harbour";
    if (from_runs) heading.runs = std::vector<model::TextRun>{text_run("Harbour")};
    // The plain text is set at the body's line spacing, the runs at the style's.
    const float line = from_runs ? h * 1.2f * context.line_scale : context.line_height(20);
    EXPECT_NEAR(page.drop({heading}), 1.5f * h + line + 0.75f * h, 0.01f);
  }
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// A sign's lines hold seven tenths of a full line's characters: of 71 on a 114.14 mm measure at
// 10 pt, 49, so that a sign of 50 characters takes two lines.
TEST(BlockRenderer, ASignsLinesHoldSevenTenthsOfALinesCharacters) {
  const auto sign = [](std::string text) {
    model::SignBlock block;
    block.id = "sign";
    block.text = std::move(text);
    block.compact = true;
    return model::ContentNode{block};
  };
  std::string fifty = "aaaaaaaaaaaaaa";
  for (int i = 0; i < 9; ++i) fifty += " bbb";
  ASSERT_EQ(fifty.size(), 50u);
  OnePage one, two;
  for (OnePage* page : {&one, &two}) page->context().page_width_mm = 114.14f + 20;
  const float line = one.context().line_height(10);
  EXPECT_NEAR(two.drop({sign(fifty)}) - one.drop({sign("aaaa")}), line, 0.01f);
}

// Without a body font an excerpt's lines hold 0.85 of a full line's characters and an epigraph's
// 0.8, however narrow their measure: on a line of 20, an excerpt of 17 characters takes one line;
// on a line of 71 (114.14 mm), an epigraph of 57 takes two.
TEST(BlockRenderer, ExcerptAndEpigraphLinesHoldTheirShareOfALinesCharacters) {
  const auto excerpt = [](std::string text) {
    return runs_block<model::ExcerptBlock>("excerpt", std::move(text));
  };
  const auto epigraph = [](std::string text) {
    return runs_block<model::EpigraphBlock>("epigraph", std::move(text));
  };
  std::string fifty_seven = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  fifty_seven += " bbbb";
  ASSERT_EQ(fifty_seven.size(), 57u);
  const struct {
    const char* name;
    model::ContentNode one_word, long_text;
    float page_width_mm;  // 0: the page's own
    int extra_lines;
  } cases[] = {
      {"excerpt", excerpt("a"), excerpt("abcdefgh abcdefgh"), 0, 0},
      {"epigraph", epigraph("a"), epigraph(fifty_seven), 114.14f + 20, 1},
  };
  for (const auto& c : cases) {
    OnePage one, other;
    for (OnePage* page : {&one, &other}) {
      page->composition->style_in_force.block_styles = model::BlockStyleRules{};
      page->composition->style_in_force.block_styles->epigraph = "plain";
      if (c.page_width_mm > 0) page->context().page_width_mm = c.page_width_mm;
    }
    const float line = one.context().line_height(10);
    EXPECT_NEAR(other.drop({c.long_text}) - one.drop({c.one_word}), c.extra_lines * line, 0.01f) << c.name;
  }
}

// A quotation and a written note are indented by two spaces, which move their lines over without
// narrowing them further: without a body font, on a line of 20 characters a quotation's lines
// hold 17 (0.85 of a line) and a note's 16 (0.8), so texts of those lengths take one line.
TEST(BlockRenderer, QuotationAndNoteLinesHoldTheirShareOfALinesCharacters) {
  const auto quote = [](std::string text) { return runs_block<model::BlockQuote>("quote", std::move(text)); };
  const auto note = [](std::string text) { return runs_block<model::WrittenNote>("note", std::move(text)); };
  const struct {
    const char* name;
    model::ContentNode one_word, fitting, longer;
  } cases[] = {
      {"quotation", quote("a"), quote("abcdefgh abcdefgh"), quote("abcdefgh abcdefghi")},
      {"written note", note("a"), note("abcdefg abcdefgh"), note("abcdefg abcdefghi")},
  };
  for (const auto& c : cases) {
    OnePage one, fitting, longer;
    const float line = one.context().line_height(10);
    const float short_drop = one.drop({c.one_word});
    EXPECT_NEAR(fitting.drop({c.fitting}), short_drop, 0.01f) << c.name;
    EXPECT_NEAR(longer.drop({c.longer}) - short_drop, line, 0.01f) << c.name;
  }
}

// The space below a list, a quotation or a scene break only lowers the cursor: when it runs past
// the foot of the page no page is started for it.
TEST(BlockRenderer, TheSpaceBelowAListQuotationOrSceneBreakStartsNoPage) {
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs = {text_run("Seen.")};
  model::SceneBreak scene_break;
  scene_break.id = "break";
  for (const model::ContentNode& node :
       {bulleted("Seen."), model::ContentNode{quote}, model::ContentNode{scene_break}}) {
    OnePage page;
    auto& context = page.context();
    const float limit = context.margin_bottom_mm + context.note_reserve_mm;
    // One line (after a half base size above a scene break), with 0.3 mm to spare.
    const float above = std::holds_alternative<model::SceneBreak>(node) ? 0.5f * 10 * mm_per_pt : 0.0f;
    context.cursor_y_mm = limit + above + context.line_height(10) + 0.3f;
    page.drop({node});
    EXPECT_EQ(context.page_count, 1u) << node.index();
    EXPECT_LT(context.cursor_y_mm, limit) << node.index();
  }
}

// A footnote set where it stands takes a line of the block's size for its line length (20
// characters here), not one of its own smaller size (23): "[1] abcdefghij klmnopq" is two lines.
TEST(BlockRenderer, AFootnoteInTheFlowBreaksAtTheBlocksLine) {
  model::FootnoteNode note;
  note.id = "fn";
  note.marker = "1";
  note.content = {text_run("abcdefghij klmnopq")};
  OnePage page;
  EXPECT_NEAR(page.drop({note}), 2 * page.context().line_height(8.5f), 0.01f);
}

// A run set larger than its quotation opens its line as far as it needs: a 30 pt run advances
// a 30 pt line, so that it does not print over the line above.
TEST(BlockRenderer, ARunSetLargerOpensItsQuotationLine) {
  model::TextRun big = text_run("Big");
  big.size_pt = 30;
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs = {big};
  OnePage page;
  EXPECT_NEAR(page.drop({quote}), page.context().line_height(30) + 0.5f * 10 * mm_per_pt, 0.01f);
}

// Among centred lines (a title page) a quotation is not moved whole to keep its lines together:
// with room for one of its lines, that line stands on the first page and the quotation ends a
// line higher on the next than where it ends when kept together.
TEST(BlockRenderer, AQuotationAmongCentredLinesIsNotKeptTogether) {
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs = {text_run("one two three four five six seven eight nine ten eleven twelve thirteen")};
  float end[2] = {0, 0};
  for (const bool centred : {false, true}) {
    OnePage page;
    page.fonts.body = fonts::builtin_family_set("Gelasio");
    ASSERT_TRUE(page.fonts.body);
    auto& context = page.context();
    context.cursor_y_mm = context.margin_bottom_mm + context.note_reserve_mm + 1.5f * context.line_height(10);
    BlockLoopOptions options;
    options.centred = centred;
    ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{quote}, options));
    EXPECT_EQ(context.page_count, 2u);
    end[centred] = context.cursor_y_mm;
  }
  EXPECT_GT(end[1], end[0] + 2) << "one line fewer on the next page";
}

// A picture placed as a block is recorded for the resolution check; a wrapped one is not.
TEST(BlockRenderer, OnlyAPictureSetAsABlockIsRecordedForTheResolutionCheck) {
  const auto project = std::filesystem::path(::testing::TempDir()) / "block-renderer";
  std::filesystem::create_directories(project / "assets");
  model::Book pictures;
  test_support::add_png_asset(pictures, project, "pic", test_support::banded_png(300, 150));
  for (const bool wrapped : {false, true}) {
    OnePage page(pictures.assets);
    page.fonts.body = fonts::builtin_family_set("Gelasio");
    ASSERT_TRUE(page.fonts.body);
    PrintRiskRecorder risks;
    page.context().risk_recorder = &risks;
    model::ImageNode image;
    image.id = "image";
    image.asset_id = "pic";
    image.width_pct = 40;
    if (wrapped) image.wrap = "left";
    ASSERT_TRUE(render_manuscript_node(*page.composition, image, 10, {}, page.book, page.project));
    EXPECT_EQ(page.context().text_wrap_region.side != WrapSide::none, wrapped);
    EXPECT_EQ(risks.images.size(), wrapped ? 0u : 1u) << wrapped;
  }
}

// The picture is looked up in the assets of the book the request names: one that book lacks draws
// nothing and leaves the cursor where it was, though the pass's picture source could read it.
TEST(BlockRenderer, APictureIsFoundAmongTheRequestsBookAssets) {
  const auto project = std::filesystem::path(::testing::TempDir()) / "block-renderer";
  std::filesystem::create_directories(project / "assets");
  model::Book with_picture;
  test_support::add_png_asset(with_picture, project, "pic", test_support::banded_png(300, 150));
  model::ImageNode image;
  image.id = "image";
  image.asset_id = "pic";
  for (const bool named : {true, false}) {
    OnePage page(with_picture.assets);
    const model::Book without_picture;
    const model::Book& book = named ? page.book : without_picture;
    const float start = page.context().cursor_y_mm;
    ImageDrawRequest request{book, image, page.project, domain::ImageDisplayKind::other, std::nullopt, 10};
    auto drawn = draw_image_node(*page.composition, request);
    ASSERT_TRUE(drawn) << drawn.error();
    EXPECT_EQ(drawn.value(), named);
    EXPECT_EQ(page.context().cursor_y_mm < start, named);
  }
}

// The picture's file is read from the project folder the request names, also when that is not
// the folder the pass reads its own pictures from.
TEST(BlockRenderer, APictureIsReadFromTheRequestsProjectFolder) {
  const auto elsewhere = std::filesystem::path(::testing::TempDir()) / "block-renderer-elsewhere";
  std::filesystem::create_directories(elsewhere / "assets");
  model::Book book;
  test_support::add_png_asset(book, elsewhere, "far", test_support::banded_png(300, 150));
  OnePage page(book.assets);
  std::filesystem::remove(page.project / "assets" / "far.png");
  model::ImageNode image;
  image.id = "image";
  image.asset_id = "far";
  ImageDrawRequest request{page.book, image, elsewhere, domain::ImageDisplayKind::other, std::nullopt, 10};
  auto drawn = draw_image_node(*page.composition, request);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_TRUE(drawn.value());
}

// With no text width to break at, a caption stands on one line: the picture keeps room for that
// line (and the one above it), not for a line per word.
TEST(BlockRenderer, ACaptionWithoutATextWidthReservesOneLine) {
  const auto project = std::filesystem::path(::testing::TempDir()) / "block-renderer";
  std::filesystem::create_directories(project / "assets");
  model::Book book;
  test_support::add_png_asset(book, project, "pic", test_support::banded_png(300, 150));
  OnePage page(book.assets);
  auto& context = page.context();
  context.margin_outer_mm = context.page_width_mm - context.margin_inner_mm;
  ASSERT_FLOAT_EQ(context.content_width_mm(), 0);
  const float caption_line = context.line_height(0.85f * 10);
  context.cursor_y_mm = context.margin_bottom_mm + 2 + 2.5f * caption_line;
  model::ImageNode image;
  image.id = "image";
  image.asset_id = "pic";
  image.caption = "one two three";
  ImageDrawRequest request{page.book, image, page.project, domain::ImageDisplayKind::other, std::nullopt, 10};
  auto drawn = draw_image_node(*page.composition, request);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(context.page_count, 1u) << "the caption was broken into a line per word";
}

// A quotation is set in the italic face of its attribution, at the size it is drawn at, under
// every quote look the style may name (the look is the e-book's): "plain" and "ruled" print as
// "classic" does.
TEST(BlockRenderer, AQuotationIsItalicAtItsSizeUnderEveryQuoteLook) {
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs = {text_run("Seen.")};
  quote.attribution = "Said";
  for (const char* look : {"classic", "plain", "ruled", "panel"}) {
    OnePage page;
    page.fonts.body = fonts::builtin_family_set("Gelasio");
    ASSERT_TRUE(page.fonts.body);
    page.composition->style_in_force.block_styles.emplace();
    page.composition->style_in_force.block_styles->quote = look;
    ASSERT_TRUE(render_manuscript_node(*page.composition, quote, 12, {}, page.book, page.project));
    pdfwriter::settle_pending_drawing(*page.context().document);
    std::vector<std::pair<std::string, double>> faces;
    for (const auto& op : test_support::layer_operations(page.context().current_layer()))
      if (op.op == "Tf")
        faces.emplace_back(std::get<pdfwriter::PdfName>(op.operands.at(0).value).name,
                           std::get<double>(op.operands.at(1).value));
    ASSERT_GE(faces.size(), 2u) << look;
    // The text at the size, the attribution (italic) at 0.9 of it, in one face.
    EXPECT_EQ(faces.front().first, faces.back().first) << look;
    EXPECT_NEAR(faces.front().second, 12, 1e-4) << look;
    EXPECT_NEAR(faces.back().second, 0.9 * 12, 1e-4) << look;
  }
}

// A paragraph of a generated list is set in the look the walk hands the drawer: the index's flush
// left at 0.9 of the size, the bibliography's lines after the first set in by 2 em (of the 10 pt
// base); without a look, a justified paragraph with its first-line indent.
TEST(BlockRenderer, AGeneratedListsParagraphTakesTheLookHandedToTheDrawer) {
  const struct {
    GeneratedListLook look;
    double size_pt;
    double second_line_in_pt;  // where the second line starts against the first
  } cases[] = {{{}, 10, -15}, {{true, 0, 0.9f}, 9, 0}, {{true, 2, 1}, 10, 20}};
  model::Paragraph entry;
  entry.id = "index-0";
  entry.runs = {
      text_run("Lighthouse keepers, their lamps and logbooks, the storms of the northern "
               "coast and the ships that passed the rocks by night")};
  for (const auto& c : cases) {
    OnePage page;
    page.fonts.body = fonts::builtin_family_set("Gelasio");
    ASSERT_TRUE(page.fonts.body);
    page.composition->style_in_force.typography.first_line_indent_em = 1.5f;
    ASSERT_TRUE(render_manuscript_node(*page.composition, entry, 10, {}, page.book, page.project, c.look));
    pdfwriter::settle_pending_drawing(*page.context().document);
    // Each line's start: the leftmost text position at its baseline, top line first.
    std::map<double, double, std::greater<>> starts;
    std::vector<double> sizes;
    for (const auto& op : test_support::layer_operations(page.context().current_layer())) {
      if (op.op == "Tf") sizes.push_back(std::get<double>(op.operands.at(1).value));
      if (op.op != "Tm") continue;
      const double x = std::get<double>(op.operands.at(4).value);
      const double y = std::get<double>(op.operands.at(5).value);
      auto [at, fresh] = starts.emplace(y, x);
      if (!fresh) at->second = std::min(at->second, x);
    }
    ASSERT_GE(starts.size(), 2u) << c.size_pt;
    for (double size : sizes) EXPECT_NEAR(size, c.size_pt, 1e-4);
    EXPECT_NEAR(std::next(starts.begin())->second - starts.begin()->second, c.second_line_in_pt, 0.01)
        << c.look.hanging_indent_em << " " << c.look.size_scale;
  }
}

// A block's recorded span starts one size (the walk's, not a generated list's smaller one) above
// where its drawing started.
TEST(BlockRenderer, ABlocksRecordedSpanStartsOneSizeAboveItsStart) {
  OnePage page;
  auto& context = page.context();
  context.editable_regions.emplace();
  const float start = context.cursor_y_mm;
  BlockLoopOptions options;
  options.list.size_scale = 0.5f;
  ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{runs_block<model::Paragraph>("p", "Seen.")},
                                   options));
  ASSERT_EQ(context.editable_regions->size(), 1u);
  const BlockPageSpan& span = context.editable_regions->front();
  EXPECT_FALSE(span.placed);
  EXPECT_NEAR(span.top, 1 - (start + 10 * mm_per_pt) / context.page_height_mm, 1e-5);
  EXPECT_NEAR(span.bottom, 1 - context.cursor_y_mm / context.page_height_mm, 1e-5);
}

// A paragraph's own line spacing, to the nearest 0.05 and within 0.9 to 2.5, replaces the
// style's (1.5 here) for its lines; one that is not a positive number leaves the style's.
TEST(BlockRenderer, AParagraphsOwnLineSpacingIsSteppedAndBounded) {
  const struct {
    float own, set;
  } cases[] = {{1.62f, 1.6f},
               {3.0f, 2.5f},
               {0.5f, 0.9f},
               {-1.0f, 1.5f},
               {std::numeric_limits<float>::quiet_NaN(), 1.5f}};
  for (const auto& c : cases) {
    OnePage page;
    page.composition->style_in_force.typography.line_height_multiplier = 1.5f;
    model::Paragraph paragraph;
    paragraph.id = "p";
    paragraph.runs = {text_run("Seen.")};
    paragraph.line_height_multiplier = c.own;
    EXPECT_NEAR(page.drop({paragraph}), 10 * mm_per_pt * c.set, 0.001f) << c.own;
    EXPECT_EQ(page.context().line_scale, 1.0f) << "put back after the block";
  }
}

// A heading is kept with two body lines of what follows: lower on a page, with room for itself
// but not for those lines, it starts the next page; at the top of a fresh page there is no test;
// among centred lines neither.
TEST(BlockRenderer, AHeadingIsKeptWithTwoLinesBelowItExceptOnAFreshPage) {
  model::Heading heading;
  heading.id = "h";
  heading.level = 4;
  heading.text = "Later";
  const struct {
    bool low, centred;
    std::uint32_t pages;
  } cases[] = {{true, false, 2}, {false, false, 1}, {true, true, 1}};
  for (const auto& c : cases) {
    OnePage page;
    auto& context = page.context();
    if (c.low) context.cursor_y_mm = context.margin_bottom_mm + 2 * context.line_height(12);
    BlockLoopOptions options;
    options.centred = c.centred;
    ASSERT_TRUE(compose_section_body(*page.composition, std::vector<model::ContentNode>{heading}, options));
    EXPECT_EQ(context.page_count, c.pages) << c.low << c.centred;
  }
}

// The lines of a paragraph with a hard line break stand as lines of one paragraph: the style's
// paragraph spacing (one base size here) follows the last only. When the first line is the last
// that fits on the page, the second starts on the new page's first line, the spacing after the
// first (two base sizes, more than a line) neither turning the page nor lowering that line.
TEST(BlockRenderer, TheLinesOfAParagraphWithAHardBreakTakeItsSpacingOnce) {
  const float b = 10 * mm_per_pt;
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = {text_run("First\nSecond")};
  OnePage page({}, 1.0f);
  const float line = page.context().line_height(10);
  EXPECT_NEAR(page.drop({paragraph}), 2 * line + b, 0.01f);

  OnePage foot({}, 2.0f);
  auto& context = foot.context();
  ASSERT_GT(2 * b, line);
  // Room for two lines: the first stays here by the simple rule, the second goes overleaf.
  context.cursor_y_mm = context.margin_bottom_mm + context.note_reserve_mm + 2 * line + 0.3f;
  foot.drop({paragraph});
  EXPECT_EQ(context.page_count, 2u);
  EXPECT_NEAR(context.cursor_y_mm, context.page_height_mm - context.margin_top_mm - line - 2 * b, 0.01f);
}

// Without a body font a paragraph is broken by the block's characters-per-line estimate, which
// is never below one: a column with no width left sets one word a line, not the whole paragraph
// on one line running off the page.
TEST(BlockRenderer, AParagraphInAColumnWithNoWidthSetsAWordALine) {
  OnePage page;
  auto& context = page.context();
  context.margin_inner_mm = context.margin_outer_mm = context.page_width_mm / 2;
  ASSERT_LE(context.content_width_mm(), 0.0f);
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = {text_run("Gulls over water.")};
  EXPECT_NEAR(page.drop({paragraph}), 3 * context.line_height(10), 0.01f);
}

}  // namespace
}  // namespace sorvel::print
