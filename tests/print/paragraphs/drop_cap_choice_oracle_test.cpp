// Which paragraph of a chapter opens with the drop capital in print, judged by the heights of
// pdftotext's word boxes: the first paragraph past ten UTF-16 units, and none when that one has
// no usable initial, as the e-book chooses.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

using test_support::paragraph;

// The height in points of the tallest box holding the letter on the page that holds the words.
double tallest(const test_support::PrintedBlocks& printed, const std::string& words, const std::string& prefix) {
  const int page = printed.page_with(words);
  EXPECT_GT(page, 0) << words;
  double height = 0;
  for (const auto& [text, box] : test_support::every_word_box(printed.pdf.string(), page))
    if (text.rfind(prefix, 0) == 0) height = std::max(height, box.y_max - box.y_min);
  return height;
}

const std::string kLater = "Quietly the ferry crossed the grey water towards the island harbour.";

TEST(DropCapChoice, TheFirstParagraphPastTenUnitsTakesTheInitial) {
  struct Case {
    const char* name;
    std::string opening;
    bool later_takes_it;
  };
  for (const Case& c : {
           Case{"ten", "Hush, now.", true},  // ten characters: passed over
           Case{"eleven", "Wait, there", false},
           // Six emoji count twelve units: chosen, but with no initial, so no later paragraph is tried.
           Case{"emoji", "\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A", false},
       }) {
    SCOPED_TRACE(c.name);
    const test_support::PrintedBlocks printed(std::string("drop-cap-") + c.name,
                                              {paragraph("opening", c.opening), paragraph("later", kLater)});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const double q = tallest(printed, "ferry", "Q");
    const double body = tallest(printed, "ferry", "ferry");
    ASSERT_GT(body, 0);
    if (c.later_takes_it) {
      EXPECT_GT(q, 2 * body) << "the later paragraph opens with the drop capital";
    } else {
      EXPECT_LT(q, 1.5 * body) << "the later paragraph keeps a plain first letter";
    }
    if (c.opening[0] == 'W') {
      EXPECT_GT(tallest(printed, "ferry", "W"), 2 * body) << "the opening takes it";
    }
  }
}

}  // namespace
}  // namespace sorvel::print
