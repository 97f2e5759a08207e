#include <gtest/gtest.h>

#include "src/export/manuscript/manuscripts.hpp"

namespace sorvel::exporting {
namespace {

TEST(Rtf, EscapesBracesBackslashesAndWritesUtf16UnitsSigned) {
  EXPECT_EQ(escape_rtf("{a\\b}\n"), "\\{a\\\\b\\}\n");
  EXPECT_EQ(escape_rtf("\xc3\xa9"), "\\u233?");
  EXPECT_EQ(escape_rtf("\xe2\x80\x94"), "\\u8212?");
  EXPECT_EQ(escape_rtf("\xef\xbf\xbd"), "\\u-3?");
  EXPECT_EQ(escape_rtf("\xf0\x9f\x98\x80"), "\\u-10179?\\u-8704?");
}

TEST(Manuscripts, EmptyBookAndAuthorLines) {
  model::Book book;
  book.metadata.title = "T{}";
  EXPECT_EQ(text_manuscript(book), "T{}\n\n");
  EXPECT_EQ(rtf_manuscript(book),
            "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}} \\pard\\qc\\b\\fs48 T\\{\\}\\b0\\fs24\\par\\par\n}");
  book.metadata.author_name = " ";
  EXPECT_EQ(text_manuscript(book), "T{}\nby  \n\n");
  model::Chapter chapter;
  chapter.title = "stra\xc3\x9f" "e";
  chapter.subtitle = "  ";
  book.sections.push_back(model::Section(chapter));
  model::Part part;
  book.sections.push_back(model::Section(part));
  EXPECT_EQ(text_manuscript(book), "T{}\nby  \n\nSTRASSE\n\n\n\n\n");
}

}  // namespace
}  // namespace sorvel::exporting

#include "src/export/common/base64.hpp"

namespace sorvel::exporting {
namespace {

TEST(Base64, RoundTripsAndRefusesAnythingButTheCanonicalForm) {
  for (std::string bytes : {std::string(""), std::string("h"), std::string("hi"), std::string("hi!"),
                            std::string("\xff\x00\xfe", 3)}) {
    auto back = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(back) << bytes;
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(base64_encode("hi"), "aGk=");
  for (const char* bad : {"aGk", "aGl=", "aG-=", "a===", "aGk=aGk="}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace sorvel::exporting
