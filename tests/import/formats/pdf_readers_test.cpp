// What the raw-byte PDF scanners find: information strings (the last usable one, in their
// encodings), the DOI, the trim size and the page design from the text operators, and what
// they give up on.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/import/pdf/pdf_metadata.hpp"
#include "src/import/pdf/pdf_page_measurement.hpp"

namespace sorvel::importers {
namespace {

std::string deflated(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            text.size(), 6);
  out.resize(size);
  return out;
}

std::string pdf(const std::string& content, const std::string& media_box = "[0 0 432 648]",
                bool compressed = false) {
  const std::string body = compressed ? deflated(content) : content;
  return "%PDF-1.7\n1 0 obj << /Type /Page /MediaBox " + media_box + " /Contents 2 0 R >> endobj\n" +
         "2 0 obj << /Length " + std::to_string(body.size()) + (compressed ? " /Filter /FlateDecode" : "") +
         " >>\nstream\n" + body + "\nendstream\nendobj\ntrailer << >>\n%%EOF";
}

TEST(PdfMetadata, StringValuesAsTheScannerReadsThem) {
  const struct {
    std::string bytes;
    std::optional<std::string> title;
  } cases[] = {
      {"/Title (First) ... /Title (Second) ... /Title ()", "Second"},  // the last usable one wins
      {"/Title <FEFF00410042>", "AB"},
      {"/Title <FE FF 00 41 D8 00 00 42 4>", "A\uFFFDB"},  // unpaired surrogate; odd last byte dropped
      {"/Title (A\\(B\\)C)", "A(B)C"},
      {"/Title (Line\\nBreak)", "Line Break"},
      {"/Title (caf\\351)", "caf351"},      // octal escapes stay digits
      {"/Title (caf\xe9)", "caf\uFFFD"},    // not UTF-8: replaced
      {"/Title (a\xe2\x80z)", "a\uFFFDz"},  // one replacement for the whole broken sequence
      {"/Title (a\xf0\x9f\x98z\xff)", "a\uFFFDz\uFFFD"},
      {"/Title (a (nested) one) ", "a (nested) one"},
      {"/Title\r\n  (  spaced \t out  ) ", "spaced out"},
      {"/TitleX (x) /Title 12 0 R /Title << /A (b) >>", std::nullopt},
      {"/Title (never closed", std::nullopt},
      {"/Title <4142", std::nullopt},
      {"/Title", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pdf_metadata(c.bytes).title, c.title) << c.bytes;
  EXPECT_EQ(clean_metadata_text(std::string(700, 'x'))->size(), 600u);
  EXPECT_EQ(*clean_metadata_text("  " + std::string(300, 'a') + "   \x01 " + std::string(400, 'b')),
            std::string(300, 'a') + " " + std::string(299, 'b'));

  const auto meta = parse_pdf_metadata(
      "/Author (Jane Roe) /Subject <48656C6C6F> /CreationDate (D:20240101120000+01'00') /DOI "
      "(10.1000/from-key)");
  EXPECT_EQ(meta.author, "Jane Roe");
  EXPECT_EQ(meta.subject, "Hello");
  EXPECT_EQ(meta.creation_date, "D:20240101120000+01'00'");
  EXPECT_EQ(meta.doi, "10.1000/from-key");
}

TEST(PdfMetadata, DoiScan) {
  const struct {
    std::string text;
    std::optional<std::string> doi;
  } cases[] = {
      {"see 10.5555/example.2024.", "10.5555/example.2024"},
      {"10.123/abc and then 10.12345/x(y)", "10.12345/x"},
      {"v10.5/x 10.1234/;:, 10.4321/ok", "10.4321/ok"},
      {"<dc:identifier>doi:10.1016/j.cell.2020.01.001</dc:identifier>", "10.1016/j.cell.2020.01.001"},
      {"10.1234/a\u00A0b", "10.1234/a"},
      {"no doi here 10.12a4/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pdf_metadata(c.text).doi, c.doi) << c.text;
  EXPECT_EQ(parse_pdf_metadata("/doi (10.1/not-checked)").doi,
            "10.1/not-checked");  // a key is taken as it is
  EXPECT_FALSE(parse_pdf_metadata(std::string(600'000, ' ') + "10.5555/late").doi);
  EXPECT_EQ(parse_pdf_metadata(std::string(599'980, ' ') + "10.5555/early").doi, "10.5555/early");
}

// A file is read on its first 4 MiB: an information string past them is not seen. A missing file
// has the command's sentence.
TEST(PdfMetadata, ReadsAFileOnItsFirstFourMebibytes) {
  const auto folder = std::filesystem::temp_directory_path() / ("pdf-metadata-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  };
  auto small = read_pdf_metadata(write("small.pdf", "%PDF-1.7\n<< /Title (Near) /Author (Ann) >>\n"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->title, "Near");
  EXPECT_EQ(small->author, "Ann");
  auto large = read_pdf_metadata(write(
      "large.pdf", "<< /Title (Near) >>" + std::string(kPdfMetadataPrefix, ' ') + "<< /Title (Far) >>\n"));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->title, "Near");
  auto missing = read_pdf_metadata(folder / "none.pdf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "That file could not be read.");
  std::filesystem::remove_all(folder);
}

// Body text at 10 point on a 14-point leading, paragraphs indented 15 points, one heading.
std::string page_content() {
  std::string c = "BT /F1 18 Tf 1 0 0 1 72 566 Tm (Chapter) Tj ET\n";
  float y = 520;
  for (int line = 0; line < 6; ++line, y -= 14) {
    const int x = line % 3 == 0 ? 87 : 72;
    c += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) +
         " Tm [(A line of text) -120 (here)] TJ ET\n";
  }
  return c;
}

TEST(PdfMeasure, MeasuresTheFirstPageTextFromRawOrDeflatedStreams) {
  for (bool compressed : {false, true}) {
    const auto m = measure_page_layout(pdf(page_content(), "[0 0 432 648]", compressed));
    SCOPED_TRACE(compressed);
    const auto value = [](const std::optional<model::MeasuredValue>& v) { return v ? v->value : -1.0f; };
    EXPECT_EQ(value(m.trim_width_in), 6.0f);
    EXPECT_EQ(value(m.trim_height_in), 9.0f);
    EXPECT_EQ(m.trim_width_in->confidence, model::MeasureConfidence::Exact);
    EXPECT_EQ(value(m.type_size_pt), 10.0f);
    EXPECT_EQ(m.type_size_pt->confidence, model::MeasureConfidence::Measured);
    EXPECT_EQ(value(m.leading_pt), 14.0f);
    EXPECT_EQ(value(m.margin_left_in), 1.0f);
    EXPECT_EQ(value(m.margin_top_in), 1.0f);      // 648 - 566 - 10 = 72 points
    EXPECT_EQ(value(m.margin_bottom_in), 6.25f);  // the lowest baseline, 450
    EXPECT_EQ(value(m.measure_in), 1.25f);        // 18 characters x 10 x 0.5 = 90 points
    EXPECT_EQ(m.measure_in->confidence, model::MeasureConfidence::Inferred);
    EXPECT_EQ(value(m.margin_right_in), 3.75f);  // 432 - 72 - 90 = 270 points
    EXPECT_EQ(value(m.paragraph_indent_em), 1.5f);
    EXPECT_TRUE(m.could_not_measure.empty());
  }
}

TEST(PdfMeasure, WhatCannotBeMeasuredIsNamedInOrder) {
  const std::vector<std::string> rest = {"marginTopIn",   "marginBottomIn",   "marginLeftIn",
                                         "marginRightIn", "typeSizePt",       "leadingPt",
                                         "measureIn",     "paragraphIndentEm"};
  std::vector<std::string> all = {"trimWidthIn", "trimHeightIn"};
  all.insert(all.end(), rest.begin(), rest.end());
  const struct {
    std::string bytes;
    std::vector<std::string> missing;
  } cases[] = {
      {"not a pdf at all", all},
      {pdf(page_content(), "[0 0 1 648]"), all},  // a side of 1 point
      {pdf(page_content(), "[0 0 432]"), all},
      {pdf("BT /F1 10 Tf 72 500 Td <48656C6C6F> Tj ET"), rest},      // hex strings only
      {pdf("BT /F1 10 Tf 72 500 Td (one) Tj 0 -14 Td (two) Tj ET"),  // two lines: no leading
       {"leadingPt", "paragraphIndentEm"}},
  };
  for (const auto& c : cases) EXPECT_EQ(measure_page_layout(c.bytes).could_not_measure, c.missing) << c.bytes;

  // Extra spaces and decimals read as the plain form; an indirect box is read from the next "[".
  EXPECT_EQ(measure_page_layout(pdf("", "[ 0.0   0  432.00 648 ]")).trim_width_in->value, 6.0f);
  EXPECT_EQ(measure_page_layout(pdf("", "5 0 R >> 5 0 obj [0 0 612 792]")).trim_height_in->value, 11.0f);
  // Text above the page's top edge gives a top margin of 0.
  EXPECT_EQ(measure_page_layout(pdf("BT /F1 10 Tf 72 700 Td (high) Tj ET")).margin_top_in->value, 0.0f);
  // A stream without /FlateDecode in the 400 bytes before it is read raw.
  const std::string far =
      "/Filter /FlateDecode" + std::string(400, ' ') + pdf("BT /F1 12 Tf 72 500 Td (raw) Tj ET");
  EXPECT_EQ(measure_page_layout(far).type_size_pt->value, 12.0f);
}

// The file's first 8 MiB are measured: a media box past them is not seen. A missing file has the
// command's sentence.
TEST(PdfMeasure, MeasuresAFileOnItsFirstEightMebibytes) {
  const auto folder = std::filesystem::temp_directory_path() / ("pdf-measure-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string page = pdf("BT /F1 10 Tf 72 500 Td (one) Tj ET");
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  };
  auto whole = measure_pdf_file(write("small.pdf", page));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->trim_width_in->value, 6.0f);
  auto cut = measure_pdf_file(write("large.pdf", std::string(kPdfMeasurePrefix, ' ') + page));
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->trim_width_in);
  auto missing = measure_pdf_file(folder / "none.pdf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "That file could not be read.");
  std::filesystem::remove_all(folder);
}

// Small deflated streams that inflate to 16 MiB each: the scanner stops collecting once it holds
// 64 MiB of text, so the page text after five of them is never read (and memory stays bounded);
// after three it is.
TEST(PdfMeasure, InflatedTextIsCappedAcrossStreams) {
  const std::string bomb = deflated(std::string(16u << 20, ' '));
  std::string bytes = "%PDF-1.7\n1 0 obj << /MediaBox [0 0 432 648] >> endobj\n";
  for (int i = 0; i < 5; ++i) bytes += "<< /Filter /FlateDecode >>\nstream\n" + bomb + "\nendstream\n";
  const std::string page = "BT /F1 10 Tf 72 500 Td (late) Tj ET";
  EXPECT_FALSE(measure_page_layout(bytes + "<< >>\nstream\n" + page + "\nendstream\n").type_size_pt);
  bytes.resize(bytes.rfind("<< /Filter"));
  bytes.resize(bytes.rfind("<< /Filter"));
  EXPECT_TRUE(measure_page_layout(bytes + "<< >>\nstream\n" + page + "\nendstream\n").type_size_pt);
}

TEST(PdfMeasure, ReadsTheOperatorsItFollows) {
  const auto samples = read_text_show_samples(
      "/F1 9 Tf 10 20 Td (ab\\)c) Tj 5 5 Td [(x) 3 (\xC3\xA9)] TJ (q) ' 1 2 3 4 5 6 Tm (y) \" T* 12 Tf (z) "
      "Tj");
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_EQ(samples[0].characters, 4u);  // an escaped parenthesis counts once
  EXPECT_EQ(samples[0].x, 10.0f);
  EXPECT_EQ(samples[1].characters, 2u);  // é is one character
  EXPECT_EQ(samples[1].y, 25.0f);
  EXPECT_EQ(samples[3].x, 5.0f);  // Tm sets, not adds
  EXPECT_EQ(samples[4].font_size, 12.0f);
  EXPECT_TRUE(read_text_show_samples("(before any font) Tj 12 Tf (no position) Tj").empty());
}

}  // namespace
}  // namespace sorvel::importers
