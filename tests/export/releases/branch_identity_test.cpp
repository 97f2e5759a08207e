// The identity marks of a branch's exports: the wording per language, the marked copy (page
// first, title suffix, neither twice, a free anchor), the preparation every export runs, and the
// notices of a publishing package.
#include "src/export/common/branch_identity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "src/export/common/branch_notices.hpp"
#include "src/export/common/folders/export_preparation.hpp"

namespace sorvel::exporting {
namespace {

std::vector<model::Section> outline(std::string_view text) {
  auto read = json::read_text<std::vector<model::Section>>(text);
  EXPECT_TRUE(read.ok()) << (read ? "" : read.error());
  return read ? std::move(read).value() : std::vector<model::Section>{};
}

model::Book branch_book(const std::string& branch_id = "branch-1", const std::string& language = "en") {
  model::Book book;
  book.metadata.title = "Salt Roads";
  book.metadata.language = language;
  book.metadata.experimental_branch = model::ExperimentalBranch{branch_id, "North", "book", "world"};
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
  return book;
}

model::Book companion_book(const std::string& language) {
  model::Book book = branch_book();
  book.metadata.experimental_branch.reset();
  book.metadata.language = language;
  book.metadata.world_companion = model::CompanionRecord{};
  book.metadata.world_companion->id = "companion-1";
  book.metadata.world_companion->branch_label = "Teal: North";
  return book;
}

const std::string& first_id(const model::Book& book) {
  return std::get<model::FrontMatterBlock>(book.sections[0]).id;
}

TEST(BranchIdentityFor, ReducesTheLanguageAndFallsBackToEnglish) {
  const struct {
    const char* language;
    const char* label;
  } cases[] = {
      {"nb-NO", "Eksperimentell gren"},
      {"DE_at", "Experimenteller Zweig"},
      {" fr ", "Branche exp\u00e9rimentale"},
      {"\u00a0NB\u3000", "Eksperimentell gren"},
      {"ro", "Experimental branch"},
      {"", "Experimental branch"},
      {"english", "Experimental branch"},
  };
  for (const auto& c : cases) EXPECT_EQ(branch_identity_for(c.language).label, c.label) << c.language;
  EXPECT_EQ(
      branch_identity_for("cs").notice,
      "Tento export poch\u00e1z\u00ed z experiment\u00e1ln\u00ed v\u011btve. Jej\u00ed zm\u011bny se mohou "
      "li\u0161it od k\u00e1nonu.");
}

TEST(BranchIdentityLabel, NamesTheBranchOrTheCompanionsBranch) {
  EXPECT_EQ(branch_identity_label(branch_book("b", "sv")), "Experimentell gren: North");
  // A companion's label stands as stored, without a localized word in front.
  EXPECT_EQ(branch_identity_label(companion_book("de")), "Teal: North");
  model::Book canon = branch_book();
  canon.metadata.experimental_branch.reset();
  EXPECT_EQ(branch_identity_label(canon), std::nullopt);
  canon.metadata.world_companion = model::CompanionRecord{};  // a companion of a canon World
  EXPECT_EQ(branch_identity_label(canon), std::nullopt);
}

// The PDF's information title names the identity of a branch and of a companion; the marked title
// of an export names an experimental branch only; neither adds the suffix twice.
TEST(BranchTitles, SuffixTheIdentityOnce) {
  model::Book marked = branch_book();
  marked.metadata.title = "Salt Roads \u2014 Experimental branch: North";
  const struct {
    model::Book book;
    const char* document_title;
    const char* marked_title;
  } cases[] = {
      {branch_book(), "Salt Roads \u2014 Experimental branch: North", "Salt Roads \u2014 Experimental branch: North"},
      {marked, "Salt Roads \u2014 Experimental branch: North", "Salt Roads \u2014 Experimental branch: North"},
      {companion_book("en"), "Salt Roads \u2014 Teal: North", "Salt Roads"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(identity_document_title(c.book), c.document_title);
    EXPECT_EQ(branch_marked_title(c.book), c.marked_title);
  }
  model::Book canon = branch_book();
  canon.metadata.experimental_branch.reset();
  EXPECT_EQ(identity_document_title(canon), "Salt Roads");
  EXPECT_EQ(branch_marked_title(canon), "Salt Roads");
}

TEST(MarkBranchExport, CanonBooksAreLeftAlone) {
  model::Book canon = branch_book();
  canon.metadata.experimental_branch.reset();
  auto marked = mark_branch_export(canon);
  ASSERT_TRUE(marked.ok());
  EXPECT_FALSE(marked->has_value());
  EXPECT_FALSE(is_branch_identity_section(canon, canon.sections[0]));
}

TEST(MarkBranchExport, PutsTheIdentityPageFirstAndSuffixesTheTitleOnce) {
  const model::Book book = branch_book();
  auto marked = mark_branch_export(book);
  ASSERT_TRUE(marked.ok()) << marked.error();
  ASSERT_TRUE(marked->has_value());
  const model::Book& copy = **marked;
  EXPECT_EQ(copy.metadata.title, "Salt Roads \u2014 Experimental branch: North");
  ASSERT_EQ(copy.sections.size(), 2u);
  const auto& page = std::get<model::FrontMatterBlock>(copy.sections[0]);
  // The first 16 hex digits of the SHA-256 of the branch id: the same anchor in every export.
  EXPECT_EQ(page.id, "sorvel-branch-export-064e57314e3f26e6");
  EXPECT_EQ(page.title, "Experimental branch: North");
  EXPECT_EQ(
      json::write_compact(page.nodes),
      R"([{"kind":"paragraph","id":")" + page.id +
          R"(-text","runs":[{"text":"This export was created from an experimental branch. Its changes may differ from canon."}]}])");
  EXPECT_TRUE(is_branch_identity_section(copy, copy.sections[0]));
  EXPECT_FALSE(is_branch_identity_section(copy, copy.sections[1]));
  EXPECT_EQ(book.sections.size(), 1u);  // the stored book is not touched

  // Marked again: nothing to do. Without its suffix: only the suffix comes back.
  auto again = mark_branch_export(copy);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->has_value());
  model::Book lost = copy;
  lost.metadata.title = "Salt Roads";
  auto restored = mark_branch_export(lost);
  ASSERT_TRUE(restored.ok() && restored->has_value());
  EXPECT_EQ((*restored)->metadata.title, copy.metadata.title);
  EXPECT_EQ((*restored)->sections.size(), 2u);

  // The anchor follows the branch: stable for one, different for another.
  EXPECT_EQ(first_id(**mark_branch_export(branch_book())), page.id);
  EXPECT_NE(first_id(**mark_branch_export(branch_book("branch-2"))), page.id);
}

TEST(MarkBranchExport, TakesTheNextFreeAnchorAndIgnoresAnEditedPage) {
  const std::string base = first_id(**mark_branch_export(branch_book()));
  model::Book book = branch_book();
  // A block already uses the base anchor, another the "-1" anchor's text id.
  book.sections =
      outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[{"kind":"paragraph","id":")" + base +
              R"(","runs":[]},{"kind":"paragraph","id":")" + base + R"(-1-text","runs":[]}]}])");
  EXPECT_EQ(first_id(**mark_branch_export(book)), base + "-2");

  // An identity page whose notice was edited is an ordinary section: a fresh page goes first.
  model::Book edited = **mark_branch_export(branch_book());
  auto& page = std::get<model::FrontMatterBlock>(edited.sections[0]);
  std::get<model::Paragraph>(page.nodes[0]).runs[0].text = "Edited.";
  EXPECT_FALSE(is_branch_identity_section(edited, edited.sections[0]));
  const model::Book remarked = **mark_branch_export(edited);
  ASSERT_EQ(remarked.sections.size(), 3u);
  EXPECT_EQ(first_id(remarked), base + "-1");
  EXPECT_EQ(remarked.metadata.title, edited.metadata.title);  // the suffix is not doubled
}

TEST(MarkBranchExport, CompanionsTakeTheirLabelAndTheNoticeOfTheirLanguage) {
  const model::Book marked = **mark_branch_export(companion_book("de-DE"));
  EXPECT_EQ(marked.metadata.title, "Salt Roads \u2014 Teal: North");
  const auto& page = std::get<model::FrontMatterBlock>(marked.sections[0]);
  EXPECT_EQ(page.title, "Teal: North");
  EXPECT_EQ(std::get<model::Paragraph>(page.nodes[0]).runs[0].text,
            "Dieser Export wurde aus einem experimentellen Zweig erstellt. Seine \u00c4nderungen k\u00f6nnen "
            "vom Kanon "
            "abweichen.");
}

// The preparation marks the branch and resolves the named styles; a text export then reads the
// text frames into their chapters too, and a frame without its chapter refuses the export.
TEST(ExportPreparation, MarksStylesThenReadsFramesIn) {
  model::Book canon = branch_book();
  canon.metadata.experimental_branch.reset();
  EXPECT_FALSE(prepare_book_for_text_export(canon).value());

  model::Book book = branch_book();
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs.emplace_back().text = "body";
  std::get<model::Chapter>(book.sections[0]).nodes = {model::ContentNode{paragraph}};
  model::ProTypeRule base;
  base.font_family = "Lora";
  book.pro_styles = {{"pro-paragraph", base}};
  model::PrintPageObject::Text frame;
  frame.id = "f";
  frame.wrap = "square";
  frame.reading_section = "c1";
  frame.reading_after = "p";
  frame.runs.emplace_back().text = "aside";
  book.export_settings.print.page_objects = {model::PrintPageObject{frame}};
  auto chapter_nodes = [](const model::Book& b) -> const std::vector<model::ContentNode>& {
    return std::get<model::Chapter>(b.sections[1]).nodes;
  };

  auto styled = prepare_book_for_export(book);
  ASSERT_TRUE(styled && styled.value());
  EXPECT_EQ(styled.value()->metadata.title, "Salt Roads \u2014 Experimental branch: North");
  EXPECT_EQ(first_id(*styled.value()).rfind("sorvel-branch-export-", 0), 0u);
  ASSERT_EQ(chapter_nodes(*styled.value()).size(), 1u) << "frames stay where they are";
  EXPECT_EQ(std::get<model::Paragraph>(chapter_nodes(*styled.value())[0]).runs[0].font_family, "Lora");

  auto framed = prepare_book_for_text_export(book);
  ASSERT_TRUE(framed && framed.value());
  ASSERT_EQ(chapter_nodes(*framed.value()).size(), 2u);
  EXPECT_EQ(std::get<model::Paragraph>(chapter_nodes(*framed.value())[1]).id, "f");
  EXPECT_TRUE(framed.value()->export_settings.print.page_objects.empty());

  std::get<model::PrintPageObject::Text>(book.export_settings.print.page_objects[0]).reading_section =
      "nowhere";
  auto refused = prepare_book_for_text_export(book);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Choose a reading chapter for the text frame f before exporting.");
}

TEST(BranchNotices, PutTheNoticeBeforeTextAndMarkdown) {
  model::Book book = branch_book();
  book.metadata.experimental_branch->name = "North *draft*\n# 2";
  const std::string notice =
      "This export was created from an experimental branch. Its changes may differ from canon.";
  EXPECT_EQ(text_branch_notice(book, ""), "Experimental branch: North *draft*\n# 2\n" + notice + "\n\n");
  // Every ASCII punctuation character escaped, the rest of the label as it is.
  EXPECT_EQ(markdown_branch_notice(book, "# Upload"),
            "> Experimental branch\\: North \\*draft\\*\n\\# 2\n>\n> " + notice + "\n\n# Upload");
  book.metadata.experimental_branch.reset();
  EXPECT_EQ(text_branch_notice(book, "Sheet"), "Sheet");
  EXPECT_EQ(markdown_branch_notice(book, "# Upload"), "# Upload");
  // Without a notice the caller's own text comes back, its buffer moved rather than copied.
  std::string sheet(4096, 'x');
  const char* buffer = sheet.data();
  EXPECT_EQ(text_branch_notice(book, std::move(sheet)).data(), buffer);
  std::string checklist(4096, 'y');
  buffer = checklist.data();
  EXPECT_EQ(markdown_branch_notice(book, std::move(checklist)).data(), buffer);
}

}  // namespace
}  // namespace sorvel::exporting
