// What a block's own settings change on the page, judged by pdftotext: a paragraph's line
// spacing of its own, a list's place between its neighbours, and a listening cue left out of print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::ContentNode paragraph(const std::string& id, const std::string& text,
                             std::optional<float> spacing = {}) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = text;
  p.line_height_multiplier = spacing;
  return p;
}

// The distance in points between the first two lines holding the word on the page.
double line_pitch(const std::string& pdf, int page, const std::string& word) {
  std::set<double> tops;
  for (const auto& [text, box] : test_support::every_word_box(pdf, page))
    if (text == word) tops.insert(std::round(box.y_min * 10) / 10);
  if (tops.size() < 2) return 0;
  return *std::next(tops.begin()) - *tops.begin();
}

// The style's spacing is 1.35; a paragraph's own is stepped to 0.05 and kept within 0.9 to 2.5.
TEST(BlockSpacing, AParagraphsOwnLineSpacingReplacesTheStyles) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "Quoll ";
  struct Case {
    std::optional<float> spacing;
    double ratio;  // to the style's pitch
  };
  double plain = 0;
  for (const auto& c :
       {Case{std::nullopt, 1.0}, Case{2.02f, 2.0 / 1.35}, Case{3.0f, 2.5 / 1.35}, Case{0.5f, 0.9 / 1.35}}) {
    const std::string name = c.spacing ? std::to_string(*c.spacing) : "none";
    test_support::PrintedBlocks printed(
        "spacing-" + name,
        {paragraph("opening", "Opening words take the drop capital."), paragraph("spaced", words, c.spacing),
         paragraph("after", "Plain lines follow.")});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const double pitch = line_pitch(printed.pdf.string(), printed.page_with("Quoll"), "Quoll");
    ASSERT_GT(pitch, 0) << name;
    if (!c.spacing) plain = pitch;
    EXPECT_NEAR(pitch / plain, c.ratio, 0.02) << name;
  }
}

// A list follows the text above it and its items follow each other with no space between; half
// a base size (11 pt) parts it from what follows. Numbered or not, the same.
TEST(BlockSpacing, AListStandsInTheFlowWithHalfABaseSizeBelowIt) {
  for (const std::string type : {"numbered", "bullet"}) {
    model::ListBlock list;
    list.id = "list";
    list.list_type = type;
    for (const char* word : {"Firstitem", "Seconditem"}) {
      model::ListItem item;
      item.runs.emplace_back();
      item.runs.back().text = word;
      list.items.push_back(item);
    }
    test_support::PrintedBlocks printed(
        "list-" + type,
        {paragraph("opening", "Opening words take the drop capital."), paragraph("above", "Abovelist."), list,
         paragraph("below", "Belowlist.")},
        [](model::Book& book) {
          for (auto& style : book.style_profiles) style.typography.paragraph_spacing_em = 0;
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Firstitem");
    ASSERT_GT(page, 0);
    const auto words = test_support::word_boxes(printed.pdf.string(), page);
    for (const char* word : {"Abovelist.", "Firstitem", "Seconditem", "Belowlist."})
      ASSERT_TRUE(words.count(word)) << word;
    const auto top = [&](const char* word) { return words.at(word).y_min; };
    const double pitch = top("Seconditem") - top("Firstitem");
    EXPECT_NEAR(pitch, 11 * 1.35, 0.2) << type;
    EXPECT_NEAR(top("Firstitem") - top("Abovelist."), pitch, 0.2) << type;
    EXPECT_NEAR(top("Belowlist.") - top("Seconditem"), pitch + 5.5, 0.2) << type;
  }
}

// A table is parted from what follows by half the style's base size (11 pt), in a Large Print
// edition too, where its lines are set at 16 pt.
TEST(BlockSpacing, ATableHasHalfTheStylesBaseSizeBelowItInLargePrint) {
  model::TableBlock table;
  table.id = "table";
  table.rows = {{"Cellword", "Other"}};
  test_support::PrintedBlocks printed(
      "table-large-print",
      {paragraph("opening", "Opening words take the drop capital."), table, paragraph("below", "Belowtable.")},
      [](model::Book& book) {
        book.export_settings.print.trim_size_name = "Large Print 6 x 9 in";
        for (auto& style : book.style_profiles) {
          style.typography.paragraph_spacing_em = 0;
          style.typography.base_font_size_pt = 11;
        }
      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Cellword");
  ASSERT_GT(page, 0);
  const auto words = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(words.count("Cellword") && words.count("Belowtable."));
  EXPECT_NEAR(words.at("Belowtable.").y_min - words.at("Cellword").y_min, 16 * 1.7 + 5.5, 0.2);
}

// Only the type "numbered" is numbered in print ("ordered" and any other word give bullets), and
// an item's depth moves it nowhere: every marker stands at the same place.
TEST(BlockSpacing, OnlyANumberedListIsNumberedAndDepthIsNotShown) {
  struct Case {
    const char* type;
    const char* marker;
  };
  for (const auto& c : {Case{"numbered", "1."}, Case{"ordered", "\u2022"}, Case{"Numbered", "\u2022"}}) {
    model::ListBlock list;
    list.id = "list";
    list.list_type = c.type;
    for (const char* word : {"Firstitem", "Deepitem"}) {
      model::ListItem item;
      item.runs.emplace_back();
      item.runs.back().text = word;
      list.items.push_back(item);
    }
    list.items.back().depth = 2;
    test_support::PrintedBlocks printed(
        std::string("list-marker-") + c.type,
        {paragraph("opening", "Opening words take the drop capital."), paragraph("above", "Abovelist."), list});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Firstitem");
    ASSERT_GT(page, 0);
    const auto boxes = test_support::every_word_box(printed.pdf.string(), page);
    std::vector<test_support::WordBox> markers;
    test_support::WordBox first, deep;
    for (const auto& [text, box] : boxes) {
      if (text == c.marker || text == "2." || text == "\u2022") markers.push_back(box);
      if (text == "Firstitem") first = box;
      if (text == "Deepitem") deep = box;
    }
    ASSERT_EQ(markers.size(), 2u) << c.type;
    EXPECT_EQ(std::string(c.marker) == "1.", test_support::run("pdftotext '" + printed.pdf.string() + "' -").find("2.") !=
                                                   std::string::npos)
        << c.type;
    EXPECT_NEAR(markers[0].x_min, markers[1].x_min, 0.5) << c.type << ": depth moves no marker";
    if (std::string(c.marker) != "1.") {
      EXPECT_NEAR(first.x_min, deep.x_min, 0.5) << c.type;
    }
  }
}

TEST(BlockSpacing, AListeningCueHiddenFromPrintIsLeftOut) {
  struct Case {
    model::ListeningCueMode mode;
    std::optional<bool> in_print;
    bool shown;
  };
  for (const auto& c : {Case{model::ListeningCueMode::inline_, std::nullopt, true},
                        Case{model::ListeningCueMode::inline_, false, false},
                        Case{model::ListeningCueMode::hidden, true, false}}) {
    model::ListeningCueBlock cue;
    cue.id = "cue";
    cue.playlist_id = "playlist";
    cue.caption = "Wombatsong plays here";
    cue.print.mode = c.mode;
    // The cue names no playlist of the book: composition alone, which the driver would refuse.
    test_support::PrintedBlocks printed(
        "cue", {paragraph("opening", "Opening words take the drop capital."), cue},
        [&](model::Book& book) { book.export_settings.include_listening_cues_in_print = c.in_print; }, false);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    EXPECT_EQ(printed.page_with("Wombatsong") > 0, c.shown)
        << "mode " << static_cast<int>(c.mode) << ", in print " << c.in_print.value_or(true);
  }
}

}  // namespace
}  // namespace sorvel::print
