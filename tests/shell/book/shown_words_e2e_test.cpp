// What an author sees on the screens they use, in the real window at 1280×800 by real keys from an
// empty home, read from the page as it is drawn: each store's check box sits before its name and
// apart from the name before it; the print risks of an imported manuscript full of poor pictures
// come most serious first, a few lines of each kind with the rest behind a count; and no screen
// hedges a count with "(s)".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

class ShownWords : public WritingRoom {};

// Every check box of the Export panel's store and product lists, as "NAME@BOX@TEXT|...": the box
// of the control and the box of the first line of its label's words, in the window's pixels.
const char* kCheckBoxes = R"js(
(() => {
  const box = (r) => [r.left, r.top, r.right, r.bottom].map(Math.round).join(',');
  return [...document.querySelectorAll('fieldset input[type=checkbox]')].filter((c) => c.id.startsWith('export-'))
    .map((c) => {
      const label = c.closest('label');
      const walker = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
      let node = walker.nextNode();
      while (node && !node.textContent.trim()) node = walker.nextNode();
      if (!node) return c.id + '@' + box(c.getBoundingClientRect()) + '@';
      const range = document.createRange();
      range.setStart(node, node.textContent.search(/\S/));
      range.setEnd(label, label.childNodes.length);
      const first = [...range.getClientRects()].find((r) => r.width > 0);
      return label.textContent.trim() + '@' + box(c.getBoundingClientRect()) + '@' + (first ? box(first) : '');
    }).join('|');
})()
)js";

// What the window shows as text: what a reader of the screen sees, not hidden controls or folded
// lists.
const char* kShownText = "document.body.innerText";

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct Pair {
  std::string name;
  Rect box, text;
};

std::vector<Pair> pairs(const std::string& said) {
  std::vector<Pair> out;
  std::istringstream items(said);
  for (std::string item; std::getline(items, item, '|');) {
    Pair p;
    const std::size_t first = item.find('@'), second = item.find('@', first + 1);
    p.name = item.substr(0, first);
    std::sscanf(item.c_str() + first + 1, "%d,%d,%d,%d", &p.box.left, &p.box.top, &p.box.right,
                &p.box.bottom);
    std::sscanf(item.c_str() + second + 1, "%d,%d,%d,%d", &p.text.left, &p.text.top, &p.text.right,
                &p.text.bottom);
    out.push_back(p);
  }
  return out;
}

// The lines of a text the page gave in a JSON string, where its line breaks are written as \n.
std::vector<std::string> lines_of(std::string text) {
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
    text.replace(at, 2, "\n");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
  return lines;
}

// The manuscript as pandoc's DOCX: a first chapter with one large dark picture, fine enough to
// print, then three chapters, each with ten small pictures of a flat dark colour, no two alike.
fs::path pictured_docx(const fs::path& dir) {
  const fs::path markdown = dir / "harbour.md", docx = dir / "The Harbour Light.docx";
  std::ofstream md(markdown);
  md << "---\ntitle: The Harbour Light\nauthor: Mara Quill\n---\n\n";
  int status = 0;
  const auto picture = [&](const std::string& name, const std::string& size, const std::string& colour) {
    const std::string made =
        run("convert -size " + size + " xc:" + quoted(colour) + " " + quoted((dir / name).string()), &status);
    EXPECT_EQ(status, 0) << made;
  };
  picture("harbour-chart.png", "3000x2000", "#101828");
  md << "# The chart\n\nThe keeper unrolled the chart.\n\n![The harbour chart](harbour-chart.png)\n\n";
  for (int chapter = 0; chapter < 3; ++chapter) {
    md << "# Chapter " << chapter + 1 << "\n\nThe light turned over the water all night.\n\n";
    for (int i = 0; i < 10; ++i) {
      const int n = chapter * 10 + i;
      char name[32], colour[16];
      std::snprintf(name, sizeof name, "harbour-%02d.png", n);
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", 20 + n * 3, 40, 120 - n * 2);
      picture(name, "600x400", colour);
      md << "![The harbour at hour " << n << "](" << name << ")\n\nThe boats went out before the storm.\n\n";
    }
  }
  md.close();
  const std::string made = run("cd " + quoted(dir.string()) + " && pandoc -f markdown -t docx -o " +
                                   quoted(docx.string()) + " " + quoted(markdown.string()),
                               &status);
  EXPECT_EQ(status, 0) << made;
  return docx;
}

}  // namespace

// A new book's Export panel: in the list of stores and in the release pack's products, each box is
// on the line of its name, just before it, and nearer its own name than the name before it.
TEST_F(ShownWords, EachStoreBoxSitsBeforeItsName) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Longbourn"));
  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export"));
  fits("the Export panel");
  shot("export-store-boxes.png");
  const std::string said = ask_page(kCheckBoxes);
  const std::vector<Pair> shown = pairs(said);
  ASSERT_GE(shown.size(), 11u) << said;  // four stores, seven products
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Pair& p = shown[i];
    ASSERT_GT(p.text.right, p.text.left) << p.name << " has no words beside it: " << said;
    const int middle = (p.box.top + p.box.bottom) / 2;
    EXPECT_TRUE(middle > p.text.top && middle < p.text.bottom)
        << p.name << " is not on its box's line: " << said;
    EXPECT_LE(p.box.right, p.text.left) << p.name << " comes before its box: " << said;
    EXPECT_LT(p.text.left - p.box.right, 16) << p.name << " is far from its box: " << said;
    if (i == 0) continue;
    const Pair& before = shown[i - 1];
    const bool same_line = before.text.bottom > middle && before.text.top < middle;
    if (same_line) {
      EXPECT_GT(p.box.left - before.text.right, 2 * (p.text.left - p.box.right))
          << p.name << "'s box reads as " << before.name << "'s: " << said;
    }
  }
  stop();
}

// An imported manuscript with thirty small pictures after a large one, checked at 600 dpi and at
// a tenth of an ink: the pictures, which print blurred, come before the heavy ink although the
// first heavy page is earlier; each kind shows three lines, says how many more are folded away and
// counts its pages once each; the list stays a screen long instead of a line for each picture and
// page.
TEST_F(ShownWords, ManyPrintRisksOfAKindAreCappedMostSeriousFirst) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, pictured_docx(dir_)));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Harbour Light — Sorvel$", 120s));

  keys("ctrl+alt+6");
  ASSERT_TRUE(wait_page("panel", "Print"));
  ASSERT_TRUE(wait_page("printChecked", "1", 180s)) << slurp(dir_ / "window.log");
  // An art printer's figures: 600 dpi (the pictures print at 300), and a tenth of a full ink.
  ASSERT_TRUE(focus_on("risk-dpi"));
  type("600");
  ASSERT_TRUE(focus_on("risk-ink"));
  type("0.1");
  keys("Return");
  ASSERT_TRUE(wait_page("printChecked", "2", 240s)) << slurp(dir_ / "window.log");
  shot("print-risks-capped.png");

  const std::string risks = page_value("printRisks");
  const std::size_t pictures = risks.find("Picture has too few pixels"), ink = risks.find("Too much ink");
  ASSERT_NE(pictures, std::string::npos) << risks;
  ASSERT_NE(ink, std::string::npos) << risks;
  EXPECT_LT(pictures, ink) << "the heavy ink comes before the blurred pictures: " << risks;
  EXPECT_EQ(risks.find("Picture has too few pixels", pictures + 1), std::string::npos)
      << "the pictures are not one kind together: " << risks;
  EXPECT_NE(risks.find("27 more like this"), std::string::npos) << "thirty pictures, three shown: " << risks;
  // Ink in a printer's figures: a percentage of the page, and the most allowed.
  EXPECT_NE(risks.find("% ink coverage, at most 10% allowed."), std::string::npos) << risks;
  EXPECT_EQ(risks.find("fraction"), std::string::npos) << risks;

  // Each kind: its heading, three lines, and the count of the rest.
  const std::vector<std::string> lines = lines_of(risks);
  EXPECT_LE(lines.size(), 16u) << risks;
  int kinds = 0, shown = 0, most = 0;
  for (const auto& line : lines) {
    if (line.starts_with("Picture has too few pixels") || line.starts_with("Too much ink")) {
      ++kinds;
      shown = 0;
    } else if (line.starts_with("Page")) {
      most = std::max(most, ++shown);
    }
  }
  EXPECT_EQ(most, 3) << "lines shown of a kind: " << risks;
  EXPECT_EQ(kinds, 2) << risks;

  // Pages as each kind counts them and its first line's page: every page with a small picture is
  // also heavy with ink, and the large picture's page, heavy only, comes first.
  const auto figure_after = [&](const std::string& words) {
    const std::size_t at = risks.find(words);
    return at == std::string::npos ? -1 : std::atoi(risks.c_str() + at + words.size());
  };
  const int picture_pages = figure_after("printed size: "), ink_pages = figure_after("on the page: ");
  EXPECT_GT(picture_pages, 0) << risks;
  EXPECT_LT(picture_pages, ink_pages) << "a page is counted once for each picture on it: " << risks;
  EXPECT_LT(figure_after("on the page: " + std::to_string(ink_pages) + " pages\\n\\nPage "),
            figure_after("printed size: " + std::to_string(picture_pages) + " pages\\n\\nPage "))
      << risks;
  stop();
}

// From an empty home through an imported manuscript's review, the room, a word replaced across the
// book, the Export and Print panels and the book's new World: no screen says "(s)".
TEST_F(ShownWords, NoScreenHedgesACountWithS) {
  std::vector<std::pair<std::string, std::string>> screens;
  const auto read = [&](const std::string& where) { screens.emplace_back(where, ask_page(kShownText)); };

  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  const fs::path markdown = dir_ / "longbourn.md", docx = dir_ / "Longbourn.docx";
  std::ofstream(markdown) << "---\ntitle: Longbourn\nauthor: Mara Quill\n---\n\n"
                             "# The lamp\n\nThe lamp was lit at dusk.\n\n"
                             "# The night\n\nThe lamp burned all night.\n\n"
                             "# The morning\n\nAt dawn the lamp went out.\n";
  int status = 0;
  const std::string made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  ASSERT_EQ(status, 0) << made;

  start_on_shelf();
  read("the shelf");
  ASSERT_TRUE(focus_on("new-parent"));
  type(books.string());
  ASSERT_TRUE(focus_on("import-manuscript"));
  keys("Return");
  choose_in_dialog("Choose a manuscript", docx);
  ASSERT_TRUE(wait_page("importReviewed", "1", 180s)) << slurp(dir_ / "window.log");
  read("the import review");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^Longbourn — Sorvel$", 120s));
  read("the room");

  // A word replaced in every chapter: the room says in how many sections.
  keys("ctrl+shift+f");
  type("lamp");
  ASSERT_TRUE(wait_page("findCount", "3 matches"));
  keys("Tab Tab Tab Tab");
  type("light");
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("findCount", "Replaced 3"));
  read("the room after a replace");
  shot("room-replaced.png");
  keys("Escape");

  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export"));
  read("the Export panel");
  keys("Escape");
  ASSERT_EQ(wait_page_change("panel", "Export"), "");
  keys("ctrl+alt+6");
  ASSERT_TRUE(wait_page("panel", "Print"));
  ASSERT_TRUE(wait_page("printChecked", "1", 180s)) << slurp(dir_ / "window.log");
  read("the Print panel");
  keys("Escape");
  ASSERT_EQ(wait_page_change("panel", "Print"), "");

  ASSERT_TRUE(create_the_world(""));
  read("the World");
  shot("world-words.png");
  for (const auto& [where, text] : screens) {
    EXPECT_GT(text.size(), 40u) << where << " shows almost nothing: " << text;
    EXPECT_EQ(text.find("(s)"), std::string::npos) << where << " says: " << text;
  }
  stop();
}
