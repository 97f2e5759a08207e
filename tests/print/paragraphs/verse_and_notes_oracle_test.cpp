// Verse, written notes and quotations in their plain print form, judged by pdftotext's word
// boxes and pdffonts: a verse set line by line from the margin its alignment names (an overlong
// line noted for the page score), a note in the note's own hand on a narrower measure, a
// quotation indented with its attribution below at the left.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::PrintedBlocks;
using test_support::WordBox;

using test_support::paragraph;

// Long enough to wrap over several lines, so that the justified ones touch both margins;
// `column_of` has nothing else to find the column by. It contains neither "in" nor "goes", which
// the verse test looks up by first match: adding either word here could make `box_of` return a box
// from the opening paragraph.
const std::string kLongText =
    "Quillbody words run on across the measure so that the lines of this paragraph fill the column from "
    "one margin to the other, and the justified lines show where the text block begins and ends on the page.";

// The text column of the page, from the words of full justified lines.
std::pair<double, double> column_of(const std::vector<std::pair<std::string, WordBox>>& words) {
  // The starting values are beyond any real box, so the first word kept replaces both. If no word
  // is kept they come back unchanged, with left greater than right.
  double left = 1e9, right = 0;
  for (const auto& [text, box] : words) {
    // Box heights run down the page in points, so a word is used only when it lies wholly between
    // 60 and 560 from the top.
    if (box.y_min < 60 || box.y_max > 560) continue;  // keep clear of running heads and folios
    left = std::min(left, box.x_min);
    right = std::max(right, box.x_max);
  }
  return {left, right};
}

// The reference points into `words`, so the vector must outlive it. The whole word has to match,
// punctuation included, and the first match wins, which is why the tests look for made-up words
// beginning with "Quill". A missing word throws, which ends the test as a failure.
const WordBox& box_of(const std::vector<std::pair<std::string, WordBox>>& words, const std::string& word) {
  const auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == word; });
  if (found == words.end()) throw std::runtime_error("no word " + word);
  return found->second;
}

// The long paragraph comes first so that it shares the block's page and gives `column_of` its
// margins there.
std::vector<model::ContentNode> around(const model::ContentNode& block) {
  return {paragraph("opening", kLongText), block, paragraph("after", "Closing words after the block.")};
}

TEST(VerseAndNotes, AVerseIsSetLineByLineFromTheMarginItsAlignmentNames) {
  struct Case {
    model::TextAlignment alignment;
    const char* name;
  };
  for (const auto& c : {Case{model::TextAlignment::justify, "justify"}, Case{model::TextAlignment::right, "right"}}) {
    model::VerseBlock verse;
    verse.id = "verse";
    verse.alignment = c.alignment;
    verse.lines = {"Quillverse the tide comes in", "Quillsecond and goes"};
    verse.attribution = "Quillpoet";
    PrintedBlocks printed(std::string("verse-") + c.name, around(verse));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillverse");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    const auto [left, right] = column_of(words);
    const WordBox& first = box_of(words, "Quillverse");
    const WordBox& second = box_of(words, "Quillsecond");
    EXPECT_GT(second.y_min, first.y_min) << c.name << ": one line under the other";
    // Lines of different lengths share only their right edge, so the last word of each is
    // measured, with 1.5 points of tolerance.
    if (c.alignment == model::TextAlignment::right) {
      EXPECT_NEAR(box_of(words, "in").x_max, right, 1.5) << c.name;
      EXPECT_NEAR(box_of(words, "goes").x_max, right, 1.5) << c.name;
    } else {
      EXPECT_NEAR(first.x_min, left, 1.5) << c.name << ": a justified verse is set flush left, as a card is not";
      EXPECT_NEAR(second.x_min, left, 1.5) << c.name;
    }
  }
}

TEST(VerseAndNotes, AVerseLineWiderThanTheTextBlockIsNotedForThePageScore) {
  model::VerseBlock verse;
  verse.id = "verse";
  // Sixty of the widest capitals overrun the column while the first line stays short, so exactly
  // one overflow is expected, even though the space offers a place to break.
  verse.lines = {"Quillverse short", std::string(30, 'W') + " " + std::string(30, 'W')};
  auto collector = std::make_shared<domain::PageScoreCollector>();
  // The export runs inside the `PrintedBlocks` constructor, so the collector must be installed
  // before it. It is taken out again before the first assertion, because a failed ASSERT returns
  // at once and would leave it installed for later tests; the local pointer keeps its records
  // readable.
  domain::install_page_score_collector(collector);
  PrintedBlocks printed("verse-overflow", around(verse));
  domain::take_page_score_collector();
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  ASSERT_EQ(collector->verse_overflows.size(), 1u);
  const auto& overflow = collector->verse_overflows.front();
  EXPECT_EQ(overflow.page, static_cast<std::uint32_t>(printed.page_with("Quillverse")));
  // Page numbers start at 1 and the page records at 0, hence the subtraction.
  EXPECT_EQ(overflow.folio, printed.exported->pages[overflow.page - 1].label);
  EXPECT_GT(overflow.overflow, 10.0f);
}

TEST(VerseAndNotes, AWrittenNoteIsSetInTheNotesHandOnANarrowerMeasure) {
  model::WrittenNote note;
  note.id = "note";
  note.runs.emplace_back();
  note.runs.back().text = "Quillnote " + kLongText;
  note.author = "Quillwriter";
  PrintedBlocks printed("written-note", around(note));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  // Searched for as a part of the name, since an embedded subset is listed with a tag before it,
  // as in ABCDEF+Caveat.
  EXPECT_NE(test_support::run("pdffonts '" + printed.pdf.string() + "'").find("Caveat"), std::string::npos);
  const int page = printed.page_with("Quillnote");
  ASSERT_GT(page, 0);
  const auto words = test_support::every_word_box(printed.pdf.string(), page);
  const auto [left, right] = column_of(words);
  const double width = right - left;
  double note_right = 0;
  // The two tops bound the note: words from the note's first line down to just above the author's
  // line count towards its right edge, and the full-width opening paragraph does not.
  const double note_top = box_of(words, "Quillnote").y_min, author_top = box_of(words, "Quillwriter").y_min;
  for (const auto& [text, box] : words)
    if (box.y_min >= note_top && box.y_min < author_top) note_right = std::max(note_right, box.x_max);
  // The extra hundredth is tolerance: in a column 300 points wide starting at 50, four fifths ends
  // at 290 and the limit is 293.
  EXPECT_LT(note_right, left + 0.81 * width) << "the note keeps to four fifths of the text width";
  EXPECT_GT(box_of(words, "Quillnote").x_min, left + 0.5) << "indented by two spaces";
}

TEST(VerseAndNotes, AQuotationsAttributionStandsAtTheLeftBelowIt) {
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs.emplace_back();
  quote.runs.back().text = "Quillquote " + kLongText;
  quote.attribution = "Quillsource";
  PrintedBlocks printed("quotation", around(quote));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quillquote");
  ASSERT_GT(page, 0);
  const auto words = test_support::every_word_box(printed.pdf.string(), page);
  const auto [left, right] = column_of(words);
  const WordBox& source = box_of(words, "Quillsource");
  // The box is that of the name alone, after the dash and its space, so a quarter of the column
  // leaves room for both and for an indent.
  EXPECT_LT(source.x_min, left + 0.25 * (right - left)) << "the attribution is set from the left";
  EXPECT_NE(test_support::run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                              printed.pdf.string() + "' -")
                .find("\u2014 Quillsource"),
            std::string::npos);
}

}  // namespace
}  // namespace sorvel::print
