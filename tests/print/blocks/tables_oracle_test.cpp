// Tables in print, judged by pdftotext's word boxes and pdftoppm's pixels: column widths fitted to
// the column, the header repeated over page breaks, the rules of each table style and the caption.
#include <gtest/gtest.h>

#include <set>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::WordBox;

constexpr double kEm = 11;  // the fixture's body size, in points: the gap between columns

model::ContentNode table_node(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows,
                              std::optional<std::string> caption = std::nullopt) {
  model::TableBlock table;
  table.id = "t";
  table.headers = std::move(headers);
  table.rows = std::move(rows);
  table.caption = std::move(caption);
  return model::ContentNode{std::move(table)};
}

std::function<void(model::Book&)> table_style(std::string word) {
  return [word](model::Book& book) {
    for (auto& profile : book.style_profiles) {
      profile.block_styles.emplace();
      profile.block_styles->table = word;
    }
  };
}

struct Page {
  std::vector<std::pair<std::string, WordBox>> boxes;
  WordBox first(const std::string& wanted) const {
    for (const auto& [text, box] : boxes)
      if (text == wanted) return box;
    ADD_FAILURE() << wanted << " missing";
    return {};
  }
  double right_edge() const {
    double right = 0;
    for (const auto& [text, box] : boxes) right = std::max(right, box.x_max);
    return right;
  }
};

Page page_of(const test_support::PrintedBlocks& printed, const std::string& words) {
  const int page = printed.page_with(words);
  EXPECT_GT(page, 0) << words;
  return page > 0 ? Page{test_support::every_word_box(printed.pdf.string(), page)} : Page{};
}

double width(const WordBox& box) { return box.x_max - box.x_min; }

TEST(PrintTables, NaturalWidthsThatFitAreKeptAndTheTableStandsFlushLeft) {
  const test_support::PrintedBlocks printed(
      "table-natural",
      {table_node({"Day", "Tide"}, {{"Monday", "6:11"}, {"Wednesday", "7:12"}}, "Tides of the week")});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const Page page = page_of(printed, "Wednesday");
  const WordBox day = page.first("Day"), tide = page.first("Tide"), wednesday = page.first("Wednesday");
  EXPECT_NEAR(day.x_min, wednesday.x_min, 0.5);
  // The second column starts one em after the first column's widest cell, not at a share of the measure.
  EXPECT_NEAR(tide.x_min - wednesday.x_min, width(wednesday) + kEm, 1.0);
  EXPECT_NEAR(page.first("7:12").x_min, tide.x_min, 0.5);
  // The caption follows flush left, two spaces in, below the rows.
  const WordBox caption = page.first("Tides");
  EXPECT_GT(caption.y_min, wednesday.y_max);
  EXPECT_GT(caption.x_min, day.x_min + 2);
  EXPECT_LT(caption.x_min, day.x_min + 8);
}

TEST(PrintTables, ALongColumnTakesTheRoomTheShortOnesLeave) {
  std::string remark;
  for (int i = 0; i < 40; ++i) remark += "swell" + std::to_string(i) + " ";
  const test_support::PrintedBlocks printed(
      "table-wide",
      {table_node({"No", "Remark", "Depth"}, {{"1", remark + "calm", "12"}, {"2", "Fog", "140"}})});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const Page page = page_of(printed, "swell0");
  const WordBox remark_head = page.first("Remark"), depth = page.first("Depth");
  // The short columns keep their natural widths: the first column is as wide as "No" in bold, the
  // last ends at the right edge of the measure.
  EXPECT_NEAR(remark_head.x_min - page.first("No").x_min, width(page.first("No")) + kEm, 1.0);
  EXPECT_NEAR(depth.x_min + width(depth), page.right_edge(), 1.5);
  // The remark wraps inside its column.
  std::set<int> rows;
  for (const auto& [text, box] : page.boxes) {
    if (text.rfind("swell", 0) != 0) continue;
    rows.insert(static_cast<int>(box.y_min));
    EXPECT_GE(box.x_min, remark_head.x_min - 0.5) << text;
    EXPECT_LE(box.x_max, depth.x_min - kEm + 1) << text;
  }
  EXPECT_GE(rows.size(), 3u);
}

TEST(PrintTables, ARowTallerThanAPageSplitsAndTheHeaderRepeats) {
  std::string log;
  for (int i = 0; i < 900; ++i) log += "entry" + std::to_string(i) + " ";
  const test_support::PrintedBlocks printed("table-split",
                                            {table_node({"Harbour", "Logbook"}, {{"Quay", log + "fin"}})});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int first = printed.page_with("entry0"), last = printed.page_with("fin");
  ASSERT_GT(first, 0);
  ASSERT_GT(last, first) << "the long row runs onto further pages";
  for (int p = first; p <= last; ++p) {
    const auto boxes = test_support::word_boxes(printed.pdf.string(), p);
    ASSERT_TRUE(boxes.count("Harbour")) << "page " << p << " repeats the header";
    ASSERT_TRUE(boxes.count("Logbook"));
    // The header heads the page: every log line stands below it.
    for (const auto& [text, box] : boxes) {
      if (text.rfind("entry", 0) != 0) continue;
      EXPECT_GT(box.y_min, boxes.at("Harbour").y_max) << text;
    }
  }
}

// A header taller than a page runs over the page break; each of its lines starts at the left
// margin of the page it lands on, which differs between a recto and a verso here.
TEST(PrintTables, AHeaderRunningOverAPageKeepsToEachPagesLeftMargin) {
  std::string heading;
  for (int i = 0; i < 700; ++i) heading += "mast" + std::to_string(i) + " ";
  const test_support::PrintedBlocks printed(
      "table-tall-header", {table_node({heading + "end"}, {{"Quay"}})}, [](model::Book& book) {
        std::vector<model::PageSettings*> pages{&book.export_settings.print.page_settings};
        for (auto& profile : book.style_profiles) pages.push_back(&profile.page_settings);
        for (auto* page : pages) {
          page->margin_inside_in = 1.2f;
          page->margin_outside_in = 0.5f;
        }
      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int first = printed.page_with("mast0"), last = printed.page_with("end");
  ASSERT_GT(first, 0);
  ASSERT_GT(last, first) << "the header runs onto a further page";
  const auto left_of = [&](int page) {
    double left = 1e9;
    for (const auto& [text, box] : test_support::every_word_box(printed.pdf.string(), page))
      if (text.rfind("mast", 0) == 0) left = std::min(left, box.x_min);
    return left;
  };
  // The inside margin is on the left of a recto (odd page), the narrower outside one on a verso's.
  const int recto = first % 2 == 1 ? first : first + 1, verso = first % 2 == 1 ? first + 1 : first;
  EXPECT_NEAR(left_of(recto), 1.2 * 72, 1.5);
  EXPECT_LT(left_of(verso), 1.2 * 72 - 20);
}

// Ten columns whose bold headers are wider together than the measure: the figures stand whole
// and apart, header words too long for their column break with a hyphen at a syllable, and no two words of a
// line run into each other.
TEST(PrintTables, TenColumnsPrintEveryCellApartWithinTheMeasure) {
  const std::vector<std::string> headers{"Year",   "Dutch",  "English", "Danish",  "Swedish",
                                         "German", "French", "Spanish", "Italian", "Portuguese"};
  const std::vector<std::vector<std::string>> rows{
      {"1600", "983", "1,204", "310", "275", "1,890", "2,410", "1,122", "906", "388"},
      {"1650", "1,377", "2,950", "402", "351", "2,214", "3,008", "1,310", "1,047", "415"}};
  const test_support::PrintedBlocks printed("table-ten-columns",
                                            {table_node(headers, rows, "Ships by flag")});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int number = printed.page_with("1,377");
  ASSERT_GT(number, 0);
  const Page page{test_support::every_word_box(printed.pdf.string(), number)};
  for (const auto& row : rows) {
    std::vector<WordBox> cells;
    for (const auto& cell : row) cells.push_back(page.first(cell));
    for (std::size_t c = 1; c < cells.size(); ++c) {
      EXPECT_NEAR(cells[c].y_min, cells[0].y_min, 1.0) << row[c] << " stands on its row";
      EXPECT_GT(cells[c].x_min - cells[c - 1].x_max, 2.0) << row[c - 1] << " | " << row[c];
    }
  }
  for (const auto& [a, one] : page.boxes)
    for (const auto& [b, other] : page.boxes)
      if (&one != &other && std::abs(one.y_min - other.y_min) < 1.0 && one.x_min < other.x_min) {
        EXPECT_GT(other.x_min - one.x_max, 1.0) << a << " | " << b;
      }
  EXPECT_NEAR(page.first("Year").x_min, page.first("1600").x_min, 0.5);
  EXPECT_NEAR(page.first("Dutch").x_min, page.first("983").x_min, 0.5);
  const auto text = test_support::run("pdftotext -layout -f " + std::to_string(number) + " -l " +
                                      std::to_string(number) + " '" + printed.pdf.string() + "' -");
  // Broken where the book's hyphenation breaks them, never between letters of one syllable.
  for (const char* broken : {"Eng-", "Por-"})
    EXPECT_NE(text.find(broken), std::string::npos) << broken << text;
  for (const char* broken : {"Engli-", "Port-"})
    EXPECT_EQ(text.find(broken), std::string::npos) << broken << text;
  EXPECT_EQ(text.find("1600983"), std::string::npos) << text;
  EXPECT_EQ(text.find("YearDutch"), std::string::npos) << text;
  if (const char* keep = std::getenv("NONFIC_KEEP"))
    test_support::run("cp '" + printed.pdf.string() + "' " + keep);
}

// Sixty small tables of one to five rows one after another end at every height of a page: each caption prints
// on the page of its table's last row, never alone at the head of the next.
TEST(PrintTables, ACaptionStaysOnThePageOfItsTablesLastRow) {
  std::vector<model::ContentNode> blocks;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i) + "x";
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(i % 5), {"Row" + n, "12"});
    rows.push_back({"Last" + n, "31"});
    blocks.push_back(table_node({"Port", "Ships"}, rows, "Caption" + n));
  }
  const test_support::PrintedBlocks printed("table-captions", blocks);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  std::vector<std::string> pages;
  for (std::size_t p = 1; p <= printed.exported->pages.size(); ++p)
    pages.push_back(test_support::run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                      " '" + printed.pdf.string() + "' -"));
  const auto page_of = [&](const std::string& words) {
    for (std::size_t p = 0; p < pages.size(); ++p)
      if (pages[p].find(words) != std::string::npos) return static_cast<int>(p + 1);
    return 0;
  };
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i) + "x";
    EXPECT_GT(page_of("Last" + n), 0) << n;
    EXPECT_EQ(page_of("Caption" + n), page_of("Last" + n)) << n;
  }
}

// Whether the rendered page has ink (darker than light grey) in the box, given in points.
bool inked(const test_support::RenderedPage& page, double x0, double y0, double x1, double y1) {
  const double scale = 144.0 / 72.0;
  for (auto y = static_cast<std::size_t>(y0 * scale); y <= static_cast<std::size_t>(y1 * scale); ++y)
    for (auto x = static_cast<std::size_t>(x0 * scale); x <= static_cast<std::size_t>(x1 * scale); ++x)
      if (x < page.width && y < page.height && page.at(x, y)[0] < 200) return true;
  return false;
}

TEST(PrintTables, EachStyleDrawsItsOwnRules) {
  struct Case {
    const char* style;
    bool header_rule, column_rule, frame;
  };
  for (const Case& c : {Case{"classic", true, false, false}, Case{"grid", true, true, false},
                        Case{"plain", false, false, false}, Case{" boxed ", true, false, true},
                        Case{"fancy", true, false, false}}) {
    SCOPED_TRACE(c.style);
    const test_support::PrintedBlocks printed(
        std::string("table-rules-") + (c.style[0] == ' ' ? "boxed" : c.style),
        {table_node({"Day", "Tide"}, {{"Monday", "6:11"}, {"Wednesday", "7:12"}})}, table_style(c.style));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int number = printed.page_with("Wednesday");
    ASSERT_GT(number, 0);
    const Page page{test_support::every_word_box(printed.pdf.string(), number)};
    const auto pixels = test_support::rendered_page(printed.pdf.string(), number, 144);
    const WordBox day = page.first("Day"), monday = page.first("Monday"), wednesday = page.first("Wednesday");
    const WordBox tide = page.first("Tide"), late = page.first("7:12");
    EXPECT_EQ(inked(pixels, day.x_min + 1, day.y_max + 0.5, wednesday.x_max, monday.y_min - 0.5),
              c.header_rule)
        << "rule under the header";
    const double gap_middle = tide.x_min - kEm / 2;
    EXPECT_EQ(inked(pixels, gap_middle - 1.5, monday.y_min, gap_middle + 1.5, monday.y_max), c.column_rule)
        << "rule between the columns";
    const double right = tide.x_min + std::max(width(tide), width(late));
    EXPECT_EQ(inked(pixels, right - 0.3, monday.y_min, right + 2.5, monday.y_max), c.frame) << "frame edge";
  }
}

TEST(PrintTables, AHeaderlessTableHasNoHeaderRowButABoxedOneKeepsItsTopRule) {
  for (const char* style : {"boxed", "classic"}) {
    SCOPED_TRACE(style);
    const test_support::PrintedBlocks printed(std::string("table-headerless-") + style,
                                              {table_node({}, {{"Monday", "6:11", "spare"}, {"Wednesday"}})},
                                              table_style(style));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int number = printed.page_with("Wednesday");
    ASSERT_GT(number, 0);
    const Page page{test_support::every_word_box(printed.pdf.string(), number)};
    const auto pixels = test_support::rendered_page(printed.pdf.string(), number, 144);
    const WordBox monday = page.first("Monday"), wednesday = page.first("Wednesday");
    // The short second row leaves its later cells empty; the first row is the table's top line.
    EXPECT_NEAR(page.first("6:11").x_min - monday.x_min, width(wednesday) + kEm, 1.0);
    EXPECT_EQ(inked(pixels, monday.x_min + 1, monday.y_min - 4, monday.x_max, monday.y_min - 0.5),
              std::string(style) == "boxed")
        << "top rule";
  }
}

}  // namespace
}  // namespace sorvel::print
