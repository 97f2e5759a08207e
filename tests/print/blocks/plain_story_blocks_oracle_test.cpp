// Story-like blocks the style does not draw styled print in their plain forms, in the flow and
// without a card (pdftotext's lines and word boxes, pdftoppm's pixels); the same kind drawn
// styled stays a card.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::run;
using test_support::word_boxes;

// Books made of story blocks are exported to PDF and judged by what command-line PDF tools report:
// text_lines gives whole lines, word boxes give positions in points, rendered pages give colours,
// and pdffonts lists the fonts used. Small helpers build the blocks, and a callback may alter the
// book before it is exported. Each test asserts that the export succeeded before it reads the
// file. Positions are compared with other words on the same page, not with fixed page coordinates.
std::vector<model::TextRun> runs_of(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return {run};
}

// The block is taken by value, so the test's own block keeps its id, and one template serves every
// block type that has an id member.
template <typename Block>
model::ContentNode with_id(Block block, std::string id) {
  block.id = std::move(id);
  return model::ContentNode{std::move(block)};
}

// The page's text lines as pdftotext lays them out, trimmed.
std::vector<std::string> text_lines(const std::string& pdf) {
  // With -layout, text standing side by side on the page stays on one line, so a bullet or number
  // is read together with the words after it.
  const std::string text = run("pdftotext -layout '" + pdf + "' -");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // \s also matches the form feed that pdftotext puts between pages, so the first line of a
    // later page compares like any other. Empty lines stay in the result as empty strings.
    std::string line = std::regex_replace(text.substr(start, end - start), std::regex("^\\s+|\\s+$"), "");
    lines.push_back(std::regex_replace(line, std::regex("\\s+"), " "));
    start = end + 1;
  }
  return lines;
}

// The whole line must match: "Pieter" is not found in "Yours, Pieter". A found line therefore also
// shows that nothing else was printed beside it.
bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Pixels of a pale tint a shade warmer than white: a card's paper.
std::size_t tinted_pixels(const std::string& pdf, int page) {
  const auto rendered = test_support::rendered_page(pdf, page, 36);
  std::size_t tinted = 0;
  for (std::size_t y = 0; y < rendered.height; ++y)
    for (std::size_t x = 0; x < rendered.width; ++x) {
      const unsigned char* px = rendered.at(x, y);
      // White fails because 255 is above 246, and neutral greys fail because blue must be at least
      // 2 below red. The paper #efefea, which is 239, 239, 234, passes. The pale speech bubble
      // colour 232, 226, 214 does not, its green being under 232.
      if (px[0] >= 232 && px[0] <= 246 && px[1] >= 232 && px[1] <= 246 && px[2] + 2 <= px[0]) ++tinted;
    }
  return tinted;
}

TEST(PlainStoryBlocks, EachKindPrintsItsPlainFormWithoutACard) {
  model::FlashbackBlock flashback;  // no label: the kind's banner
  flashback.runs = runs_of("The lighthouse keeper counted gulls.");
  model::DreamSequenceBlock dream;
  dream.runs = runs_of("Feathers fell upward.");
  model::LetterBlock letter;
  letter.from = "Pieter";
  letter.subject = "Harbour dues";
  letter.salutation = "Dear Agnes,";
  letter.runs = runs_of("The orchard bloomed without you.");
  letter.sign_off = "Yours, Pieter";
  model::ExcerptBlock excerpt;  // an author without a title shows no attribution
  excerpt.runs = runs_of("Tides obey no parliament.");
  excerpt.source_author = "Mirela Voss";
  model::CodeBlockNode code;
  // A carriage return with a line feed must count as one line break, and the final line feed must
  // not lead to stray characters; the checks on '\r' and on the line distance below rely on this
  // text.
  code.code = "alpha\r\nbeta\n";
  model::SignBlock sign;
  sign.text = "NO MOORING";
  model::StatBlockNode stats;
  stats.entries = {{"Courage", "17"}};
  model::RecipeBlock recipe;
  recipe.ingredients = {{"two mackerel"}};
  recipe.steps = {"Simmer until dusk."};
  model::TimelineBlock timeline;
  model::TimelineEntry entry;
  entry.date = "1642";
  entry.text = "Walls breached.";
  timeline.entries = {entry};
  model::SongBlock song;
  song.lines = {"Mend the net"};
  song.attribution = "Anon.";
  const test_support::PrintedBlocks printed(
      "plain-forms", {with_id(flashback, "f"), with_id(dream, "d"), with_id(letter, "l"), with_id(excerpt, "e"),
                      with_id(code, "c"), with_id(sign, "s"), with_id(stats, "st"), with_id(recipe, "r"),
                      with_id(timeline, "t"), with_id(song, "so")});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto lines = text_lines(printed.pdf.string());
  // The wanted lines show how fields are joined: "Courage" and "17" become "Courage: 17", a
  // timeline's date and text are joined the same way, and a song's attribution gets a dash before
  // it. The excerpt is checked separately.
  for (const char* wanted :
       {"[ FLASHBACK ]", "[ DREAM ]", "From: Pieter", "Re: Harbour dues", "Dear Agnes,", "Yours, Pieter", "alpha",
        "beta", "| NO MOORING |", "Courage: 17", "Ingredients:", "\u2022 two mackerel", "Steps:",
        "1. Simmer until dusk.", "1642: Walls breached.", "Mend the net", "\u2014 Anon."})
    EXPECT_TRUE(has_line(lines, wanted)) << "no line \"" << wanted << "\"";
  // The count is taken over whole lines, so this fails both when the excerpt is printed twice and
  // when something is added to its line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Tides obey no parliament.")), 1);
  const std::string all = run("pdftotext '" + printed.pdf.string() + "' -");
  EXPECT_EQ(all.find("Mirela"), std::string::npos) << "an excerpt's author alone prints no attribution";
  EXPECT_EQ(all.find('\r'), std::string::npos);

  // The code's two lines follow each other with no empty line between them, two spaces in.
  const int page = printed.page_with("alpha");
  ASSERT_GT(page, 0);
  auto boxes = word_boxes(printed.pdf.string(), page);
  // The distance between the tops of the two words is the line advance. With boxes 10 points high
  // the limit is 1.5 * 10 + 2 = 17: an advance of 12 passes, while an empty line between them
  // would make it 24.
  const double line = boxes["beta"].y_min - boxes["alpha"].y_min;
  EXPECT_GT(line, 0);
  EXPECT_LT(line, 1.5 * (boxes["alpha"].y_max - boxes["alpha"].y_min) + 2);
  // "Feathers" opens the dream's text, which starts at the margin, and so serves as the reference
  // for the indent.
  EXPECT_GT(boxes["alpha"].x_min, boxes["Feathers"].x_min + 3) << "two spaces in from the margin";
  EXPECT_EQ(tinted_pixels(printed.pdf.string(), page), 0u) << "no card's paper under the plain forms";
}

// A recipe's steps are numbered in the digits the style gives the folios.
TEST(PlainStoryBlocks, RecipeStepsAreNumberedInTheStylesDigits) {
  model::RecipeBlock recipe;
  recipe.ingredients = {{"salt"}};
  recipe.steps = {"Simmer.", "Serve."};
  const test_support::PrintedBlocks printed("plain-bengali", {with_id(recipe, "r")}, [](model::Book& book) {
    for (auto& style : book.style_profiles) {
      // The furniture is replaced by a default one before the numeral system is set through it, so
      // it need not exist beforehand.
      style.page_furniture = model::PageFurnitureStyle{};
      style.page_furniture->page_number_numeral_system = "bengali";
    }
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto lines = text_lines(printed.pdf.string());
  // U+09E7 and U+09E8 are the Bengali digits one and two; the full stop and the space after the
  // digit stay as they are with Western digits.
  EXPECT_TRUE(has_line(lines, "\u09E7. Simmer."));
  EXPECT_TRUE(has_line(lines, "\u09E8. Serve."));
}

// A long ingredient wraps beside its bullet: every line of it starts under its first letter, the
// bullet on the first line only; an ingredient label with nothing after it still prints.
TEST(PlainStoryBlocks, ALongIngredientHangsAfterItsBullet) {
  std::string long_text = "Hangfirst";
  // The running number makes each word distinct, and forty of them are too many for one line.
  for (int i = 0; i < 40; ++i) long_text += " herring" + std::to_string(i);
  model::RecipeBlock recipe;
  recipe.ingredients = {{long_text}, {""}};
  recipe.steps = {"Stir."};
  const test_support::PrintedBlocks printed("plain-hang", {with_id(recipe, "r")});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Hangfirst");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::every_word_box(printed.pdf.string(), page);
  double first_x = -1;
  // Rounding the bottom of the box to whole points gives words of one line the same key despite
  // small differences in their coordinates.
  std::map<long, double> line_starts;  // baseline -> leftmost ingredient word
  std::size_t bullets = 0;
  for (const auto& [text, box] : boxes) {
    if (text.rfind("\u2022", 0) == 0) ++bullets;
    // A line set as one text may come back as one box: its first word tells where it starts.
    if (text.rfind("Hangfirst", 0) == 0) first_x = box.x_min;
    if (text.rfind("Hangfirst", 0) == 0 || text.rfind("herring", 0) == 0) {
      // emplace leaves an existing entry alone, so for a line already met the smaller left edge is
      // kept by hand. The order in which boxes arrive does not matter.
      auto [at, fresh] = line_starts.emplace(std::lround(box.y_max), box.x_min);
      if (!fresh) at->second = std::min(at->second, box.x_min);
    }
  }
  ASSERT_GT(first_x, 0);
  ASSERT_GE(line_starts.size(), 2u) << "the ingredient wraps";
  // Half a point is far less than the width of a bullet and its space, so a line wrapped back
  // under the bullet fails here.
  for (const auto& [baseline, x] : line_starts) EXPECT_NEAR(x, first_x, 0.5) << "line at " << baseline;
  EXPECT_EQ(bullets, 2u) << "one bullet per ingredient, the empty one's too";
}

model::TextMessage message(std::string sender, std::string text, bool protagonist) {
  model::TextMessage m;
  m.sender = std::move(sender);
  m.text = std::move(text);
  m.is_protagonist = protagonist;
  return m;
}

TEST(PlainStoryBlocks, AConversationPrintsSpeechBubblesInTheFlow) {
  std::string long_text;
  for (int i = 0; i < 12; ++i) long_text += "tide" + std::to_string(i) + " is turning and ";
  model::TextConversation talk;
  // The three messages cover a bubble of one word on the left, a message with no text, and one on
  // the right long enough to wrap. "zenith" marks the end of the long one.
  talk.messages = {message("Ilse", "Hi", false), message("Ghost", "", true), message("Tomas", long_text + "zenith", true)};
  model::TextConversation clear;  // outlined only, text in ink
  clear.bubble_fill = "clear";
  clear.messages = {message("Tomas", "Anchored", true)};
  model::TextConversation minimal;
  minimal.style = "minimal";
  minimal.messages = {message("Vera", "Quietly", false)};
  model::TextConversation edged;  // the card's edge word: the plain form keeps its bubbles
  edged.edge = "minimal";
  edged.messages = {message("Olga", "Framed", false)};
  const test_support::PrintedBlocks printed(
      "plain-talk", {with_id(talk, "t"), with_id(clear, "c"), with_id(minimal, "m"), with_id(edged, "e")});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string pdf = printed.pdf.string();
  // Sender names print in capitals, as ILSE and TOMAS do below, so the missing sender is looked
  // for in capitals too.
  EXPECT_EQ(run("pdftotext '" + pdf + "' -").find("GHOST"), std::string::npos)
      << "a message without text prints not even its sender";
  const int page = printed.page_with("Anchored");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::every_word_box(pdf, page);
  double left = 1e9, right = 0;  // the text block, from the justified body that follows
  for (const auto& [text, box] : boxes) left = std::min(left, box.x_min), right = std::max(right, box.x_max);
  const double width = right - left, inner = 9;  // points
  // An ASSERT macro cannot be used in a lambda that returns a value, so a missing word is recorded
  // with ADD_FAILURE and an empty box is returned; the test then goes on.
  auto first = [&](const std::string& wanted) {
    for (const auto& [text, box] : boxes)
      if (text == wanted) return box;
    ADD_FAILURE() << wanted << " missing";
    return test_support::WordBox{};
  };

  // The long message breaks over lines inside 72 % of the measure, flush with the right edge.
  double lowest = 1e9, highest = 0, leftmost = 1e9, rightmost = 0;
  for (const auto& [text, box] : boxes) {
    // Words such as "is" and "and" are left out because they may also occur in the body text on
    // the page and would spoil the extremes.
    if (!std::regex_match(text, std::regex("tide\\d+|zenith"))) continue;
    lowest = std::min(lowest, box.y_min), highest = std::max(highest, box.y_min);
    leftmost = std::min(leftmost, box.x_min), rightmost = std::max(rightmost, box.x_max);
  }
  EXPECT_GT(highest - lowest, 10) << "broken over several lines";
  // For a measure of 320 points the bubble is at most 230.4 wide, so its text may start no further
  // left than right - 230.4 + 9 - 1, which is right - 222.4. The last point in each bound is
  // tolerance.
  EXPECT_GE(leftmost, right - 0.72 * width + inner - 1);
  EXPECT_LE(rightmost, right - inner + 1);
  EXPECT_GT(first("TOMAS").x_min, left + width / 2) << "the protagonist's name on the right";

  // At 72 dots an inch one pixel is one point, so word box coordinates can be used directly as
  // pixel positions.
  const auto rendered = test_support::rendered_page(pdf, page, 72);
  ASSERT_GT(rendered.width, 0u);
  auto pixel = [&](double x, const test_support::WordBox& box) {
    const unsigned char* px = rendered.at(static_cast<std::size_t>(x), static_cast<std::size_t>((box.y_min + box.y_max) / 2));
    return std::array<int, 3>{px[0], px[1], px[2]};
  };
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    // With 14 allowed per channel no colour passes as both the bubble's tint and white: green up
    // to 240 counts as the tint's 226, and white starts at 241.
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[i] - want[i]) > 14) return false;
    return true;
  };
  // A one-word bubble is as wide as the word and its two inner margins.
  const auto hi = first("Hi");
  // The bubble starts at the column edge and the word one inner margin of 9 points further in. The
  // two samples below, 3 and 12 points after the word, therefore fall on either side of the
  // bubble's right edge.
  EXPECT_NEAR(hi.x_min, left + inner, 1.5);
  EXPECT_TRUE(near(pixel(hi.x_max + 3, hi), {232, 226, 214})) << "inside the others' pale bubble";
  EXPECT_TRUE(near(pixel(hi.x_max + inner + 3, hi), {255, 255, 255})) << "past the bubble's right edge";
  EXPECT_NEAR(first("ILSE").x_min, left + 6, 1.5) << "the name set in from the column edge";

  const auto anchored = first("Anchored");
  EXPECT_GT(anchored.x_min, left + width / 2);
  // Three points before the word is still within the inner margin, where a filled bubble would
  // show its colour.
  EXPECT_TRUE(near(pixel(anchored.x_min - 3, anchored), {255, 255, 255})) << "a clear bubble is not filled";

  EXPECT_NEAR(first("Quietly").x_min, left, 1.5) << "minimal: no inner margin";
  EXPECT_NEAR(first("VERA").x_min, left, 1.5) << "minimal: no inset";
  EXPECT_NEAR(first("Framed").x_min, left + inner, 1.5) << "an edge word alone leaves the bubble's margins";
  EXPECT_NEAR(first("OLGA").x_min, left + 6, 1.5);
}

model::ProTypeBinding family_part(std::string family) {
  model::ProTypeBinding binding;
  // The overrides must be created before the family can be written through them; nothing else in
  // them is set.
  binding.overrides.emplace();
  binding.overrides->font_family = std::move(family);
  return binding;
}

// Named parts of letters and conversations print in the families they name (installed ones here);
// a family found nowhere falls back to the body face.
TEST(PlainStoryBlocks, NamedPartsPrintInTheirOwnFamilies) {
  model::LetterBlock letter;
  letter.salutation = "Dear Agnes,";
  letter.runs = runs_of("The orchard bloomed.");
  letter.sign_off = "Pieter";
  // The part key "signature" goes with the text in sign_off. Its family does not exist, and the
  // line "Pieter" is still expected below.
  letter.pro_type_parts = {{"salutation", family_part("DejaVu Sans Mono")}, {"signature", family_part("No Such Face")}};
  model::TextConversation talk;
  model::TextMessage hello = message("Ilse", "Lanterns lit", false);
  // In a conversation the parts are set on the single message, not on the block as for a letter.
  hello.pro_type_parts = {{"message", family_part("DejaVu Serif")}};
  talk.messages = {hello};
  const test_support::PrintedBlocks printed("part-families", {with_id(letter, "l"), with_id(talk, "t")});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string fonts = run("pdffonts '" + printed.pdf.string() + "'");
  // pdffonts gives PostScript names without spaces, often with a subset prefix, so the name is
  // searched for as a substring.
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
  const auto lines = text_lines(printed.pdf.string());
  for (const char* wanted : {"Dear Agnes,", "Pieter", "Lanterns lit"})
    EXPECT_TRUE(has_line(lines, wanted)) << "no line \"" << wanted << "\"";
}

TEST(PlainStoryBlocks, AStyledLetterStaysACardAndARecipeSpeaksTheBooksLanguage) {
  model::LetterBlock letter;
  letter.subject = "Harbour dues";
  letter.runs = runs_of("The orchard bloomed without you.");
  letter.presentation = model::StoryBlockPresentation{};
  // This paper colour lies inside the range tinted_pixels counts, so the card can be recognised by
  // its pixels.
  letter.presentation->paper = "#efefea";
  model::RecipeBlock recipe;
  recipe.ingredients = {{"zwei Makrelen"}};
  recipe.steps = {"Köcheln lassen."};
  const test_support::PrintedBlocks printed("styled-letter", {with_id(letter, "l"), with_id(recipe, "r")},
                                            [](model::Book& book) { book.metadata.language = "de-AT"; });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto lines = text_lines(printed.pdf.string());
  EXPECT_FALSE(has_line(lines, "Re: Harbour dues")) << "the card, not the plain form";
  // At 36 dots an inch a pixel covers 2 by 2 points, so 1000 pixels are 4000 square points, far
  // more than stray edge pixels would make up.
  EXPECT_GT(tinted_pixels(printed.pdf.string(), printed.page_with("orchard")), 1000u);
  // A language tag with a region must still give the German labels, where the first test, which
  // sets no language, expects "Ingredients:" and "Steps:".
  EXPECT_TRUE(has_line(lines, "Zutaten:"));
  EXPECT_TRUE(has_line(lines, "Zubereitung:"));
}

}  // namespace
}  // namespace sorvel::print
