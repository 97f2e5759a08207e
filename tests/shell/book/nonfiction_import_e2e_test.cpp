// A history book written in Markdown and made a DOCX by pandoc, imported in the real window under
// a virtual display from an empty home, by real keys: a copy missing a picture is refused with the
// picture named; the whole file comes in with its title block as the book's title and author, its
// preface and acknowledgements as front matter where they stand, its quotation a block quote and
// its captions on their picture and table; its EPUB passes epubcheck and its HTML links every note
// both ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "model/book/book.hpp"
#include "tests/support/epubcheck.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

const char* kHistory = R"(---
title: The Sound and the Crown
author: Ada Norberg
date: 2026
---

# Preface

Why this book was written.[^why]

# Acknowledgements

Thanks to the archivists.

# The First Tolls

The toll was first taken in 1429.[^a][^b][^c]

> The king shall have of every ship a noble, and the ship shall pass.

![The Sound in 1600](map.png)

: Ships through the Sound

| Year | Ships |
|:-----|------:|
| 1600 | 983   |
| 1650 | 1,412 |

[^why]: See <https://example.org/tolls>.
[^a]: Sound Toll Registers.
[^b]: Ibid.
[^c]: A long note on the registers, their clerks and the ships they counted.
)";

// One red pixel.
const std::string kPixel(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

class NonFictionImport : public WritingRoom {
 protected:
  // The manuscript pandoc makes, and a copy of it whose pictures were lost.
  void write_manuscripts() {
    const fs::path source = dir_ / "source";
    fs::create_directories(source);
    std::ofstream(source / "history.md") << kHistory;
    std::ofstream(source / "map.png", std::ios::binary) << kPixel;
    int status = 0;
    const std::string made =
        run("cd " + quoted(source.string()) + " && pandoc -o ../History.docx history.md && " +
                "cp ../History.docx ../Lost.docx && zip -q -d ../Lost.docx 'word/media/*' 2>&1",
            &status);
    ASSERT_EQ(status, 0) << made;
  }
  model::Book saved(const fs::path& book) {
    auto read = model::deserialize_book(slurp(book / "book.json"));
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? *read : model::Book{};
  }
};

std::string outline_of(const model::Section& section) {
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) return "front " + front->role;
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) return "chapter " + chapter->title;
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) return "back " + back->role;
  return "other";
}

}  // namespace

TEST_F(NonFictionImport, AHistoryBookComesInAsItsAuthorWroteIt) {
  if (run("command -v pandoc").empty() || run("command -v zip").empty())
    GTEST_SKIP() << "pandoc or zip missing";
  ASSERT_NO_FATAL_FAILURE(write_manuscripts());
  const fs::path books = dir_ / "books";
  fs::create_directories(books);

  // The copy without its picture: refused, with the picture named.
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-parent"));
  keys("ctrl+a");
  type(books.string());
  ASSERT_TRUE(focus_on("import-manuscript"));
  keys("Return");
  choose_in_dialog("Choose a manuscript", dir_ / "Lost.docx");
  ASSERT_TRUE(wait_page("shelfRefused", "1", 120s)) << slurp(dir_ / "window.log");
  const std::string said = page_value("shelfSaid");
  EXPECT_TRUE(said.starts_with("Lost.docx could not be imported: its picture")) << said;
  EXPECT_NE(said.find("The Sound in 1600"), std::string::npos) << said;
  shot("import-refused-picture.png");
  EXPECT_TRUE(fs::is_empty(books));
  stop();

  ASSERT_NO_FATAL_FAILURE(import_to_review(books, dir_ / "History.docx"));
  shot("import-review-history.png");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Sound and the Crown — Sorvel$", 120s));
  const fs::path book = only_book(books);
  const model::Book made = saved(book);
  EXPECT_EQ(made.metadata.author_name, "Ada Norberg");
  std::vector<std::string> outline;
  for (const auto& section : made.sections) outline.push_back(outline_of(section));
  EXPECT_EQ(outline,
            (std::vector<std::string>{"front preface", "front acknowledgements", "chapter The First Tolls"}))
      << slurp(book / "book.json");
  ASSERT_EQ(made.sections.size(), 3u);
  std::vector<std::string> kinds;
  for (const auto& node : std::get<model::Chapter>(made.sections[2]).nodes)
    kinds.push_back(model::content_node_kind(node));
  EXPECT_EQ(kinds, (std::vector<std::string>{"paragraph", "Footnote", "Footnote", "Footnote", "block_quote",
                                             "image", "Table"}));
  stop();

  // The EPUB: epubcheck finds nothing.
  const fs::path epub = book / "exports" / "history.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() +
                            "\",\"targets\":[\"generic\"]}");
  int status = 0;
  const std::string verdict = run(sorvel::test_support::epubcheck_command(epub) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("No errors or warnings detected"), std::string::npos) << verdict;

  // The HTML: each of the four notes is raised, and every link into the page finds its place.
  const fs::path html = book / "exports" / "history.html";
  invoke("export_html",
         "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + html.string() + "\"}");
  const std::string page = slurp(html);
  const std::regex href("href=\"#([^\"]+)\""), id(" id=\"([^\"]+)\"");
  std::set<std::string> ids;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert((*it)[1]);
  int links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator();
       ++it, ++links)
    EXPECT_TRUE(ids.count((*it)[1])) << "a link to nowhere: " << (*it)[1];
  EXPECT_EQ(links, 8) << page;
  const std::regex raised("<sup id=\"fnref-");
  EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), raised), std::sregex_iterator()), 4)
      << page;
}
