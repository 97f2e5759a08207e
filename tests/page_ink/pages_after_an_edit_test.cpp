// The writing view's pages after an edit are the pages a full typesetting of the edited book
// gives: the next revision starts from the kept layout's page facts and from the pictures earlier
// compositions converted, and neither may leave a trace of the revision before. Judged on the
// sample book and on a generated novel with pictures; pdftotext reads each page's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "json/text.hpp"
#include "src/commands/writing/print_layout.hpp"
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
