/*
 * Exercises two passes that rewrite a book before layout: apply_pro_styles folds named and base
 * type rules into runs, paragraphs and letter parts, and pro_typography_frames turns text frames
 * into paragraphs of their reading chapter. Small builders assemble one-chapter books, and the
 * tests read the outcome back through chapter_nodes and ids. Both passes return a new book and
 * leave the value empty when nothing applies; the frame pass can also fail with a message, so its
 * result is checked first for success and then for a book. The chapter id "c1" set by
 * book_with_chapter is the one that frame points to, and the two must stay equal.
 */
#include "src/domain/layout/styles/pro_typography.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

// Leaving size_em out keeps it unset, which is different from a factor of 1 written by the author
// of the text.
model::TextRun run(std::string text, std::optional<float> size_em = {}) {
  model::TextRun r;
  r.text = std::move(text);
  r.size_em = size_em;
  return r;
}

model::Paragraph paragraph(std::string id, std::vector<model::TextRun> runs) {
  model::Paragraph p;
  p.id = std::move(id);
  p.runs = std::move(runs);
  return p;
}

model::Book book_with_chapter(std::vector<model::ContentNode> nodes) {
  model::Book book;
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.nodes = std::move(nodes);
  book.sections.push_back(model::Section{chapter});
  return book;
}

// The reference points into the given book, so the book has to outlive it. std::get throws if the
// first section is not a chapter.
const std::vector<model::ContentNode>& chapter_nodes(const model::Book& book) {
  return std::get<model::Chapter>(book.sections[0]).nodes;
}

TEST(ProStyles, BookWithoutStylesComesBackUnchanged) {
  // An empty result, not an equal copy, is the sign that no style applied.
  EXPECT_FALSE(apply_pro_styles(book_with_chapter({model::ContentNode{paragraph("p", {run("a")})}})));
}

TEST(ProStyles, NamedStyleOverTheBaseRuleStylesRunsAndParagraph) {
  // This first book merely carries the styles; the lambda below copies them into a book that also
  // has the paragraph.
  model::Book book;
  model::ProTypeRule base;
  base.size_pt = 11;
  base.font_family = "Lora";
  base.space_after_em = 0.5f;
  // Sets a size but no family or spacing, so the merge has to work field by field: size 10 from
  // here, "Lora" and 0.5 em from the base.
  model::ProTypeRule named;
  named.size_pt = 10;
  named.first_line_indent_em = 2;
  named.keep_with_next = true;
  model::ProTypeRule big;
  big.font_family = "Inter";
  book.pro_styles = {{"pro-paragraph", base}, {"tight", named}, {"big", big}};

  model::TextRun own_family = run("c");
  own_family.font_family = "Caveat";
  model::TextRun named_run = run("d");
  named_run.pro_style = "big";
  // One run for each case: a plain factor, a factor beyond the limit, a family of its own and a
  // named style of its own.
  model::Paragraph p = paragraph("p", {run("a", 1.5f), run("b", 5), own_family, named_run});
  p.pro_layout.emplace();
  p.pro_layout->style_name = "tight";
  book = [&] {
    model::Book b = book_with_chapter({model::ContentNode{p}});
    b.pro_styles = book.pro_styles;
    return b;
  }();

  auto styled = apply_pro_styles(book);
  ASSERT_TRUE(styled);
  const auto& out = std::get<model::Paragraph>(chapter_nodes(*styled)[0]);
  EXPECT_EQ(out.runs[0].font_family, "Lora");
  // 1.5 em of the named rule's 10 pt. Had the base rule's 11 pt won, this would be 16.5.
  EXPECT_EQ(out.runs[0].size_pt, 15.0f);
  // The factor is already part of size_pt, so it must be cleared or a later step could apply it
  // twice.
  EXPECT_FALSE(out.runs[0].size_em);
  EXPECT_EQ(out.runs[1].size_pt, 30.0f);  // sizeEm 5 clamped to 3
  EXPECT_EQ(out.runs[2].font_family, "Caveat");
  EXPECT_EQ(out.runs[3].font_family, "Inter");
  EXPECT_EQ(out.space_after_em, 0.5f);
  EXPECT_EQ(out.pro_layout->first_line_indent_em, 2.0f);
  // Stops the test before the next line reads through an unset optional.
  ASSERT_TRUE(out.pro_layout->type && out.pro_layout->type->overrides);
  EXPECT_EQ(out.pro_layout->type->overrides->keep_with_next, true);
  // The book handed in is untouched.
  EXPECT_FALSE(std::get<model::Paragraph>(chapter_nodes(book)[0]).runs[0].size_pt);
}

// Covers the sources a letter part can draw on: a named style, settings of its own over a base
// rule, a base rule alone, and none. Base rules are found under "pro-" followed by the part's
// name.
TEST(ProStyles, PartStylesResolvedForLettersAndTheirBodyRuns) {
  model::LetterBlock letter;
  letter.runs = {run("Dear")};
  model::ProTypeBinding salutation;
  salutation.style = "formal";
  letter.pro_type_parts["salutation"] = salutation;
  model::ProTypeBinding signature;  // its own family, over the base rule's size
  signature.overrides.emplace();
  signature.overrides->font_family = "Caveat";
  letter.pro_type_parts["signature"] = signature;
  model::Book book = book_with_chapter({model::ContentNode{letter}});
  model::ProTypeRule body;
  body.size_pt = 12;
  model::ProTypeRule formal;
  formal.font_family = "Gelasio";
  model::ProTypeRule base_signature;
  base_signature.font_family = "Inter";
  base_signature.size_pt = 9;
  book.pro_styles = {{"pro-letterBody", body}, {"formal", formal}, {"pro-signature", base_signature}};
  auto styled = apply_pro_styles(book);
  ASSERT_TRUE(styled);
  const auto& out = std::get<model::LetterBlock>(chapter_nodes(*styled)[0]);
  EXPECT_EQ(out.pro_type_parts.at("salutation").overrides->font_family, "Gelasio");
  // The letter came in without a letterBody entry; the base rule alone creates it. The same 12 pt
  // reaches the body run below.
  EXPECT_EQ(out.pro_type_parts.at("letterBody").overrides->size_pt, 12.0f);
  EXPECT_FALSE(out.pro_type_parts.count("speaker"));  // neither an entry nor a base rule
  EXPECT_EQ(out.pro_type_parts.at("signature").overrides->font_family, "Caveat") << "the part's own setting wins";
  EXPECT_EQ(out.pro_type_parts.at("signature").overrides->size_pt, 9.0f);
  EXPECT_EQ(out.runs[0].size_pt, 12.0f);
}

// A 9 pt frame whose single run has a factor of 1.2 and shows the frame's id as its text.
model::PrintPageObject::Text frame(std::string id, std::string wrap, std::optional<std::string> after = {}) {
  model::PrintPageObject::Text text;
  text.id = std::move(id);
  text.wrap = std::move(wrap);
  text.reading_section = "c1";
  text.reading_after = std::move(after);
  text.size_pt = 9;
  // Reads text.id because the parameter id has already been moved from.
  text.runs = {run(text.id, 1.2f)};
  return text;
}

std::vector<std::string> ids(const std::vector<model::ContentNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) out.push_back(std::get<model::Paragraph>(node).id);
  return out;
}

TEST(TextFrames, InlineFramesBecomeParagraphsInReadingOrder) {
  model::Book book =
      book_with_chapter({model::ContentNode{paragraph("p1", {})}, model::ContentNode{paragraph("p2", {})}});
  auto& objects = book.export_settings.print.page_objects;
  objects = {model::PrintPageObject{frame("a", "inline", "p1")},
             model::PrintPageObject{frame("fixed", "square")},
             model::PrintPageObject{frame("b", "inline", "p1")},
             model::PrintPageObject{frame("c", "inline", "gone")}};
  // With the second argument false, just the inline frames move into the chapter.
  auto made = pro_typography_frames(book, false, false);
  ASSERT_TRUE(made);
  ASSERT_TRUE(made.value());
  const model::Book& out = *made.value();
  // Frames sharing an anchor keep their order in page_objects, so "a" precedes "b" after "p1". The
  // anchor "gone" matches no paragraph, and its frame goes to the chapter's start instead of being
  // lost.
  EXPECT_EQ(ids(chapter_nodes(out)), (std::vector<std::string>{"c", "p1", "a", "b", "p2"}));
  ASSERT_EQ(out.export_settings.print.page_objects.size(), 1u);  // the fixed frame stays
  const auto& a = std::get<model::Paragraph>(chapter_nodes(out)[2]);
  // 9 pt times 1.2, compared with a tolerance because the product is a float.
  EXPECT_NEAR(*a.runs[0].size_pt, 10.8f, 1e-5);

  // With the second argument true the square frame is converted too, which leaves no page objects.
  // The first node is then a former frame, as "p1" has no run to read, and its text comes out at
  // 16 pt instead of 10.8.
  auto large = pro_typography_frames(book, true, false);
  ASSERT_TRUE(large && large.value());
  EXPECT_TRUE(large.value()->export_settings.print.page_objects.empty());
  EXPECT_EQ(std::get<model::Paragraph>(chapter_nodes(*large.value())[0]).runs[0].size_pt, 16.0f);
}

TEST(TextFrames, ReadingChapterFoundThroughVolumesButNotOnAPartDivider) {
  model::Book book = book_with_chapter({model::ContentNode{paragraph("p1", {})}});
  model::Part divider;
  divider.id = "pt";
  model::Chapter inner;
  inner.id = "c2";
  inner.nodes = {model::ContentNode{paragraph("q1", {})}};
  model::Volume volume;
  volume.id = "v";
  volume.sections = {model::Section{divider}, model::Section{inner}};
  book.sections.push_back(model::Section{volume});
  // Looked up after the last push_back, since growing the sections vector would invalidate a
  // pointer into it.
  std::vector<model::ContentNode>* found = find_section_content(book.sections, "c2");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(ids(*found), (std::vector<std::string>{"q1"}));
  // Compares addresses: the caller gets the chapter's own node list, so inserting through the
  // pointer changes the book.
  EXPECT_EQ(find_section_content(book.sections, "c1"), &std::get<model::Chapter>(book.sections[0]).nodes);
  // The ids of the divider and of the volume do exist, but neither yields a node list, so both
  // give null.
  EXPECT_EQ(find_section_content(book.sections, "pt"), nullptr);
  EXPECT_EQ(find_section_content(book.sections, "v"), nullptr);
}

TEST(TextFrames, NothingToDoAndMissingReadingChapter) {
  model::Book book = book_with_chapter({});
  book.export_settings.print.page_objects = {model::PrintPageObject{frame("fixed", "square")}};
  // Success with an empty value: a square frame alone gives this mode nothing to move.
  auto nothing = pro_typography_frames(book, false, false);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing.value());
  model::PrintPageObject::Text lost = frame("lost", "inline");
  // An unknown chapter is an error, unlike an unknown anchor paragraph, because there is no node
  // list to put the frame in. The message names the frame by its id.
  lost.reading_section = "nowhere";
  book.export_settings.print.page_objects.push_back(model::PrintPageObject{lost});
  auto refused = pro_typography_frames(book, false, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Choose a reading chapter for the text frame lost before exporting.");
}

}  // namespace
}  // namespace sorvel::domain
