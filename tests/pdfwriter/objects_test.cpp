#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

// Reals are written as the standard library's fixed-point form of their value rounded to five
// decimals gives them, trailing zeros and a bare point dropped, without "-0".
std::string fixed_point_reference(double value) {
  double rounded = std::round(value * 100000.0) / 100000.0;
  if (rounded == 0) return "0";
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 5);
  char* end = r.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  return std::string(buffer, end);
}

TEST(PdfObjects, RealsWriteTheDigitsOfTheirFixedPointForm) {
  std::mt19937_64 random(7);
  std::vector<double> values = {0.5, 1e-5, -1e-5, 4.9999e-6, 5e-6, -5e-6, 0.000015, 99999.999995, 123456.789015,
                                -1.999999, 1e9 + 0.00001, 9.99999e9, 1e10 - 0.5, 2e10 + 0.25, 1e14 + 1, -3.5e15};
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-7, 11)(random));
    values.push_back((random() & 1 ? -1 : 1) * magnitude);
    // On and beside the boundaries of rounding.
    const double step = std::round(magnitude * 1000) / 100000.0;
    values.push_back(step + 0.000005);
    values.push_back(step - 0.000005);
  }
  for (double value : values) {
    std::string out;
    append_pdf_number(out, value);
    ASSERT_EQ(out, fixed_point_reference(value)) << std::hexfloat << value;
  }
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
