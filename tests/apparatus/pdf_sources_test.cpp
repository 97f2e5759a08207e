// Facts and page design read from PDF bytes: information strings in their encodings, the DOI,
// compressed page dictionaries and content, and what cannot be measured.
#include "src/domain/apparatus/pdf_sources.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace sorvel::domain::apparatus {
namespace {

// Packs text as a zlib stream, which is what /FlateDecode expects. compressBound gives the largest
// size the result can need, and compress2 overwrites size with the bytes really used, so the
// resize must follow it. Without that cut, the /Length written by pdf() would also count the
// unused zero bytes.
std::string deflated(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
  out.resize(size);
  return out;
}

// A US Letter page of body text at 10/12 from x = 72 with a 20-point paragraph indent, one
// heading line in 18 point.
std::string page_content() {
  // Each BT starts again from the page origin, so 92 650 is an absolute place. The -20 0 Td moves
  // the line start back to 72, and each T* drops by the 12 point TL: the twenty lines run from y =
  // 638 down to 410, and the indented one stands at 92, 398.
  std::string c = "BT /F1 18 Tf 72 700 Td (Heading) Tj ET\nBT /F1 10 Tf 12 TL 92 650 Td (First) Tj\n";
  c += "-20 0 Td";
  for (int i = 0; i < 20; ++i) c += " T* [(line) -250 (more)] TJ";
  c += " 20 -12 Td (Indented) Tj ET";
  return c;
}

// Builds three objects and a trailer but no cross-reference table, so the code under test has to
// manage without one.
std::string pdf(const std::string& content, bool compressed, const std::string& info) {
  const std::string body = compressed ? deflated(content) : content;
  return "%PDF-1.7\n1 0 obj << /Type /Page /MediaBox [0 0 612 792] /Contents 2 0 R >> endobj\n"
         "2 0 obj << /Length " + std::to_string(body.size()) + (compressed ? " /Filter /FlateDecode" : "") +
         " >>\nstream\n" + body + "\nendstream endobj\n3 0 obj << " + info + " >> endobj\ntrailer << /Info 3 0 R >>\n%%EOF";
}

TEST(PdfMetadata, InformationStringsInTheirEncodings) {
  // \051 is an octal escape for a closing bracket, FEFF marks UTF-16 in big-endian order, and the
  // lone byte E9 is é in a one-byte encoding. The date comes back as written, prefix included.
  const std::string info =
      "/Title (Tides \\(and\\) Harbours\\051) /Author <FEFF00C9006D0069006C0065> /Subject (Caf\xe9) "
      "/CreationDate (D:20240101120000Z)";
  auto meta = read_pdf_metadata(pdf("", false, info));
  EXPECT_EQ(meta.title, "Tides (and) Harbours)");
  EXPECT_EQ(meta.author, "\u00c9mile");
  EXPECT_EQ(meta.subject, "Caf\u00e9");
  EXPECT_EQ(meta.creation_date, "D:20240101120000Z");
  EXPECT_FALSE(meta.doi.has_value());
}

TEST(PdfMetadata, DoiFromAKeyOrFromTheText) {
  EXPECT_EQ(read_pdf_metadata(pdf("", false, "/doi (10.1000/xyz123)")).doi, "10.1000/xyz123");
  // The full stop and semicolon after the DOI belong to the sentence and are cut off.
  EXPECT_EQ(read_pdf_metadata("see doi:10.1234/abc.def.; and more").doi, "10.1234/abc.def");
  EXPECT_FALSE(read_pdf_metadata("version 10.5 / not a doi").doi.has_value());
  EXPECT_EQ(read_pdf_metadata("plain text").title, std::nullopt);
}

TEST(PdfMeasure, PageBoxAndTextPlacedOnThePage) {
  for (bool compressed : {false, true}) {
    auto m = measure_pdf_bytes(pdf(page_content(), compressed, ""));
    ASSERT_TRUE(m.trim_width_in && m.trim_height_in) << compressed;
    // PDF units are 1/72 inch: 612 / 72 = 8.5 and 792 / 72 = 11.
    EXPECT_EQ(m.trim_width_in->value, 8.5f);
    EXPECT_EQ(m.trim_height_in->value, 11.0f);
    EXPECT_EQ(m.trim_width_in->confidence, model::MeasureConfidence::Exact);
    ASSERT_TRUE(m.type_size_pt && m.leading_pt && m.margin_left_in && m.paragraph_indent_em) << compressed;
    // The many 10 point lines outweigh the one 18 point heading.
    EXPECT_EQ(m.type_size_pt->value, 10.0f);
    EXPECT_EQ(m.leading_pt->value, 12.0f);
    EXPECT_EQ(m.margin_left_in->value, 1.0f);
    // 20 points of indent over a 10 point size make 2 em.
    EXPECT_EQ(m.paragraph_indent_em->value, 2.0f);
    EXPECT_EQ(m.type_size_pt->confidence, model::MeasureConfidence::Measured);
    ASSERT_TRUE(m.measure_in);
    // 8.5 less the 1 inch left margin on both sides.
    EXPECT_EQ(m.measure_in->value, 6.5f);
    EXPECT_EQ(m.measure_in->confidence, model::MeasureConfidence::Inferred);
    EXPECT_TRUE(m.could_not_measure.empty());
  }
}

TEST(PdfMeasure, WhatCannotBeMeasuredIsListedInOrder) {
  const std::vector<std::string> all = {"trimWidthIn", "trimHeightIn", "marginTopIn", "marginBottomIn",
                                        "marginLeftIn", "marginRightIn", "typeSizePt", "leadingPt",
                                        "measureIn", "paragraphIndentEm"};
  EXPECT_EQ(measure_pdf_bytes("just text, no page box").could_not_measure, all);
  auto box_only = measure_pdf_bytes(pdf("", false, ""));
  // Skips the two trim sizes, which the page box alone provides.
  EXPECT_EQ(box_only.could_not_measure, std::vector<std::string>(all.begin() + 2, all.end()));
}

}  // namespace
}  // namespace sorvel::domain::apparatus
