// Footnotes in print take the style's numbering: afresh in every chapter or through the book,
// as pdftotext reads the notes at the foot of the pages.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

// Each scheme gets its own exported book: chapter_with_notes builds two chapters from text runs,
// they replace the chapters the book came with, and the PDF's text is searched for the numbered
// notes. Three notes are enough to tell the schemes apart, because the last one's number is the
// one that differs.
model::TextRun text(std::string words) {
  model::TextRun run;
  run.text = std::move(words);
  return run;
}

// A chapter whose one paragraph refers to each note by an asterisk.
model::Chapter chapter_with_notes(const std::string& id, std::uint32_t number,
                                  const std::vector<std::pair<std::string, std::string>>& notes) {
  model::Chapter chapter;
  chapter.id = id;
  chapter.title = "Chapter of " + id;
  chapter.chapter_number = number;
  model::Paragraph paragraph;
  paragraph.id = id + "-p";
  paragraph.runs = {text("The harbour lay quiet under the evening light")};
  for (const auto& [note_id, words] : notes) {
    model::TextRun ref = text("*");
    // The id alone ties a reference to its FootnoteNode below; every marker is the same asterisk.
    ref.footnote_ref = note_id;
    paragraph.runs.push_back(ref);
    paragraph.runs.push_back(text(" and the boats came home"));
  }
  chapter.nodes.emplace_back(paragraph);
  for (const auto& [note_id, words] : notes) {
    model::FootnoteNode note;
    note.id = note_id;
    note.marker = "*";
    note.content = {text(words)};
    chapter.nodes.emplace_back(note);
  }
  return chapter;
}

TEST(PrintedNoteNumbers, RestartInEachChapterOrRunOn) {
  // Gamma is the first note of its chapter and the third of the book, so it prints as 1 or as 2 +
  // 1 = 3. Alpha and Beta are 1 and 2 either way.
  const struct {
    const char* scheme;
    const char* gamma;
  } cases[] = {{"per_chapter", "[1] Gamma"}, {"continuous", "[3] Gamma"}};
  for (const auto& c : cases) {
    test_support::PrintedBlocks printed(std::string("notes-") + c.scheme, {}, [&](model::Book& book) {
      for (auto& style : book.style_profiles) style.note_numbering = c.scheme;
      // Notes in chapters already in the book would shift the continuous count; sections of other
      // kinds stay.
      std::erase_if(book.sections,
                    [](const model::Section& s) { return std::holds_alternative<model::Chapter>(s); });
      book.sections.push_back(chapter_with_notes("one", 1, {{"a", "Alpha note"}, {"b", "Beta note"}}));
      book.sections.push_back(chapter_with_notes("two", 2, {{"c", "Gamma note"}}));
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const std::string words = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
    EXPECT_NE(words.find("[1] Alpha"), std::string::npos) << c.scheme << "\n" << words;
    EXPECT_NE(words.find("[2] Beta"), std::string::npos) << c.scheme;
    EXPECT_NE(words.find(c.gamma), std::string::npos) << c.scheme << "\n" << words;
    // The marker given to the notes must give way to the number.
    EXPECT_EQ(words.find("[*] "), std::string::npos) << c.scheme;
  }
}

}  // namespace
}  // namespace sorvel::print
