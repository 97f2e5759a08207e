// The manuscript folder's Markdown copy read back as the book wrote it: every block of a chapter
// written with `story_block_markdown_exact`, read by the manuscript reader keeping its marks, and
// compared whole (text and marks of every run).
#include <gtest/gtest.h>

#include <random>

#include "json/text.hpp"
#include "model/story/render.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
using persistence::testing::make_temp_folder;
using persistence::testing::write_text;

// "b" bold, "i" italic, "s" struck, "c" code.
model::TextRun run(const std::string& text, std::string_view marks = "") {
  model::TextRun r;
  r.text = text;
  if (marks.find('b') != std::string_view::npos) r.bold = true;
  if (marks.find('i') != std::string_view::npos) r.italic = true;
  if (marks.find('s') != std::string_view::npos) r.strikethrough = true;
  if (marks.find('c') != std::string_view::npos) r.code = true;
  return r;
}
using Runs = std::vector<model::TextRun>;

model::ContentNode paragraph(Runs runs) {
  model::Paragraph p;
  p.runs = std::move(runs);
  return p;
}
model::ContentNode list(const char* type, std::vector<Runs> items) {
  model::ListBlock l;
  l.list_type = type;
  for (auto& item : items) l.items.push_back(model::ListItem{std::move(item), 0});
  return l;
}
model::ContentNode nested_list() {
  model::ListBlock l;
  l.list_type = "numbered";
  for (std::uint32_t depth : {0u, 1u, 2u, 1u, 0u}) l.items.push_back(model::ListItem{{run("item")}, depth});
  return l;
}
model::ContentNode quote(Runs runs, std::optional<std::string> attribution = std::nullopt) {
  model::BlockQuote q;
  q.runs = std::move(runs);
  q.attribution = std::move(attribution);
  return q;
}
model::ContentNode heading(std::uint8_t level, const std::string& text) {
  model::Heading h;
  h.level = level;
  h.text = text;
  return h;
}
model::ContentNode verse(std::vector<std::string> lines, std::optional<std::string> attribution) {
  model::VerseBlock v;
  v.lines = std::move(lines);
  v.attribution = std::move(attribution);
  return v;
}
model::ContentNode code(const std::string& text, std::optional<std::string> language) {
  model::CodeBlockNode c;
  c.code = text;
  c.language = std::move(language);
  return c;
}
model::ContentNode page_break() {
  model::SceneBreak b;
  b.style_variant = "page";
  return b;
}

// The blocks of an untitled chapter as the folder writes them, read back as the review reads a
// copy (one chapter, whatever its headings); ids cleared for the comparison.
std::vector<model::ContentNode> round_trip(const std::vector<model::ContentNode>& nodes, std::string* text) {
  text->clear();
  for (const auto& node : nodes) *text += model::story_block_markdown_exact(node, "en");
  const fs::path folder = make_temp_folder();
  write_text(folder / "Chapter.md", *text);
  auto read = import_markdown(folder / "Chapter.md", folder / "Chapter.md", folder / "staging",
                              ChapterSplit::Never, {}, InlineMarks::kept);
  fs::remove_all(folder);
  EXPECT_TRUE(read) << read.error();
  if (!read || read->book.sections.size() != 1) return {};
  auto back = std::get<model::Chapter>(read->book.sections[0]).nodes;
  for (auto& node : back) std::visit([](auto& block) { block.id.clear(); }, node);
  return back;
}

void expect_read_back_as_written(const std::vector<model::ContentNode>& nodes) {
  std::string text;
  const auto back = round_trip(nodes, &text);
  ASSERT_EQ(back.size(), nodes.size()) << text;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    EXPECT_EQ(json::write_compact(back[i]), json::write_compact(nodes[i]))
        << "block " << i << " written as:\n"
        << model::story_block_markdown_exact(nodes[i], "en");
}

TEST(FolderCopyMarkdown, ABlockWrittenAndReadBackLosesNoMarkOrCharacter) {
  expect_read_back_as_written({
      // Marks that touch, share a span, or meet at a blank.
      paragraph({run("a", "s"), run("b", "si")}),
      paragraph({run("x", "c"), run("y", "ci"), run("z", "cs"), run(" then")}),
      paragraph({run("a ", "i"), run(" b", "b")}),
      paragraph({run("bold", "b"), run("both", "bi"), run("italic", "i"), run("bold", "b")}),
      paragraph({run("Rain "), run(" ", "b"), run(" fell", "i")}),
      paragraph({run("code", "c"), run("struck", "s"), run("all", "bisc")}),
      // The author's own mark characters, references and blanks at the ends.
      paragraph({run("5 * 3, snake_case, ~~no~~, `x`, a\\*b, &#32; and &amp; **")}),
      paragraph({run(" Lead and trail\t")}),
      paragraph({run("\u00A0nbsp ", "i"), run("line\nbreak")}),
      // Block markers at the start of a paragraph's line.
      paragraph({run("# Not a heading")}),
      paragraph({run("- not a list")}),
      paragraph({run("* not a list")}),
      paragraph({run("+ not a list")}),
      paragraph({run("1. not a list")}),
      paragraph({run("3a. not a list")}),
      paragraph({run("1\\. not a list")}),
      paragraph({run("12) not a list")}),
      paragraph({run("| not verse")}),
      paragraph({run("\\")}),
      paragraph({}),
      paragraph({run("> not a quote")}),
      paragraph({run("---")}),
      paragraph({run("***")}),
      paragraph({run("   ```not a fence")}),
      paragraph({run("![not](a-picture.png)")}),
      // Lists and quotes carry marks, mark characters and their blanks.
      list("bullet", {{run("5 * 3 "), run("loud", "b")}, {run("a*b*c ")}, {run(" ends blank ")}}),
      list("numbered", {{run("one ", "i"), run(" two", "s")}, {run("# three")}}),
      quote({run("Said "), run("so", "bi"), run(" * 2 ")}),
      quote({run("> nested? ")}),
      quote({run("Said so")}, "Ann Writer"),
      quote({run("Said so")}, "  Ann *W* "),
      quote({run("Said so")}, "Me\n# You"),
      // Headings of every level stay headings of the chapter; a page break stays one.
      heading(1, "Part *one*"),
      heading(4, "Deep"),
      heading(6, "Deepest"),
      heading(3, " x "),
      heading(2, "One\n# Two"),
      page_break(),
      // Verse and code stay their own kinds, every character of them.
      verse({"Roses are red", "  violets | blue ", "", "- *so* \\ &#32;"}, "  Anon\n"),
      verse({"One line"}, std::nullopt),
      code("x = 1\ny = 2\n", "py"),
      code("```\n  *not* a fence end\n", std::nullopt),
      // Lines a fence of either kind, or a longer one, would end at; carriage returns; blanks
      // around the language.
      code("~~~\n```", std::nullopt),
      code("~~~~\n  ````` ", std::nullopt),
      code("\u00A0```\nafter", std::nullopt),
      code("a\r\nb\r", std::nullopt),
      code("x", " py "),
      nested_list(),
  });
}

// A numbered list of more than 999 items reads back whole, its numbers of four digits markers and
// no item's text; a paragraph after it opening with such a number stays a paragraph.
TEST(FolderCopyMarkdown, ANumberedListPastItem999ReadsBackWholeAndAYearOpeningAParagraphStaysText) {
  std::vector<Runs> items;
  for (int i = 0; i < 1005; ++i) items.push_back({run("Item number " + std::to_string(i))});
  expect_read_back_as_written({list("numbered", items), paragraph({run("2024. A good year")}),
                               list("numbered", {{run("one")}}), paragraph({run("1000. not an item")})});
}

// An editor that saves with carriage returns ends every line with one: they are line ends, also in
// code.
TEST(FolderCopyMarkdown, ACopySavedWithCarriageReturnsThroughoutReadsAsWritten) {
  const std::vector<model::ContentNode> nodes = {paragraph({run("Rain")}), code("a\nb", "py")};
  std::string text;
  for (const auto& node : nodes) text += model::story_block_markdown_exact(node, "en");
  std::string saved;
  for (char c : text) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const fs::path folder = make_temp_folder();
  write_text(folder / "Chapter.md", saved);
  auto read = import_markdown(folder / "Chapter.md", folder / "Chapter.md", folder / "staging",
                              ChapterSplit::Never, {}, InlineMarks::kept);
  fs::remove_all(folder);
  ASSERT_TRUE(read) << read.error();
  auto back = std::get<model::Chapter>(read->book.sections.at(0)).nodes;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(std::get<model::CodeBlockNode>(back[1]).code, "a\nb");
}

// Random runs of the characters and marks that have been trouble, in every block that carries
// runs or texts; the seed is fixed, so a failure repeats.
TEST(FolderCopyMarkdown, RandomMarksAndCharactersReadBackAsWritten) {
  const char* const pieces[] = {"a",   "word", " ",     "  ", "*",  "**", "_",      "~",
                                "~~",  "`",    "\\",    "#",  "-",  "+ ", "![",     "- ",
                                "1. ", ">",    "&#32;", "&",  "\n", "\t", "\u00A0", "é"};
  std::mt19937 random(20270102);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto runs = [&] {
    Runs out;
    const std::size_t count = 1 + pick(5);
    for (std::size_t r = 0; r < count; ++r) {
      std::string text;
      for (std::size_t k = 1 + pick(3); k > 0; --k) text += pieces[pick(std::size(pieces))];
      const std::size_t marks = pick(16);
      model::TextRun one = run(text, std::string(marks & 1 ? "b" : "") + (marks & 2 ? "i" : "") +
                                         (marks & 4 ? "s" : "") + (marks & 8 ? "c" : ""));
      // The reader gives neighbours of the same marks back as one run.
      if (!out.empty() && out.back().bold == one.bold && out.back().italic == one.italic &&
          out.back().strikethrough == one.strikethrough && out.back().code == one.code)
        out.back().text += one.text;
      else
        out.push_back(one);
    }
    return out;
  };
  auto text = [&] {
    std::string out;
    for (const auto& r : runs()) out += r.text;
    return out;
  };
  std::vector<model::ContentNode> nodes;
  for (int i = 0; i < 300; ++i) {
    nodes.push_back(paragraph(runs()));
    nodes.push_back(list(i % 2 ? "bullet" : "numbered", {runs(), runs()}));
    nodes.push_back(quote(runs(), text()));
    nodes.push_back(verse({text(), text()}, text()));
    nodes.push_back(heading(static_cast<std::uint8_t>(1 + pick(6)), text()));
  }
  expect_read_back_as_written(nodes);
}

}  // namespace
}  // namespace sorvel::importers
