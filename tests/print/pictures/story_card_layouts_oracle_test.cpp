// Story cards as their kinds look in print, judged on the PDF: a social post's header row
// (pdftotext's word boxes), the speech bubbles behind a conversation's messages (pdftoppm's
// pixels), and the block presets the style names.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>

#include "src/export/print/blocks/cards/card_parts.hpp"
#include "src/export/print/blocks/cards/styled_block_drawing.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::run;

using test_support::word_boxes;

model::TextRun run_of(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

TEST(StoryCardLayouts, ASocialPostSetsItsHeaderInOneRowOrItsPartsWhenItCannot) {
  model::SocialPostBlock row;
  row.id = "post-row";
  row.display_name = "Gullwing Watch";
  row.handle = "@harbourwatch";
  row.timestamp = "2h";
  row.runs = {run_of("Fog rolling in over the breakwater.")};
  row.presentation = model::StoryBlockPresentation{};  // styled: the plain post card has its own header
  row.presentation->collection = "editorial";
  model::SocialPostBlock stacked = row;  // a timestamp wider than its column cannot stand in the row
  stacked.id = "post-stacked";
  stacked.display_name = "Quay Notes";
  stacked.handle = "@quaynotes";
  stacked.timestamp = "Tuesday the fourteenth of March, at dawnish";
  stacked.runs = {run_of("Nets drying on the slipway.")};
  const test_support::PrintedBlocks printed("social-header", {model::ContentNode{row}, model::ContentNode{stacked}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Gullwing");
  ASSERT_GT(page, 0);
  auto boxes = word_boxes(printed.pdf.string(), page);
  for (const char* word : {"GW", "Gullwing", "@harbourwatch", "2h", "Quay", "@quaynotes", "Tuesday"})
    ASSERT_TRUE(boxes.count(word)) << word << " missing";

  // The row: initials in the avatar, the name beside them with the handle under it, the
  // timestamp on the name's line at the right.
  const auto& name = boxes["Gullwing"];
  EXPECT_LT(boxes["GW"].x_max, name.x_min);
  EXPECT_NEAR(boxes["@harbourwatch"].x_min, name.x_min, 0.5);
  EXPECT_GT(boxes["@harbourwatch"].y_min, name.y_min);
  EXPECT_GT(boxes["2h"].x_min, boxes["Watch"].x_max + 40);
  EXPECT_LT(boxes["2h"].y_min, boxes["@harbourwatch"].y_min);
  EXPECT_LT(name.y_max, boxes["Fog"].y_min) << "the post text comes under the header";

  // No room for the timestamp's column: the name and the meta line print as ordinary parts, from
  // the card's left, the meta line under the name.
  const auto& quay = boxes["Quay"];
  EXPECT_FALSE(boxes.count("QN")) << "no avatar row";
  EXPECT_NEAR(boxes["@quaynotes"].x_min, quay.x_min, 0.5);
  EXPECT_GT(boxes["@quaynotes"].y_min, quay.y_max - 1);
  EXPECT_NEAR(boxes["Tuesday"].y_min, boxes["@quaynotes"].y_min, 1) << "the timestamp stays on the meta line";
}

// The colour under a point of the page rendered at 72 dpi (one pixel a point).
std::array<int, 3> pixel_at(const std::string& ppm, double x, double y) {
  std::size_t width = 0, height = 0, max = 0, header = 0;
  if (std::sscanf(ppm.c_str(), "P6 %zu %zu %zu%zn", &width, &height, &max, &header) != 3) return {-1, -1, -1};
  const auto* pixels = reinterpret_cast<const unsigned char*>(ppm.data()) + header + 1;
  const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
  return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

void expect_colour_near(const std::array<int, 3>& got, const std::array<int, 3>& want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 14) << what << " channel " << i;
}

TEST(StoryCardLayouts, ConversationMessagesSitInBubblesOfTheirSide) {
  model::TextConversation talk;
  talk.id = "talk";
  model::TextMessage other, own;
  other.sender = "Ilse";
  other.text = "Boat leaves at nine.";
  own.sender = "Tomas";
  own.text = "Save me a seat.";
  own.is_protagonist = true;
  talk.messages = {other, own};
  model::TextConversation quiet = talk;  // no bubbles at all
  quiet.id = "quiet";
  quiet.style = "minimal";
  quiet.messages[0].text = "Fog horns again.";
  quiet.messages[1].text = "Stay inside.";
  const test_support::PrintedBlocks printed("bubbles", {model::ContentNode{talk}, model::ContentNode{quiet}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Boat leaves");
  ASSERT_GT(page, 0);
  auto boxes = word_boxes(printed.pdf.string(), page);
  for (const char* word : {"Boat", "Save", "Fog", "Stay"}) ASSERT_TRUE(boxes.count(word)) << word;
  const std::string p = std::to_string(page);
  const std::string ppm = run("pdftoppm -r 72 -f " + p + " -l " + p + " '" + printed.pdf.string() + "'");
  auto beside = [&](const std::string& word) {
    const auto& box = boxes[word];
    return pixel_at(ppm, box.x_min - 2, (box.y_min + box.y_max) / 2);
  };
  expect_colour_near(beside("Boat"), {232, 226, 214}, "the others' pale bubble");
  expect_colour_near(beside("Save"), {166, 58, 43}, "the protagonist's brick-red bubble");
  EXPECT_GT(boxes["Save"].x_min, boxes["Boat"].x_min + 40) << "the protagonist's message on the right";
  expect_colour_near(beside("Fog"), {255, 255, 255}, "minimal: the card's paper");
  expect_colour_near(beside("Stay"), {255, 255, 255}, "minimal: the card's paper");
}

// A conversation longer than a page goes on over pages, and every message keeps its bubble; no
// sender's name is left at a page foot without its message.
TEST(StoryCardLayouts, AConversationOverPagesKeepsItsBubbles) {
  model::TextConversation talk;
  talk.id = "long-talk";
  for (int i = 1; i <= 40; ++i) {
    model::TextMessage message;
    message.sender = i % 2 ? "Ilse" : "Tomas";
    message.is_protagonist = i % 2 == 0;
    // Messages of one to four lines, so that page feet fall in different places of a message.
    message.text = "Marker" + std::to_string(i);
    for (int n = 0; n <= i % 4; ++n) message.text += " the tide is turning and the boat is late again tonight,";
    talk.messages.push_back(message);
  }
  const test_support::PrintedBlocks printed("long-bubbles", {model::ContentNode{talk}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int first = printed.page_with("Marker1 "), last = printed.page_with("Marker40 ");
  ASSERT_GT(first, 0);
  ASSERT_GT(last, first) << "the conversation fits one page; make it longer";
  for (int page = first; page <= last; ++page) {
    auto boxes = word_boxes(printed.pdf.string(), page);
    const std::string p = std::to_string(page);
    const std::string ppm = run("pdftoppm -r 72 -f " + p + " -l " + p + " '" + printed.pdf.string() + "'");
    int seen = 0;
    for (int i = 1; i <= 40; ++i) {
      const std::string word = "Marker" + std::to_string(i);
      if (!boxes.count(word)) continue;
      ++seen;
      const auto& box = boxes[word];
      expect_colour_near(pixel_at(ppm, box.x_min - 2, (box.y_min + box.y_max) / 2),
                         i % 2 ? std::array<int, 3>{232, 226, 214} : std::array<int, 3>{166, 58, 43},
                         (word + " on page " + p).c_str());
    }
    EXPECT_GT(seen, 0) << "page " << p;
    // No sender's name is left at the foot of a page without its message.
    const std::string html = run("pdftotext -bbox -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    const std::regex word(R"re(<word [^>]*yMax="([\d.]+)">(Ilse|Tomas|Marker\d+)</word>)re");
    std::string lowest;
    double lowest_y = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
      if (std::stod((*it)[1]) >= lowest_y) lowest_y = std::stod((*it)[1]), lowest = (*it)[2];
    }
    EXPECT_EQ(lowest.rfind("Marker", 0), 0u) << "page " << p << " ends with " << lowest;
  }
}

TEST(StoryCardLayouts, PaperLikeLayoutsAreFilledWithoutAnOutline) {
  model::StoryDocumentBlock gallery, dossier;
  gallery.variant = "gallery";
  dossier.variant = "dossier";
  auto outlined = [](const model::ContentNode& block) { return styled_card_is_outlined(styled_block_words(block)); };
  EXPECT_FALSE(outlined(model::ContentNode{model::DiaryEntryBlock{}}));
  EXPECT_FALSE(outlined(model::ContentNode{model::NewsArticleBlock{}}));
  EXPECT_FALSE(outlined(model::ContentNode{gallery})) << "documents go by their variant";
  EXPECT_TRUE(outlined(model::ContentNode{dossier}));
  EXPECT_TRUE(outlined(model::ContentNode{model::LetterBlock{}}));
  EXPECT_TRUE(outlined(model::ContentNode{model::SocialPostBlock{}}));
}

TEST(StoryCardLayouts, BlockPresetsSetVerse) {
  model::VerseBlock verse;
  verse.lines = {"Under the quay"};

  model::StyleProfile style;
  style.block_styles.emplace();
  style.block_styles->verse = "indented";
  const auto indented = story_card_layout(model::ContentNode{verse}, "en", &style);
  EXPECT_EQ(indented.parts[0].depth, 2u);
  EXPECT_EQ(indented.parts[0].face, domain::face_italic);

  style.block_styles->verse = "quiet";
  const auto quiet = story_card_layout(model::ContentNode{verse}, "en", &style);
  EXPECT_FLOAT_EQ(quiet.parts[0].scale, 0.9f);
  EXPECT_EQ(quiet.parts[0].face, domain::face_regular);
}

}  // namespace
}  // namespace sorvel::print
