// A code block's text cut into the lines it prints.
#include <gtest/gtest.h>

#include "src/export/print/blocks/plain/story_like_blocks.hpp"

namespace sorvel::print {
namespace {

TEST(CodeBlockLines, LineFeedsCutAndOnlyACarriageReturnBeforeOneGoesWithIt) {
  using L = std::vector<std::string>;
  const std::vector<std::pair<std::string, L>> cases = {
      {"a\r\nb\n", {"a", "b"}},  // a final line feed adds no empty line
      {"", {}},                  // an empty code has none
      {"\n\nx", {"", "", "x"}},  // empty lines inside stay
      {"a\r", {"a\r"}},          // a carriage return no line feed follows is text
      {"a\rb\n", {"a\rb"}},      // and so is one inside a line
      {"\r\n", {""}},
  };
  for (const auto& [code, lines] : cases) EXPECT_EQ(code_block_lines(code), lines) << "code: " << code;
}

}  // namespace
}  // namespace sorvel::print
