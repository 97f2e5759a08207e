// The writing view's pages after an edit are the pages a full typesetting of the edited book
// gives: the next revision starts from the kept layout's page facts and from the pictures earlier
// compositions converted, and neither may leave a trace of the revision before. Judged on the
// sample book and on a generated novel with pictures; pdftotext reads each page's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "json/text.hpp"
#include "src/commands/writing/pages/page_jobs.hpp"
#include "src/commands/writing/pages/print_layout.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/files.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

auto token() { return std::make_shared<std::atomic<bool>>(false); }

// The first paragraph of the middle chapter, a word put before its text.
void edit_middle_chapter(model::Book& book, const std::string& word) {
  for (std::size_t s = book.sections.size() / 2; s < book.sections.size(); ++s) {
    auto* chapter = std::get_if<model::Chapter>(&book.sections[s]);
    if (!chapter) continue;
    for (auto& node : chapter->nodes)
      if (auto* paragraph = std::get_if<model::Paragraph>(&node); paragraph && !paragraph->runs.empty()) {
        paragraph->runs.front().text.insert(0, word + " ");
        return;
      }
  }
  FAIL() << "no chapter paragraph to edit";
}

std::string pdftotext(const fs::path& folder, const std::string& name, const std::string& pdf) {
  const fs::path path = folder / (name + ".pdf");
  std::ofstream(path, std::ios::binary) << pdf;
  const std::string command = "pdftotext -layout '" + path.string() + "' '" + path.string() + ".txt'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return sorvel::test_support::slurp(path.string() + ".txt");
}

// The PDF without what each saving makes anew: the XMP document and instance ids, the trailer's
// file id and the times it was made (of the same length whatever they hold).
std::string without_ids(const std::string& pdf) {
  static const std::regex made(
      "uuid:[0-9a-f-]{36}|/ID\\[<[0-9a-f]{32}><[0-9a-f]{32}>\\]|D:[0-9]{14}|"
      "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(pdf, made, "");
}

// The book typeset afresh for the writing view, as no kept layout would give it; the cache holds
// one layout, so a second project would take the slot the edits start from.
commands::PrintLayout fresh_layout(const fs::path& project, const model::Book& book) {
  print::PdfExportRequest full(book, project);
  full.preview = true;
  auto whole = print::run_pdf_export(full);
  EXPECT_TRUE(whole.ok()) << whole.error();
  if (!whole.ok()) return {};
  const auto count = static_cast<std::uint32_t>(whole->facts.page_labels.size());
  return commands::PrintLayout{commands::project_key(project.string()), "fresh", std::move(whole->bytes),
                               std::move(whole->regions), std::move(whole->facts),
                               std::move(whole->frame_overflows), count, whole->window, std::move(whole->base), {}};
}

class PagesAfterAnEdit : public ShellTest {
 protected:
  // Two revisions through the kept layout, each against a full typesetting of its own book.
  void compare(const std::string& project, model::Book book) {
    auto first =
        commands::obtain_print_layout(project, std::make_shared<const model::Book>(book), "r0", token());
    ASSERT_TRUE(first.ok()) << first.error();
    for (const std::string word : {"Suddenly", "Meanwhile, far away and long before"}) {
      edit_middle_chapter(book, word);
      const auto edited = std::make_shared<const model::Book>(book);
      auto kept = commands::obtain_print_layout(project, edited, "after " + word, token());
      ASSERT_TRUE(kept.ok()) << kept.error();
      print::PdfExportRequest full(*edited, project);
      full.preview = true;
      auto whole = print::run_pdf_export(full);
      ASSERT_TRUE(whole.ok()) << whole.error();
      EXPECT_TRUE(without_ids((*kept)->pdf) == without_ids(whole->bytes)) << "after " << word;
      EXPECT_EQ(pdftotext(project, "kept", (*kept)->pdf), pdftotext(project, "full", whole->bytes));
      EXPECT_EQ((*kept)->facts, whole->facts);
      ASSERT_EQ((*kept)->regions.size(), whole->regions.size());
      for (std::size_t i = 0; i < whole->regions.size(); ++i) {
        EXPECT_EQ((*kept)->regions[i].block_id, whole->regions[i].block_id);
        EXPECT_EQ((*kept)->regions[i].page, whole->regions[i].page);
      }
    }
  }
};

TEST_F(PagesAfterAnEdit, SampleBookPagesAreThoseOfAFullTypesetting) {
  auto created = call("create_sample_project", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  const std::string project = json::parse(created.value())->find("path")->as_string();
  auto book = model::deserialize_book(sorvel::test_support::slurp(fs::path(project) / "book.json"));
  ASSERT_TRUE(book.ok());
  compare(project, *book);
}

TEST_F(PagesAfterAnEdit, NovelPagesAreThoseOfAFullTypesetting) {
  const auto folder = fs::temp_directory_path() / ("sorvel-pages-after-edit-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto book = sorvel::test_support::generated_novel({8, 12'000, true, false});
  const fs::path project = sorvel::test_support::write_novel_project(folder, book);
  compare(project.string(), book);
  fs::remove_all(folder);
}

// The writing page after an edit may set the edited chapter alone: its answer, and the whole
// book's pages completed from it, are those of a project typeset afresh. Edits early and late in
// the book, two in a row, one that adds a page to its chapter and one that renames a chapter
// (its running heads and the contents change).
TEST_F(PagesAfterAnEdit, WritingPageOfAnEditedChapterIsThatOfAFreshTypesetting) {
  const auto folder = fs::temp_directory_path() / ("sorvel-writing-page-edit-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto book = sorvel::test_support::generated_novel({8, 12'000, true, false});
  const fs::path project = sorvel::test_support::write_novel_project(folder, book);
  ASSERT_TRUE(commands::writing_page_job(project.string(), std::make_shared<const model::Book>(book), "r0", 1,
                                         std::nullopt, token())
                  .ok());
  std::vector<std::size_t> chapters;
  for (std::size_t s = 0; s < book.sections.size(); ++s)
    if (std::holds_alternative<model::Chapter>(book.sections[s])) chapters.push_back(s);
  ASSERT_GE(chapters.size(), 4u);
  auto first_paragraph = [&](std::size_t section) -> model::Paragraph& {
    for (auto& node : std::get<model::Chapter>(book.sections[section]).nodes)
      if (auto* paragraph = std::get_if<model::Paragraph>(&node); paragraph && !paragraph->runs.empty())
        return *paragraph;
    throw std::runtime_error("no paragraph");
  };
  std::string long_text;
  for (int i = 0; i < 60; ++i) long_text += "and the rain went on falling over the harbour all night ";
  struct Edit {
    const char* name;
    std::size_t chapter;  // index into the chapters
    std::function<void(model::Chapter&, model::Paragraph&)> change;
    bool chapter_alone;  // whether the chapter is set alone
  };
  const std::size_t middle = chapters.size() / 2, last = chapters.size() - 1;
  const std::vector<Edit> edits = {
      {"a word early", 1, [](auto&, auto& p) { p.runs.front().text.insert(0, "Suddenly "); }, true},
      {"a word late", last, [](auto&, auto& p) { p.runs.front().text.insert(0, "Meanwhile "); }, true},
      {"a word in the middle", middle, [](auto&, auto& p) { p.runs.front().text.insert(0, "Then "); }, true},
      {"another word there", middle, [](auto&, auto& p) { p.runs.front().text.insert(0, "And "); }, true},
      {"a page more", middle, [&](auto&, auto& p) { p.runs.front().text += long_text; }, false},
      {"a new chapter title", 2, [](auto& c, auto&) { c.title = "A Quite Different Night"; }, false},
  };
  int fresh = 0;
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    const std::size_t section = chapters[edit.chapter];
    auto& paragraph = first_paragraph(section);
    edit.change(std::get<model::Chapter>(book.sections[section]), paragraph);
    const auto edited = std::make_shared<const model::Book>(book);
    const commands::Caret caret{paragraph.id, 3};
    const std::string revision = edit.name;
    auto page = commands::writing_page_job(project.string(), edited, revision, 1, caret, token());
    ASSERT_TRUE(page.ok()) << page.error();
    auto kept = commands::obtain_writing_layout(project.string(), edited, revision, token());
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ((*kept)->window.has_value(), edit.chapter_alone);

    // The same book typeset afresh.
    ++fresh;
    const commands::PrintLayout whole = fresh_layout(project, *edited);
    auto expected = commands::writing_page_answer(whole, *edited, 1, caret);
    ASSERT_TRUE(expected.ok()) << expected.error();
    EXPECT_TRUE(*page == *expected) << "the writing pages differ";
    EXPECT_EQ((*kept)->facts, whole.facts);
    EXPECT_EQ((*kept)->frame_overflows, whole.frame_overflows);
    EXPECT_TRUE((*kept)->regions == whole.regions) << "the block parts differ";
    // Every other edit follows one set alone; after the rest, the book's pages are asked for.
    if (fresh % 2 == 1) continue;
    // Asked for the whole book, the chapter set alone gives way to the book's pages.
    auto completed = commands::obtain_print_layout(project.string(), edited, revision, token());
    ASSERT_TRUE(completed.ok()) << completed.error();
    EXPECT_FALSE((*completed)->window);
    EXPECT_TRUE(without_ids((*completed)->pdf) == without_ids(whole.pdf));
  }
  fs::remove_all(folder);
}

// A picture replaced under the same name prints as it now is, not as the last composition
// converted it.
TEST_F(PagesAfterAnEdit, AReplacedPictureIsConvertedAgain) {
  const auto folder = fs::temp_directory_path() / ("sorvel-replaced-picture-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto book = sorvel::test_support::generated_novel({4, 4'000, true, false});
  const fs::path project = sorvel::test_support::write_novel_project(folder, book);
  ASSERT_FALSE(book.assets.empty());
  auto before = commands::obtain_print_layout(project.string(), std::make_shared<const model::Book>(book),
                                              "r0", token());
  ASSERT_TRUE(before.ok()) << before.error();
  for (const auto& asset : book.assets)
    std::ofstream(project / "assets" / asset.filename, std::ios::binary)
        << sorvel::test_support::banded_png(37, 23);
  const auto same = std::make_shared<const model::Book>(book);
  auto after = commands::obtain_print_layout(project.string(), same, "r1", token());
  ASSERT_TRUE(after.ok()) << after.error();
  print::PdfExportRequest full(*same, project);
  full.preview = true;
  auto whole = print::run_pdf_export(full);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_NE(without_ids((*after)->pdf), without_ids((*before)->pdf));
  EXPECT_TRUE(without_ids((*after)->pdf) == without_ids(whole->bytes));
  const std::string list =
      "pdfimages -list '" + (project / "r1.pdf").string() + "' > '" + (project / "images.txt").string() + "'";
  std::ofstream(project / "r1.pdf", std::ios::binary) << (*after)->pdf;
  ASSERT_EQ(std::system(list.c_str()), 0);
  EXPECT_NE(sorvel::test_support::slurp(project / "images.txt").find("   37    23 "), std::string::npos)
      << sorvel::test_support::slurp(project / "images.txt");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::app::testing
