// Without a body font the block loop gives the drop capital to the first paragraph of four words
// or more after the section start and after each scene break that prints.
#include <gtest/gtest.h>

#include "src/export/print/blocks/section_blocks.hpp"

namespace sorvel::print {
namespace {

model::ContentNode paragraph(std::vector<std::string> runs) {
  model::Paragraph p;
  for (auto& text : runs) {
    p.runs.emplace_back();
    p.runs.back().text = std::move(text);
  }
  return p;
}

model::ContentNode scene_break(std::optional<std::string> variant = {}) {
  model::SceneBreak b;
  b.style_variant = std::move(variant);
  return b;
}

TEST(DropCapWithoutBodyFont, WordsAreCountedRunByRun) {
  EXPECT_EQ(counted_words({}), 0u);
  EXPECT_EQ(counted_words(std::get<model::Paragraph>(paragraph({"  one two\tthree\u00A0four "})).runs), 4u);
  EXPECT_EQ(counted_words(std::get<model::Paragraph>(paragraph({"split", "word here"})).runs), 3u)
      << "a word whose letters span two runs counts twice";
}

TEST(DropCapWithoutBodyFont, TheFirstLongParagraphAfterEachVisibleSceneBreak) {
  const std::vector<model::ContentNode> nodes = {
      paragraph({"One two three four."}),           // 0: the section's first paragraph
      paragraph({"Five six seven eight."}),         // 1
      scene_break(),                                // 2
      paragraph({"Too short here."}),               // 3: three words: none, and the next gets none either
      paragraph({"Long enough to take one."}),      // 4
      scene_break("page"),                          // 5: a page break re-arms nothing
      paragraph({"Long enough to take one."}),      // 6
      scene_break(),                                // 7
      paragraph({"Long ", "enough ", "at last."}),  // 8
  };
  EXPECT_EQ(drop_cap_paragraphs_without_body_font(nodes), (std::vector<std::size_t>{0, 8}));
}

}  // namespace
}  // namespace sorvel::print
