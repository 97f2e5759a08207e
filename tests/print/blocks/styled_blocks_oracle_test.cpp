// Styled story blocks judged on the printed PDF: the presentation faces the palette's typeface
// and the social variants ask for (pdffonts), and a story post's card at its phone width,
// centred in the text block (pdftoppm's pixels).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::run;

// One run holding the whole text, every other field left at its default, so a test sets only what
// it is about.
std::vector<model::TextRun> runs_of(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return {run};
}

// The listing of fonts as plain text. A subset font's name carries a tag before the family and
// often a style after it, so the tests search for the family as a substring.
std::string fonts_of(const test_support::PrintedBlocks& printed) {
  return run("pdffonts '" + printed.pdf.string() + "'");
}

// Each block is exported to a PDF of its own, because pdffonts lists the fonts of a whole
// document: with two blocks in one file, a missing face could not be shown, nor a face traced to
// its block.
TEST(StyledBlocks, TheTypefaceAndTheSocialVariantChooseThePresentationFace) {
  model::SocialPostBlock post;
  post.id = "post";
  post.runs = runs_of("Fog rolling in over the breakwater.");
  // A post the style does not ask to style prints as the plain post card.
  post.presentation = model::StoryBlockPresentation{};
  post.presentation->collection = "editorial";
  // Copied after the presentation is set, so the two posts differ only in id and variant, and a
  // change of face can come only from the variant.
  model::SocialPostBlock quote = post;
  quote.id = "quote";
  quote.variant = "quote";
  model::LetterBlock letter;
  letter.id = "letter";
  letter.runs = runs_of("The gulls are back on the pier.");
  model::LetterBlock sans_letter = letter;
  sans_letter.id = "sans-letter";
  sans_letter.presentation = model::StoryBlockPresentation{};
  sans_letter.presentation->typeface = "sans";

  const test_support::PrintedBlocks plain_post("face-post", {model::ContentNode{post}});
  ASSERT_TRUE(plain_post.exported) << plain_post.exported.error();
  EXPECT_NE(fonts_of(plain_post).find("Inter"), std::string::npos) << "a post is set in the sans face";

  const test_support::PrintedBlocks quoted("face-quote", {model::ContentNode{quote}});
  ASSERT_TRUE(quoted.exported) << quoted.exported.error();
  // The book's own text is in the serif face too: a quote post holding only its body sets no sans.
  EXPECT_NE(fonts_of(quoted).find("Gelasio"), std::string::npos);
  EXPECT_EQ(fonts_of(quoted).find("Inter"), std::string::npos) << "a quote post's body is set in the serif face";

  const test_support::PrintedBlocks letters("face-letter", {model::ContentNode{letter}});
  ASSERT_TRUE(letters.exported) << letters.exported.error();
  EXPECT_NE(fonts_of(letters).find("Gelasio"), std::string::npos) << "the editorial collection is serif";
  EXPECT_EQ(fonts_of(letters).find("Inter"), std::string::npos);

  const test_support::PrintedBlocks sans("face-sans-letter", {model::ContentNode{sans_letter}});
  ASSERT_TRUE(sans.exported) << sans.exported.error();
  EXPECT_NE(fonts_of(sans).find("Inter"), std::string::npos) << "the block's own typeface";
}

// The run of pixels of one colour through (x, y) along its row, in pixels of a 72 dpi rendering.
std::pair<int, int> colour_run(const std::string& ppm, int x, int y, std::array<int, 3> colour) {
  // %n stores how many characters were read and does not count in sscanf's result, so 3 means that
  // width, height and maximum were all read. A row outside the page gives an empty run; x is taken
  // as given and must lie inside the row.
  int width = 0, height = 0, max = 0, header = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &header) != 3 || y < 0 || y >= height)
    return {0, 0};
  // One whitespace byte stands between the maximum and the pixels. With the header "P6 432 648
  // 255" the count is 14 and the first pixel starts at byte 15.
  const std::size_t at = static_cast<std::size_t>(header) + 1;
  // Three bytes a pixel, row after row: at width 432, pixel 10 of row 2 starts 3 * (2 * 432 + 10)
  // = 2622 bytes into the pixels. The cast matters where char is signed, as a channel above 127
  // would compare as negative.
  auto same = [&](int px) {
    const std::size_t i = at + 3 * (static_cast<std::size_t>(y) * width + px);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(static_cast<unsigned char>(ppm[i + c]) - colour[c]) > 6) return false;
    }
    return true;
  };
  // The starting pixel itself is not compared, so a start off the colour still gives a run at
  // least one pixel wide; the caller's width check tells the two apart.
  int left = x, right = x;
  while (left > 0 && same(left - 1)) --left;
  while (right + 1 < width && same(right + 1)) ++right;
  // The right end is exclusive: pixels 100 to 297 come back as 100 and 298, and their difference
  // is the width, 198.
  return {left, right + 1};
}

TEST(StyledBlocks, AStoryPostIsAsWideAsAPhoneAndCentredInTheTextBlock) {
  model::SocialPostBlock story;
  story.id = "story";
  story.variant = "story";
  story.runs = runs_of("Lanterns on the water tonight.");
  const test_support::PrintedBlocks printed("story-width", {model::ContentNode{story}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Lanterns");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Lanterns"));
  const auto& word = boxes.at("Lanterns");
  const std::string p = std::to_string(page);
  // At 72 dpi a pixel is a point, so the word's box can index the pixels without scaling.
  const std::string ppm = run("pdftoppm -r 72 -f " + p + " -l " + p + " '" + printed.pdf.string() + "'");
  // Just above the word, where the card shows only its paper.
  const auto [left, right] =
      colour_run(ppm, static_cast<int>(word.x_min) - 3, static_cast<int>(word.y_min) - 2, {0x17, 0x26, 0x38});
  EXPECT_NEAR(right - left, 198, 2) << "69.85 mm is 198 pt";
  // 3.5277778 mm times 2.834646 points per mm is 10 pt of padding, so the probe 3 px left of the
  // word is still inside the card.
  EXPECT_NEAR(left, word.x_min - 3.5277778 * 2.834646, 2) << "the text starts one padding inside the card";
}

// Counts matches inside longer words too, and overlapping ones, since the search resumes one
// character on: "aa" is found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(StyledBlocks, APostsHeaderTakesThePlaceOfItsNameOnlyWhenItFits) {
  model::SocialPostBlock solo;
  solo.id = "solo";
  solo.display_name = "Ada Lovelace";
  solo.runs = runs_of("Engines dreaming of looms.");
  model::SocialPostBlock long_name = solo;
  long_name.id = "long";
  long_name.display_name = "Bartholomew Quillfeather Montgomery-Ashworth of the Lower Harbour Ward";
  long_name.handle = "@bart";
  long_name.runs = runs_of("Gulls again.");
  // Both posts share one document and the counts run over all its text, so each searched word has
  // to come from one post alone.
  const test_support::PrintedBlocks printed("post-headers", {model::ContentNode{solo}, model::ContentNode{long_name}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text = run("pdftotext -layout '" + printed.pdf.string() + "' -");
  EXPECT_EQ(count_of(text, "AL"), 1u) << "the initials in the avatar circle";
  // Twice would mean that the name was printed in the header and again as its own part.
  EXPECT_EQ(count_of(text, "Lovelace"), 1u) << "the header replaces the name's own part";
  EXPECT_EQ(count_of(text, "BQ"), 0u) << "a name too long for the header prints as its part";
  EXPECT_EQ(count_of(text, "Quillfeather"), 1u);
  EXPECT_EQ(count_of(text, "@bart"), 1u);
}

TEST(StyledBlocks, AParallelTimelineSetsTwoLanesSideBySide) {
  model::TimelineBlock timeline;
  timeline.id = "lanes";
  timeline.layout = "parallel";
  auto entry = [](std::string lane, std::string text) {
    model::TimelineEntry e;
    e.lane = std::move(lane);
    e.text = std::move(text);
    return e;
  };
  // The Quayside entries are kept apart by one of Town, so the test also shows that entries are
  // gathered by lane and not by their order in the list.
  timeline.entries = {entry("Quayside", "Dredged"), entry("Town", "Flooded"), entry("Quayside", "Widened"),
                      entry("Fleet", "Sold")};
  const test_support::PrintedBlocks printed("parallel-lanes", {model::ContentNode{timeline}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quayside");
  ASSERT_GT(page, 0);
  // Not const, because the checks below use the index operator, which would add an empty box for a
  // word not found; the presence of each word is therefore asserted first.
  auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  for (const char* word : {"Quayside", "Town", "Dredged", "Flooded", "Widened", "Fleet", "Sold"})
    ASSERT_TRUE(boxes.count(word)) << word;
  EXPECT_NEAR(boxes["Town"].y_min, boxes["Quayside"].y_min, 0.5) << "the second lane beside the first";
  EXPECT_GT(boxes["Town"].x_min, boxes["Quayside"].x_max + 20);
  EXPECT_NEAR(boxes["Flooded"].y_min, boxes["Dredged"].y_min, 0.5);
  EXPECT_GT(boxes["Widened"].y_min, boxes["Dredged"].y_max) << "a lane's entries one under the other";
  // y grows down the page. Widened is the second entry of its lane, so Fleet has to clear the
  // lane's whole height and not just its first row.
  EXPECT_GT(boxes["Fleet"].y_min, boxes["Widened"].y_max) << "the third lane in the next part";
  EXPECT_NEAR(boxes["Fleet"].x_min, boxes["Quayside"].x_min, 0.5);
}

// Whether some pixel inside the box (points, 72 dpi rendering scaled by `scale`) is near the colour.
bool box_holds_colour(const std::string& ppm, const test_support::WordBox& box, double scale,
                      std::array<int, 3> colour) {
  // An unreadable rendering gives false, the same answer as a colour not found.
  int width = 0, height = 0, max = 0, header = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &header) != 3) return false;
  const auto* pixels = reinterpret_cast<const unsigned char*>(ppm.data()) + header + 1;
  // The box is cut to whole pixels with the far edge exclusive: x from 50.6 to 80 at scale 4
  // covers pixels 202 to 319.
  for (int y = static_cast<int>(box.y_min * scale); y < static_cast<int>(box.y_max * scale) && y < height; ++y) {
    for (int x = static_cast<int>(box.x_min * scale); x < static_cast<int>(box.x_max * scale) && x < width; ++x) {
      const auto* p = pixels + 3 * (static_cast<std::size_t>(y) * width + x);
      // Wider than the tolerance for flat areas, as the edges of letters blend with the paper. One
      // pixel near the ink is enough.
      if (std::abs(p[0] - colour[0]) < 24 && std::abs(p[1] - colour[1]) < 24 && std::abs(p[2] - colour[2]) < 24)
        return true;
    }
  }
  return false;
}

TEST(StyledBlocks, MessagesAreSetInTheColourThatReadsOnTheirBubble) {
  model::TextConversation talk;
  talk.id = "colours";
  model::TextMessage other, own;
  other.sender = "Ilse";
  other.text = "Paleboat";
  own.sender = "Tomas";
  own.text = "Redboat";
  own.is_protagonist = true;
  talk.messages = {other, own};
  const test_support::PrintedBlocks printed("bubble-ink", {model::ContentNode{talk}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Paleboat");
  ASSERT_GT(page, 0);
  auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Paleboat") && boxes.count("Redboat"));
  const std::string p = std::to_string(page);
  // 288 dpi is four pixels to the point, hence the scale of 4 below; the strokes of small letters
  // then hold pixels of unblended ink.
  const std::string ppm = run("pdftoppm -r 288 -f " + p + " -l " + p + " '" + printed.pdf.string() + "'");
  // The two inks lie more than 200 apart in each channel, so no pixel can pass for both.
  const std::array<int, 3> dark{33, 26, 18}, light{243, 236, 221};
  EXPECT_TRUE(box_holds_colour(ppm, boxes["Paleboat"], 4, dark)) << "dark text on the pale bubble";
  EXPECT_TRUE(box_holds_colour(ppm, boxes["Redboat"], 4, light)) << "light text on the brick-red bubble";
  // Means something only together with the check before it, which shows that the rendering was
  // read and the box lies on the word.
  EXPECT_FALSE(box_holds_colour(ppm, boxes["Redboat"], 4, dark));
}

}  // namespace
}  // namespace sorvel::print
