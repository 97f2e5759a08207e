// A chapter heading on a page of its own, judged by pdftotext: with the style's own-page
// setting the body begins overleaf, except the leading blocks the chapter lists for its opening
// page; a list naming every block, or none of the first, keeps nothing there.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

model::Paragraph paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back().text = text;
  return p;
}

TEST(ChapterHeadingPage, TheBodyBeginsOverleafButForTheBlocksListedForTheOpeningPage) {
  struct Case {
    const char* name;
    bool own_page;
    std::vector<std::string> listed;
    bool listed_on_title_page;  // "Quilllisted" beside the heading
    bool body_on_title_page;    // "Quillbody" beside the heading
  };
  for (const auto& c : {Case{"off", false, {}, true, true}, Case{"none-listed", true, {}, false, false},
                        Case{"first-listed", true, {"listed"}, true, false},
                        Case{"all-listed", true, {"listed", "body"}, false, false},
                        Case{"second-listed", true, {"body"}, false, false}}) {
    test_support::PrintedBlocks printed(
        std::string("heading-page-") + c.name,
        {paragraph("listed", "Quilllisted words for the opening page."),
         paragraph("body", "Quillbody words of the chapter itself.")},
        [&](model::Book& book) {
          book.style_profiles.front().chapter_header_own_page = c.own_page;
          for (auto& section : book.sections) {
            if (auto* chapter = std::get_if<model::Chapter>(&section)) {
              chapter->title = "Quilltitle";
              chapter->nodes.resize(2);  // the two blocks above and nothing else
              if (!c.listed.empty()) chapter->chapter_page_node_ids = c.listed;
            }
          }
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int title = printed.page_with("Quilltitle");
    ASSERT_GT(title, 0) << c.name;
    EXPECT_EQ(printed.page_with("uilllisted") == title, c.listed_on_title_page) << c.name;
    EXPECT_EQ(printed.page_with("uillbody") == title, c.body_on_title_page) << c.name;
    EXPECT_GE(printed.page_with("uillbody"), printed.page_with("uilllisted")) << c.name;
  }
}

}  // namespace
}  // namespace sorvel::print
