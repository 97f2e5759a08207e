// The brief PDF (line wrapping, pages, the writer's document facts) and the book a story-block
// proof typesets.
#include <gtest/gtest.h>

#include "src/domain/print_checks/brief/brief_pdf.hpp"
#include "src/domain/print_checks/pdf_reading/pdf_reader.hpp"
#include "src/export/proof/story_block_proof.hpp"
#include "src/fonts/faces/resources.hpp"
#include "tests/support/tool_run.hpp"

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;
using exporting::isolate_story_block;

TEST(BriefPdf, WrapsWordsByCharacters) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  // Empty or blank text still gives one empty line. With width 9, "one  two" shrinks to seven
  // characters and "three" no longer fits beside it. The accented case is exactly 7 characters but
  // 13 bytes, so counting bytes would split it. The 200-character word is wider than the line and
  // stays whole, alone on its line.
  const std::vector<Case> cases = {
      {"", 10, {""}},
      {"   \n ", 10, {""}},
      {"one  two\nthree", 9, {"one two", "three"}},
      {"\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9", 7, {"\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9"}},  // counted in characters
      {"a " + std::string(200, 'x') + " b", 92, {"a", std::string(200, 'x'), "b"}},
      {"one\u00A0two\u3000three\u2028four", 9, {"one two", "three", "four"}},  // Unicode white space
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_brief_text(c.text, c.width), c.lines) << c.text;
}

TEST(BriefPdf, RunsOntoASecondPageWithTheDocumentFacts) {
  model::BriefPdfPayload brief;
  brief.title = "Print brief \u2014 \u00c9t\u00e9";
  brief.book_title = "The Long Field";
  brief.author_name = "Ana Ruiz";
  brief.footer = "Figures as of today.";
  brief.decide_marker = "[to decide]";
  model::BriefPdfSection section;
  section.title = "costs";
  // Each field takes two lines, which gives the 120 counted below.
  for (int i = 0; i < 60; ++i) section.fields.push_back({"Field " + std::to_string(i), "value", i % 2 == 0, "a note"});
  brief.sections = {section};
  auto pdf = render_brief_pdf(brief);
  ASSERT_TRUE(pdf) << pdf.error();
  auto facts = read_pdf_facts(*pdf, "brief.pdf");
  ASSERT_TRUE(facts) << facts.error();
  // The first two pages hold 43 + 47 = 90 lines, and the remaining 30 need a third. A change to
  // margins, font size or line height can move this count.
  EXPECT_EQ(facts->page_count, 3u);  // 120 field lines: 43 on the first page, 47 on the second
  EXPECT_EQ(facts->title, brief.title);
  EXPECT_EQ(facts->author, "Ana Ruiz");
  // The width of A4 in points: 210 mm × 72 / 25.4 is about 595.28. The tolerance leaves room for
  // rounding in the written file.
  EXPECT_NEAR(facts->pages[0].media.width(), 595.28, 0.05);
  // The producer is this build: the program's name and the project's version.
  EXPECT_NE(pdf->find("/Producer (Sorvel " SORVEL_TEST_VERSION ")"), std::string::npos);
}

// Bytes that hold no face are refused by the writer when added; each real face is embedded once,
// and its lines are drawn with that font rather than a second copy.
TEST(BriefPdf, EmbedsEachFaceOnceAndRefusesBytesThatHoldNone) {
  auto made = pdfwriter::new_pdf_document("t", pdfwriter::mm_to_pt(210), pdfwriter::mm_to_pt(297), "brief");
  fonts::DocumentFonts document(*made.document);
  // The refusal has to come back as an error value when the font is added, before any line is
  // drawn with it.
  auto refused = embed_brief_font(document, fonts::make_font_bytes("not a font at all"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Could not embed the brief font: ")) << refused.error();

  model::BriefPdfPayload brief;
  brief.title = "Print brief";
  brief.book_title = "The Long Field";
  brief.footer = "Figures as of today.";
  const fs::path output = fs::path(testing::TempDir()) / "embeds-each-face-once.pdf";
  auto written = write_brief_pdf(output, brief);
  ASSERT_TRUE(written) << written.error();
  const test_support::ToolRun listed = test_support::run_tool("pdffonts " + test_support::shell_quote(output.string()));
  // Stops here if pdffonts failed, so that the count below is taken from a real font list.
  ASSERT_EQ(listed.status, 0) << listed.out;
  std::size_t faces = 0;
  // Counts the family name in the listing, moving one character past each hit. A face embedded
  // twice would add a row and raise the count above two.
  for (auto at = listed.out.find("WorkSans"); at != std::string::npos; at = listed.out.find("WorkSans", at + 1))
    ++faces;
  EXPECT_EQ(faces, 2u) << listed.out;  // Regular and Bold
  fs::remove(output);
}

// The paragraph has no runs because the isolation tests look blocks up by id and never read their
// text.
model::ContentNode paragraph(const std::string& id) {
  model::Paragraph block;
  block.id = id;
  return block;
}

// The book puts blocks at different depths: directly in a chapter, in a chapter inside a volume,
// and in the back matter. The cue names a playlist that lies in another section, so isolating the
// cue has to bring that playlist along.
TEST(StoryBlockProof, IsolatesOneBlockInItsOwnSection) {
  model::Book book;
  model::Chapter one;
  one.id = "c1";
  one.chapter_page_node_ids = std::vector<std::string>{"p1"};
  one.nodes = {paragraph("p1"), paragraph("p2")};
  model::Chapter nested;
  nested.id = "c2";
  model::ListeningCueBlock cue;
  cue.id = "cue";
  cue.playlist_id = "pl";
  nested.nodes = {paragraph("p3"), cue};
  model::Volume volume;
  volume.id = "v";
  volume.sections = {nested};
  model::PlaylistBlock playlist;
  playlist.id = "pl";
  model::BackMatterBlock back;
  back.id = "b";
  back.nodes = {playlist};
  book.sections = {one, volume, back};

  auto proof = isolate_story_block(book, "p1");
  ASSERT_TRUE(proof) << proof.error();
  ASSERT_EQ(proof->sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(proof->sections[0]);
  EXPECT_EQ(chapter.nodes.size(), 1u);
  // The source chapter lists "p1" among its chapter page nodes. The proof's chapter must lose that
  // list, even though the block it names is the one kept.
  EXPECT_FALSE(chapter.chapter_page_node_ids);

  auto in_volume = isolate_story_block(book, "p3");
  ASSERT_TRUE(in_volume);
  // The chapter is taken out of its volume and becomes the proof's only section, still under its
  // own id.
  EXPECT_EQ(std::get<model::Chapter>(in_volume->sections[0]).id, "c2");

  auto with_playlist = isolate_story_block(book, "cue");
  ASSERT_TRUE(with_playlist);
  const auto& nodes = std::get<model::Chapter>(with_playlist->sections[0]).nodes;
  ASSERT_EQ(nodes.size(), 2u);
  // The playlist follows the cue so that the reference still resolves, but it is hidden in print
  // and e-book alike, leaving the cue as the only visible block.
  const auto& hidden = std::get<model::PlaylistBlock>(nodes[1]);
  EXPECT_FALSE(hidden.print.visible);
  EXPECT_FALSE(hidden.ebook.visible);

  // Ids are compared with their case, so "P1" does not find "p1".
  EXPECT_EQ(isolate_story_block(book, "P1").error(), "The selected block was not found in the saved manuscript.");
  model::BoxSetBook inner;
  // A copy of the first chapter inside a boxed book makes "p2" exist twice, and the lookup must
  // report that rather than pick one of them.
  inner.sections = {one};
  book.box_set_books = std::vector<model::BoxSetBook>{inner};
  EXPECT_EQ(isolate_story_block(book, "p2").error(), "The selected block ID is ambiguous.");
  // "cue" still occurs only once, so it is found even though other ids are now duplicated. The
  // proof drops the boxed books, which would otherwise bring their own chapters into it.
  auto alone = isolate_story_block(book, "cue");
  ASSERT_TRUE(alone);
  EXPECT_FALSE(alone->box_set_books);
}

}  // namespace
}  // namespace sorvel::domain
