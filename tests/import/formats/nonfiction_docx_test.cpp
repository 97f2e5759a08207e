// A history book written in Markdown and made a DOCX by pandoc: its title block, opening pages,
// quotations, captions and pictures come in as the book's own, not as loose paragraphs.
#include <gtest/gtest.h>

#include <fstream>

#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/docx_importer/docx_importer.hpp"
#include "tests/import/run_command.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

using testing::run_command;

// Pandoc turns Markdown into DOCX packages in a temporary folder, and the tests check what the
// importer makes of them. The fixture writes this manuscript with its two pictures, converts it
// and hands back the package's path; the tests import that with a staging folder and compare
// metadata, section outline, nodes and notes with literal values. One test first deletes the
// pictures from the package and expects an error text instead of a book. Each test skips itself
// when a tool it calls is not installed.
const char* kHistory = R"(---
title: The Sound and the Crown
subtitle: Tolls of the Narrow Sea
author: Ada Norberg
date: 2026
---

# Preface

Why this book was written.

# Acknowledgements

Thanks to the archivists.

# The First Tolls

The toll was first taken in 1429.

> The king shall have of every ship a noble, and the ship shall pass.

Ships paid by their cargo.

![The Sound in 1600](map.png)

: Ships through the Sound

| Year | Ships |
|:-----|------:|
| 1600 | 983   |
| 1650 | 1,412 |

# The Harbour

![The harbour at Elsinore](port.png)

The end.
)";

// The smallest PNG pandoc takes for a picture: one pixel.
const std::string kPixel(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

class NonFictionDocx : public persistence::testing::TempFolderTest {
 protected:
  // The pictures must lie beside history.md before pandoc runs, and the command changes into that
  // folder, because the Markdown names them by bare file name. The path is returned whether or not
  // the conversion worked, so a caller that needs the file has to check that it exists.
  std::filesystem::path pandoc_docx() {
    std::ofstream(root() / "history.md") << kHistory;
    std::ofstream(root() / "map.png", std::ios::binary) << kPixel;
    std::ofstream(root() / "port.png", std::ios::binary) << kPixel;
    const auto docx = root() / "history.docx";
    run_command("cd '" + root().string() + "' && pandoc -o history.docx history.md");
    return docx;
  }
  // Can be called repeatedly: create_directories accepts a folder that is already there.
  std::filesystem::path staging() {
    std::filesystem::create_directories(root() / "stage");
    return root() / "stage";
  }
};

// One line per section, so that a whole book compares as a list of strings. Front matter gives
// role and title, as in "front preface Preface", while back matter gives its role alone; a section
// of no kind tested here becomes "other" and so still shows up in the comparison.
std::string outline_of(const model::Section& section) {
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
    return "front " + front->role + " " + front->title.value_or("");
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) return "chapter " + chapter->title;
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) return "back " + back->role;
  return "other";
}

TEST_F(NonFictionDocx, TitleBlockOpeningPagesQuotationsAndCaptionsComeInAsTheBooksOwn) {
  // The shell prints the command's path when it finds one, so empty output means it is not
  // installed. The skip has to stand in the test body, since GTEST_SKIP returns just from the
  // function it is in.
  if (run_command("command -v pandoc").empty()) GTEST_SKIP() << "pandoc is not installed";
  const auto docx = pandoc_docx();
  ASSERT_TRUE(std::filesystem::exists(docx));
  auto result = import_docx(docx, staging(), ChapterSplit::Automatic, nullptr);
  // The streamed message is evaluated on failure alone; with a Book in the variant,
  // std::get<ImportError> would throw.
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  const auto& book = std::get<model::Book>(result);

  EXPECT_EQ(book.metadata.title, "The Sound and the Crown");
  EXPECT_EQ(book.metadata.subtitle, "Tolls of the Narrow Sea");
  EXPECT_EQ(book.metadata.author_name, "Ada Norberg");
  std::vector<std::string> outline;
  for (const auto& section : book.sections) outline.push_back(outline_of(section));
  // No "Title Page" of the title block's lines; the acknowledgements stay second, at the front.
  EXPECT_EQ(outline,
            (std::vector<std::string>{"front preface Preface", "front acknowledgements Acknowledgements",
                                      "chapter The First Tolls", "chapter The Harbour"}));

  // Index 2 is "The First Tolls", after the two front matter sections. The outline check above
  // does not stop the test, so at() throws if there are fewer sections.
  const auto& first = std::get<model::Chapter>(book.sections.at(2)).nodes;
  std::vector<std::string> kinds;
  for (const auto& node : first) kinds.push_back(model::content_node_kind(node));
  // Five nodes and no more: a caption left behind as a loose paragraph would add a sixth.
  EXPECT_EQ(kinds, (std::vector<std::string>{"paragraph", "block_quote", "paragraph", "image", "Table"}));
  // Stops the test before first[1], first[3] and first[4] are indexed without a bounds check.
  ASSERT_EQ(kinds.size(), 5u);
  EXPECT_EQ(std::get<model::BlockQuote>(first[1]).runs.at(0).text,
            "The king shall have of every ship a noble, and the ship shall pass.");
  EXPECT_EQ(std::get<model::ImageNode>(first[3]).caption, "The Sound in 1600");
  const auto& table = std::get<model::TableBlock>(first[4]);
  // The colon that marks the caption line in the Markdown is not part of the caption.
  EXPECT_EQ(table.caption, "Ships through the Sound");
  EXPECT_EQ(table.headers, (std::vector<std::string>{"Year", "Ships"}));

  const auto& last = std::get<model::Chapter>(book.sections.at(3)).nodes;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(std::get<model::ImageNode>(last[0]).caption, "The harbour at Elsinore");
}

TEST_F(NonFictionDocx, AMissingPictureIsNamedToTheAuthor) {
  if (run_command("command -v pandoc").empty() || run_command("command -v zip").empty())
    GTEST_SKIP() << "pandoc or zip is not installed";
  const auto docx = pandoc_docx();
  // Removes the picture entries and leaves the rest of the package, so the document still refers
  // to them. The single quotes keep the shell from expanding the pattern; zip matches it against
  // entry names.
  run_command("cd '" + root().string() + "' && zip -q -d history.docx 'word/media/*' 2>&1");
  auto prepared = prepare_manuscript(docx, staging(), "docx", ChapterSplit::Automatic, nullptr);
  ASSERT_FALSE(prepared);
  // pandoc names its media entries after their relationships; the first one missing is the map.
  const std::string said = prepared.error();
  // rfind with position 0 can match at the very start alone, so a result of 0 means the message
  // begins with this text. The escapes are the UTF-8 bytes of curly quotation marks around the
  // caption. The entry's file name after word/media/ is left open.
  EXPECT_EQ(said.rfind("history.docx could not be imported: its picture \xE2\x80\x9CThe Sound in "
                       "1600\xE2\x80\x9D (word/media/",
                       0),
            0u)
      << said;
  EXPECT_NE(said.find("is missing from the file or damaged."), std::string::npos) << said;
}

// The notes are numbered in the order the book is read: the preface's first, then the chapters'.
TEST_F(NonFictionDocx, APrefacesNoteIsNotNumberedAfterEveryChaptersNotes) {
  if (run_command("command -v pandoc").empty()) GTEST_SKIP() << "pandoc is not installed";
  // The preface holds one note, the first chapter two in a row and the second chapter one, so
  // numbering that took the chapters first would give the preface's note 4 instead of 1.
  std::ofstream(root() / "notes.md")
      << "# Preface\n\nWhy.[^p]\n\n# The First Tolls\n\nPaid.[^a][^b]\n\n"
         "# The Harbour\n\nBuilt.[^c]\n\n[^p]: Why note.\n[^a]: Paid once.\n[^b]: Paid twice.\n"
         "[^c]: Built note.\n";
  run_command("cd '" + root().string() + "' && pandoc -o notes.docx notes.md");
  auto result = import_docx(root() / "notes.docx", staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  std::vector<std::string> notes;
  for (const auto& section : std::get<model::Book>(result).sections) {
    // Yields the section's node list, or null for a section type that has no nodes member; the
    // requires test is settled at compile time for each alternative of the variant.
    const auto* nodes = std::visit(
        [](const auto& s) -> const std::vector<model::ContentNode>* {
          if constexpr (requires { s.nodes; }) return &s.nodes;
          return nullptr;
        },
        section);
    // The conditional yields a temporary vector, a copy of the nodes or an empty one, which lives
    // until the loop ends; the note pointer must not be kept beyond that.
    for (const auto& node : nodes ? *nodes : std::vector<model::ContentNode>{})
      if (const auto* note = std::get_if<model::FootnoteNode>(&node)) {
        std::string text = note->marker + " ";
        for (const auto& run : note->content) text += run.text;
        notes.push_back(text);
      }
  }
  // Notes were gathered in node order, so this checks their places as well as their numbers.
  EXPECT_EQ(notes,
            (std::vector<std::string>{"1 Why note.", "2 Paid once.", "3 Paid twice.", "4 Built note."}));
}

}  // namespace
}  // namespace sorvel::importers
