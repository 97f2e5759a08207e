// File names of the portable folder and its settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/commands/portable/portable_store.hpp"
#include "src/export/manuscript/section_text.hpp"

namespace sorvel::commands::portable {
namespace {

namespace fs = std::filesystem;

// A name takes one dash for each character it can't hold, loses dots and blanks at its end, and
// falls back to Untitled when nothing is left. The cut to 55 comes before that trimming: 54 y's
// and ".zz" are cut to 54 y's and a dot, and the dot then goes too.
TEST(PortableNames, SafeNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"The Long Road...  ", "The Long Road"},
      {" . . ", "Untitled"},
      {"", "Untitled"},
      {"a/b:c", "a-b-c"},
      {"<x>|\"?*\\\x01", "-x-------"},
      {std::string(70, 'x') + "...", std::string(55, 'x')},
      {std::string(54, 'y') + ".zz", std::string(54, 'y')},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(portable_safe_name(title), name) << title;
}

TEST(PortableNames, TheBookFolderIsTheSafeTitleAndEightDigitsOfItsProjectId) {
  // SHA-256 of "f10f606c-9646-48f5-8de7-25a5dc70d7aa" begins 396eb6f9.
  EXPECT_EQ(portable_book_folder_name("The Long Road...  ", "f10f606c-9646-48f5-8de7-25a5dc70d7aa"),
            "The Long Road - 396eb6f9");
  // The fallback name takes the digits as well, so untitled books are told apart by their project
  // ids.
  EXPECT_EQ(portable_book_folder_name(" . . ", "f10f606c-9646-48f5-8de7-25a5dc70d7aa"),
            "Untitled - 396eb6f9");
}

TEST(PortableNames, SettingsAreCompactWithFilesInKeyOrderAndReadBack) {
  PortableSettings settings;
  settings.folder = "/books/A - 12345678";
  settings.format = PortableFormat::rtf;
  // The later key goes in first, so the expected text shows that order comes from the keys and not
  // from insertion. A key is itself a JSON array in text, which is why the quote in the section id
  // is escaped twice in the file.
  settings.files[portable_file_key("draft-2", "s")] = {"B/001 - x.rtf", "bb"};
  settings.files[portable_file_key("draft-1", "s\"q")] = {"A/001 - y.rtf", "aa"};
  std::string text = json::write_compact(settings);
  EXPECT_EQ(
      text,
      R"({"tree":null,"folder":"/books/A - 12345678","format":"rtf","files":{"[\"draft-1\",\"s\\\"q\"]":)"
      R"({"relative":"A/001 - y.rtf","hash":"aa"},"[\"draft-2\",\"s\"]":{"relative":"B/001 - x.rtf","hash":"bb"}}})");
  auto back = json::read_text<PortableSettings>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, settings);
  // A missing tree and an unknown member are both accepted, but a missing files member fails the
  // read.
  EXPECT_TRUE(
      json::read_text<PortableSettings>(R"({"folder":"/f","format":"markdown","files":{},"extra":1})"));
  EXPECT_FALSE(json::read_text<PortableSettings>(R"({"folder":"/f","format":"markdown"})"));
}

// The settings hold one entry per written file; a large book's records are read back whole.
TEST(PortableNames, SettingsOfManyFilesAreReadWhole) {
  PortableSettings settings;
  settings.folder = "/books/A - 12345678";
  const std::string hash(64, 'a');
  for (int i = 0; i < 60000; ++i) {
    const std::string id = "section-" + std::to_string(i);
    settings.files[portable_file_key("draft-1", id)] = {"Draft 1 - 12345678/" + id + ".md", hash};
  }
  const fs::path path = fs::path(std::getenv("HOME")) / "many-files.json";
  ASSERT_TRUE(write_portable_settings(path, settings));
  // In compact form an entry with a five-digit number takes 159 bytes, so 60,000 of them come to
  // about 9.5 million, past the 8,388,608 asked for here.
  ASSERT_GT(fs::file_size(path), 8u * 1024 * 1024);
  auto back = read_portable_settings(path);
  ASSERT_TRUE(back) << back.error();
  // The outer result says the read worked, the inner one that it gave settings; both must hold
  // before the double dereference.
  ASSERT_TRUE(*back);
  EXPECT_EQ(**back, settings);
}

TEST(PortableNames, RtfSectionsAreWholeDocumentsTitledInTheBooksLanguage) {
  model::FrontMatterBlock dedication;
  dedication.id = "d";
  dedication.role = "dedication";
  dedication.show_heading = true;
  auto rtf =
      exporting::render_section_text(model::Section{dedication}, "ro", exporting::SectionTextFormat::rtf);
  // RTF writes the Romanian letter U+021B as its decimal code 539, with a question mark for
  // readers without Unicode. Sizes are in half points, so the heading is 18 points and the text
  // after it returns to 12.
  EXPECT_EQ(rtf, std::string(exporting::kRtfDocumentHeader) +
                     "\\pard\\b\\fs36 Dedica\\u539?ie\\b0\\fs24\\par\\par\n}");
  // With neither title nor text, no empty heading paragraph is written.
  model::Chapter untitled;
  EXPECT_EQ(exporting::render_section_text(model::Section{untitled}, "en", exporting::SectionTextFormat::rtf),
            std::string(exporting::kRtfDocumentHeader) + "}");
  // The expectations above use this same constant and would follow a change in it, so its length
  // is checked by itself.
  EXPECT_EQ(exporting::kRtfDocumentHeader.size(), 52u);
}

}  // namespace
}  // namespace sorvel::commands::portable
