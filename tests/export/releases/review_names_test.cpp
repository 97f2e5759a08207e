#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "src/export/common/export_folders.hpp"

#include "src/export/review/first_export.hpp"
#include "src/export/review/review_copies.hpp"

namespace sorvel::exporting {
namespace {

TEST(ReviewCopyTag, FnvOfTheTrimmedNameAndAddressRunTogether) {
  // Known FNV-1a 64 values (the hash of the bytes "Annab@x", and of the empty text).
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"Ann", "ab@x"}, "d56aab98c8a849bb"},
      {{" Ann ", " ab@x\t"}, "d56aab98c8a849bb"},
      {{"\u00A0Ann\u3000", "\fab@x\v\u2003"}, "d56aab98c8a849bb"},  // any Unicode white space
      {{"Anna", "b@x"}, "d56aab98c8a849bb"},  // no separator: the same bytes, the same stamp
      {{"\u00C9lodie Martin", "\u00E9lodie@example.org"}, "3472344a3cdc227c"},
      {{"  ", ""}, "cbf29ce484222325"},
  };
  for (const auto& [recipient, stamp] : cases)
    EXPECT_EQ(review_copy_tag(recipient.first, recipient.second), stamp) << recipient.first;
}

TEST(ExportFolders, EachCallClaimsANewFolderAndANamelessOrParentlessPathIsRefused) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("sorvel-export-folders-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path base = root / "exports" / "2025-03-04-launch";
  EXPECT_EQ(unique_export_path(base).value(), base);
  EXPECT_EQ(unique_export_path(base).value(), fs::path(base.string() + "-2"));
  EXPECT_TRUE(fs::is_directory(base.string() + "-2"));
  EXPECT_EQ(unique_export_path("launch").error(), "Export folder needs a parent");
  EXPECT_EQ(unique_export_path(root / "exports" / "").error(), "Export folder needs a name");
  // The parent is made before the name is looked at.
  EXPECT_EQ(unique_export_path(root / "later" / "").error(), "Export folder needs a name");
  EXPECT_TRUE(fs::is_directory(root / "later"));
  // Only a pending recovery stops it: a folder it makes is new, so it never holds a book's files.
  const fs::path in_book = root / "Tale.bookproj" / "drafts" / "2025-03-04-launch";
  EXPECT_EQ(unique_export_path(in_book).value(), in_book);
  fs::remove_all(root);
}

TEST(Slugs, EveryLetterLowerCasedAndEveryOtherCharacterItsOwnHyphen) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sea Song", "sea-song"},
      {"O'Brien", "o-brien"},
      {"Chapter 1: The Start", "chapter-1--the-start"},
      {"  --Ann -- Lee!  ", "ann----lee"},  // "-" is kept, and trimmed only at the ends
      {"?!", ""},
      {"***", ""},
      {"\u00C9LODIE \u00C5berg", "\u00E9lodie-\u00E5berg"},         // letters of every script are lower-cased
      {"\u041C\u0410\u0428\u0410 \u2014 2", "\u043C\u0430\u0448\u0430---2"},  // a dash is no letter
      {"Rain \U0001F327 Day", "rain---day"},                        // nor is an emoji
      {"Stra\u00DFe \u2163", "stra\u00DFe-\u2173"},                  // a Roman numeral is numeric
      {"\u5C71\u7530 \u592A\u90CE", "\u5C71\u7530-\u592A\u90CE"},
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(slugify(text), slug) << text;
}

TEST(FirstExportRecord, RulesOfAStoredRecord) {
  FirstExport good{"book", "Title", "2025-03-01T10:00:00Z", "epub", std::nullopt, std::nullopt, false};
  EXPECT_TRUE(first_export_valid(good));
  auto with = [&](auto change) {
    FirstExport r = good;
    change(r);
    return first_export_valid(r);
  };
  EXPECT_TRUE(with([](FirstExport& r) { r.at = "2025-03-01 10:00:00.125+02:00"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.at = "2025-03-01"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.at = "2025-13-01T10:00:00Z"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.book_id.clear(); }));
  EXPECT_FALSE(with([](FirstExport& r) { r.page_count = 0; }));
  EXPECT_TRUE(with([](FirstExport& r) { r.page_count = 1; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.cover_filename = "covers/a.png"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.cover_filename = ".."; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.format = std::string(129, 'x'); }));
}

}  // namespace
}  // namespace sorvel::exporting
