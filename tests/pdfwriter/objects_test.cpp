#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdfwriter/objects/pdf_objects.hpp"

namespace sorvel::pdfwriter {
namespace {

std::string written(const PdfObject& object) {
  std::string out;
  append_pdf_object(out, object);
  return out;
}

TEST(PdfObjects, WriteInTheirFileForm) {
  struct Case {
    PdfObject object;
    std::string expected;
  };
  PdfDictionary dictionary;
  dictionary.set("ActualText", PdfString{"x", false});
  dictionary.set("N", PdfArray{{1, 2.5, pdf_name("Span")}});
  dictionary.set("ActualText", PdfString{"y", true});  // replaces, keeps its place
  const Case cases[] = {
      {PdfObject(), "null"},
      {true, "true"},
      {std::int64_t{-42}, "-42"},
      {1.0, "1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.33333"},
      {-0.000001, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {-612.5, "-612.5"},
      {pdf_name("Times-Roman"), "/Times-Roman"},
      {pdf_name("A B#(x)/"), "/A#20B#23#28x#29#2F"},
      {PdfString{"a(b)c\\", false}, "(a\\(b\\)c\\\\)"},
      {PdfString{std::string("\n\r\xFF", 3), false}, "(\\012\\015\\377)"},
      {PdfString{std::string("\x00\x1F\xAB", 3), true}, "<001FAB>"},
      {dictionary, "<</ActualText <79>/N [1 2.5 /Span]>>"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.object), c.expected);
}

TEST(PdfObjects, TextStringsAreUtf16WithAByteOrderMark) {
  EXPECT_EQ(written(pdf_text_string("Zoë")), "<FEFF005A006F00EB>");
  EXPECT_EQ(written(pdf_text_string("\xF0\x9F\x98\x80")), "<FEFFD83DDE00>");  // U+1F600, a surrogate pair
  EXPECT_EQ(written(pdf_text_string("a\xC3")), "<FEFF0061FFFD>");             // cut sequence
  EXPECT_EQ(written(pdf_text_string("\xED\xA0\x80")), "<FEFFFFFDFFFDFFFD>");  // encoded surrogate
  EXPECT_EQ(written(pdf_text_string("")), "<FEFF>");
}

}  // namespace
}  // namespace sorvel::pdfwriter
