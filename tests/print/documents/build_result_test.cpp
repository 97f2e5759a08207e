// What one composition hands back beside the document: the families its fonts were loaded as,
// the folio its body reached and whether it was set as Large Print.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "src/export/print/driver/document_builder.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

class BuildResult : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-build-result-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  Result<BuiltDocument> build(const model::Book& book) {
    PictureSource pictures(root_ / "book", book.assets);
    return build_pdf_document(BuildRequest{.book = book, .project = root_ / "book", .pictures = pictures});
  }

  fs::path root_;
};

TEST_F(BuildResult, TheFontReportNamesTheFamilyOfEachLoadedRole) {
  auto book = test_support::short_novel(1, 300);
  book.style_profiles.front().typography.body_font_family = "Work Sans";
  auto built = build(book);
  ASSERT_TRUE(built) << built.error();
  const auto& report = built->font_report;
  const auto role = [&](fonts::SlotKind kind) {
    return std::find_if(report.begin(), report.end(), [&](const auto& entry) { return entry.kind == kind; });
  };
  ASSERT_NE(role(fonts::SlotKind::Body), report.end());
  EXPECT_EQ(role(fonts::SlotKind::Body)->family, "Work Sans");
  EXPECT_TRUE(role(fonts::SlotKind::Body)->italic);
  ASSERT_NE(role(fonts::SlotKind::Heading), report.end());
  EXPECT_EQ(role(fonts::SlotKind::Heading)->family, "Gelasio");
  EXPECT_EQ(report.front().kind, fonts::SlotKind::Body) << "the body's family comes first";
}

TEST_F(BuildResult, TheLastFolioIsTheFolioTheBodyReached) {
  auto book = test_support::short_novel(2, 2400);
  auto built = build(book);
  ASSERT_TRUE(built) << built.error();
  ASSERT_GT(built->last_folio, 1u);
  EXPECT_EQ(std::to_string(built->last_folio), built->pages.back().label);

  // Front matter only: the body never began, so no folio was reached.
  std::erase_if(book.sections, [](const auto& section) { return !std::holds_alternative<model::FrontMatterBlock>(section); });
  auto front_only = build(book);
  ASSERT_TRUE(front_only) << front_only.error();
  EXPECT_EQ(front_only->last_folio, 0u);
}

TEST_F(BuildResult, LargePrintIsToldByTheTrimSizesExactWords) {
  for (const auto& [name, large] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"Large Print 6 x 9 in", true}, {"6 x 9 in large print", false}, {std::nullopt, false}}) {
    auto book = test_support::short_novel(1, 300);
    book.export_settings.print.trim_size_name = name;
    auto built = build(book);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->large_print, large) << name.value_or("(none)");
  }
}

}  // namespace
}  // namespace sorvel::print
