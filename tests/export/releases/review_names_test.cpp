#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "src/export/common/folders/export_folders.hpp"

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
  // Any other refusal of the system is answered in its own words and number (nothing can be
  // made in /proc, whoever asks; the reason differs with who asks).
  const std::string refused = unique_export_path("/proc/sorvel-export").error();
  EXPECT_TRUE(refused.ends_with(")") && refused.find(" (os error ") != std::string::npos) << refused;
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
  EXPECT_TRUE(check_first_export_record(good));
  auto with = [&](auto change) {
    FirstExport r = good;
    change(r);
    return check_first_export_record(r).ok();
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
  FirstExport bad = good;
  bad.cover_filename = "";
  EXPECT_EQ(check_first_export_record(bad).error(), "Invalid first export record.");
}

// The reader of the file: both forms, the optional fields, the u32 page count and nothing after
// the value but white space; each refusal in the JSON reader's words.
TEST(FirstExportRecord, ReadsTheFileInBothFormsAndRefusesWhatDoesNotFit) {
  const std::string head = R"({"bookId":"b","title":"t","at":"2025-01-01T00:00:00Z","format":"pdf")";
  auto read = read_first_export(head + R"(,"dismissed":true,"extra":1} )" "\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->page_count);
  EXPECT_FALSE(read->cover_filename);
  EXPECT_TRUE(read->dismissed);
  read = read_first_export(R"(["b","t","2025-01-01T00:00:00Z","pdf",12,null,false])");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->page_count, 12u);
  const std::pair<std::string, std::string> refused[] = {
      {head + "}", "missing field `dismissed`"},
      {head + R"(,"pageCount":-1,"dismissed":false})", "expected u32"},
      {head + R"(,"pageCount":4294967296,"dismissed":false})", "expected u32"},
      {head + R"(,"dismissed":false} x)", "trailing characters"},
      {head + R"(,"format":"epub","dismissed":false})", "duplicate field `format`"},
      {R"(["b","t","2025-01-01T00:00:00Z","pdf",null,null])", "struct FirstExport with 7 elements"},
      {R"("b")", "expected struct FirstExport"},
  };
  for (const auto& [text, message] : refused) {
    auto r = read_first_export(text);
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().find(message), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace sorvel::exporting
