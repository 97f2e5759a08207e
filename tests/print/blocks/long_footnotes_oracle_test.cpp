// A footnote too long for the foot of one page in print, read back by pdftotext: every word of it
// printed once, inside the page, with the text above it kept clear.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::TextRun text(const std::string& words) {
  model::TextRun run;
  run.text = words;
  return run;
}

// A paragraph whose run `calling` calls the note `note_id`, between `before` and `after`.
model::ContentNode calling_paragraph(const std::string& before, const std::string& calling,
                                     const std::string& note_id, const std::string& after = "") {
  model::Paragraph paragraph;
  paragraph.id = "called";
  paragraph.runs = {text(before)};
  model::TextRun ref = text(calling);
  ref.footnote_ref = note_id;
  paragraph.runs.push_back(ref);
  if (!after.empty()) paragraph.runs.push_back(text(after));
  return model::ContentNode{paragraph};
}

model::ContentNode footnote(const std::string& id, const std::string& marker, const std::string& words) {
  model::FootnoteNode note;
  note.id = id;
  note.marker = marker;
  note.content = {text(words)};
  return model::ContentNode{note};
}

// Opens the book's first chapter with these blocks.
void open_first_chapter_with(model::Book& book, std::vector<model::ContentNode> nodes) {
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) {
      chapter->nodes.insert(chapter->nodes.begin(), nodes.begin(), nodes.end());
      return;
    }
}

// 700 words, "nw1" to "nw700", each to be found once in the printed pages.
std::string numbered_words() {
  std::string words;
  for (int i = 1; i <= 700; ++i) words += "nw" + std::to_string(i) + " ";
  return words;
}

TEST(LongFootnotes, ANoteLongerThanHalfAPageRunsOnOverTheNextPages) {
  test_support::PrintedBlocks printed("long-note", {}, [&](model::Book& book) {
    open_first_chapter_with(book, {calling_paragraph("The harbour lay quiet under the evening light", "*",
                                                     "long", " and the boats came home."),
                                   footnote("long", "*", numbered_words())});
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  std::multiset<std::string> seen;
  for (int page = 1; page <= static_cast<int>(printed.exported->pages.size()); ++page) {
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      if (word.rfind("nw", 0) != 0) continue;
      seen.insert(word);
      EXPECT_GE(box.y_min, 0) << word << " on page " << page;
    }
  }
  for (int i = 1; i <= 700; ++i) EXPECT_EQ(seen.count("nw" + std::to_string(i)), 1u) << "nw" << i;
}

// A line feed in a note's text starts a new note line, as in the running text; the lead marker
// stands on the first line only.
TEST(LongFootnotes, AHardLineBreakInANoteStartsANewLine) {
  test_support::PrintedBlocks printed("broken-note", {}, [&](model::Book& book) {
    open_first_chapter_with(book, {calling_paragraph("The harbour lay quiet", "*", "broken"),
                                   footnote("broken", "*", "Harbourmaster\nLighthousekeeper")});
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  std::optional<test_support::WordBox> first, second;
  for (int page = 1; page <= static_cast<int>(printed.exported->pages.size()); ++page) {
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      if (word.find("Harbourmaster") != std::string::npos) first = box;
      if (word.find("Lighthousekeeper") != std::string::npos) second = box;
    }
  }
  ASSERT_TRUE(first && second);
  EXPECT_GT(second->y_min, first->y_max - 0.5);  // on the line below
  EXPECT_LT(second->x_min, first->x_min);        // at the line's start, left of the marker's indent
}

// A note called from a word (the numbering leaves such a reference as it is) begins with its own
// marker, not with the calling word.
TEST(LongFootnotes, ANoteCalledFromAWordLeadsWithItsMarker) {
  test_support::PrintedBlocks printed("word-called-note", {}, [&](model::Book& book) {
    open_first_chapter_with(book, {calling_paragraph("The ", "harbour", "word", " lay quiet."),
                                   footnote("word", "7", "Tidewater notes.")});
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text_out = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  EXPECT_NE(text_out.find("[7] Tidewater"), std::string::npos) << text_out;
  EXPECT_EQ(text_out.find("[harbour]"), std::string::npos) << text_out;
}

// The lines a page had no room for wait for the next line of running text: a chapter that is a
// heading alone takes none of them, and they follow the text that comes after it.
TEST(LongFootnotes, CarriedNoteLinesWaitForTheNextLineOfRunningText) {
  test_support::PrintedBlocks printed("carried-note", {}, [&](model::Book& book) {
    std::erase_if(book.sections,
                  [](const model::Section& s) { return std::holds_alternative<model::Chapter>(s); });
    model::Chapter one;
    one.id = "one";
    one.title = "Harbour";
    one.chapter_number = 1;
    one.nodes = {calling_paragraph("The harbour lay quiet under the evening light", "*", "long"),
                 footnote("long", "*", numbered_words())};
    model::Chapter two;
    two.id = "two";
    two.title = "Interlude";
    two.chapter_number = 2;
    model::Chapter three;
    three.id = "three";
    three.title = "Lanterns";
    three.chapter_number = 3;
    three.nodes = {test_support::paragraph("after", "Quayside lanterns burned until the morning tide.")};
    book.sections.push_back(one);
    book.sections.push_back(two);
    book.sections.push_back(three);
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int interlude = printed.page_with("Interlude");
  const int lanterns = printed.page_with("morning");  // (its first word opens with the capital)
  ASSERT_GT(interlude, 0);
  ASSERT_GT(lanterns, interlude);
  std::multiset<std::string> seen;
  bool after_text = false;
  for (int page = 1; page <= static_cast<int>(printed.exported->pages.size()); ++page) {
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      if (word.rfind("nw", 0) != 0) continue;
      seen.insert(word);
      EXPECT_TRUE(page < interlude || page >= lanterns) << word << " on page " << page;
      after_text = after_text || page == lanterns;
    }
  }
  EXPECT_TRUE(after_text) << "no carried line under the text after the heading alone";
  for (int i = 1; i <= 700; ++i) EXPECT_EQ(seen.count("nw" + std::to_string(i)), 1u) << "nw" << i;
}

// A note a line calls is printed at the foot of its page only; a note nothing calls is set where
// it stands in the flow, its marker in brackets, between the blocks around it.
TEST(LongFootnotes, ANoteNothingCallsIsSetInTheFlowAndACalledOneOnlyAtTheFoot) {
  test_support::PrintedBlocks printed("stray-note", {}, [&](model::Book& book) {
    open_first_chapter_with(book, {calling_paragraph("The harbour lay quiet", "*", "called-note"),
                                   footnote("called-note", "*", "Footedline"),
                                   test_support::paragraph("before", "Quaybefore the note."),
                                   footnote("stray", "x", "Strayedline"),
                                   test_support::paragraph("after", "Quayafter the note.")});
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Strayedline");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::every_word_box(printed.pdf.string(), page);
  std::map<std::string, std::vector<test_support::WordBox>> found;
  for (const auto& [word, box] : boxes) found[word].push_back(box);
  ASSERT_EQ(found["Strayedline"].size(), 1u);
  ASSERT_EQ(found["Quaybefore"].size(), 1u);
  ASSERT_EQ(found["Quayafter"].size(), 1u);
  const double stray = found["Strayedline"][0].y_min;
  EXPECT_GT(stray, found["Quaybefore"][0].y_min) << "below the paragraph before it";
  EXPECT_LT(stray, found["Quayafter"][0].y_min) << "above the paragraph after it";
  EXPECT_EQ(found["[x]"].size(), 1u) << "its marker in brackets";
  const std::string all = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  const auto first = all.find("Footedline");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(all.find("Footedline", first + 1), std::string::npos) << "a called note is printed once";
  EXPECT_GT(found["Footedline"].empty() ? 0 : found["Footedline"][0].y_min, found["Quayafter"][0].y_min)
      << "at the foot, below the text";
}

// An endnote met in the flow prints its marker there, flush left between the blocks around it;
// its text is printed once, with the section's gathered notes.
TEST(LongFootnotes, AnEndnoteInTheFlowPrintsItsMarkerThereAndItsTextOnce) {
  model::EndnoteNode note;
  note.id = "end";
  note.marker = "Endmarker";
  note.content = "Endcontent";
  test_support::PrintedBlocks printed("flow-endnote", {}, [&](model::Book& book) {
    open_first_chapter_with(book, {test_support::paragraph("opening", "Opening words take the drop capital."),
                                   test_support::paragraph("before", "Quaybefore the note."), note,
                                   test_support::paragraph("after", "Quayafter the note.")});
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quaybefore");
  ASSERT_GT(page, 0);
  std::map<std::string, std::vector<test_support::WordBox>> found;
  for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page))
    found[word].push_back(box);
  ASSERT_EQ(found["Endmarker"].size(), 1u) << "the marker alone, in the flow";
  ASSERT_EQ(found["Quaybefore"].size(), 1u);
  ASSERT_EQ(found["Quayafter"].size(), 1u);
  EXPECT_GT(found["Endmarker"][0].y_min, found["Quaybefore"][0].y_min);
  EXPECT_LT(found["Endmarker"][0].y_min, found["Quayafter"][0].y_min);
  EXPECT_LE(found["Endmarker"][0].x_min, found["Quayafter"][0].x_min + 0.5) << "flush left";
  const std::string all = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  const auto first = all.find("Endcontent");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(all.find("Endcontent", first + 1), std::string::npos) << "its text is printed once";
}

// A note prints as it is written: an italic title keeps its face at the page foot (pdftohtml
// names a word set in an italic face), and under a style whose line height is 0 the notes' lines
// stand apart, as the body's do, rather than on one baseline.
TEST(LongFootnotes, ANotePrintsWithItsItalicsAndItsLinesApart) {
  model::FootnoteNode note;
  note.id = "titled";
  note.marker = "1";
  model::TextRun title = text("Tollregister");
  title.italic = true;
  note.content = {text("See "), title, text(" fol. 12.")};
  test_support::PrintedBlocks printed("note-faces", {}, [&](model::Book& book) {
    for (auto& style : book.style_profiles) style.typography.line_height_multiplier = 0;
    open_first_chapter_with(book, {calling_paragraph("The harbour lay quiet", "1", "titled", " and the "),
                                   note, calling_paragraph("boats came", "2", "second", " home."),
                                   footnote("second", "2", "Lighthousekeeper")});
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Tollregister");
  ASSERT_GT(page, 0);
  const std::string xml = test_support::run("pdftohtml -xml -i -stdout -f " + std::to_string(page) + " -l " +
                                            std::to_string(page) + " '" + printed.pdf.string() + "'");
  EXPECT_NE(xml.find("<i>Tollregister"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<i>See"), std::string::npos) << xml;
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Tollregister") && boxes.count("Lighthousekeeper"));
  EXPECT_GT(boxes.at("Lighthousekeeper").y_min, boxes.at("Tollregister").y_max - 0.5) << "on the line below";
}

}  // namespace
}  // namespace sorvel::print
