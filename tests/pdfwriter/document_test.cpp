/*
 * Checks the PDF writer through its two visible results: the operations collected in a layer and
 * the bytes of a saved file. The layer tests build a bare PdfLayer, call the drawing functions and
 * compare the operations, turned back into content-stream text, with the exact text expected. The
 * document tests create a document, change it by page and layer index, save it and search the
 * bytes, inflating the first content stream where the drawing itself matters. Refusals are checked
 * beside the successes: an index past the end, a bad page size, a page entry the writer owns,
 * colours or boxes that strict PDF/X rejects, and use after the document is dropped.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>

#include "pdfwriter/pdfwriter.hpp"

namespace sorvel::pdfwriter {
namespace {

// Each operand is followed by a space and each operator by a newline, so an operation without
// operands is its bare name. Passing an earlier operation count as `from` shows only what was
// added since.
std::string ops_text(const PdfLayer& layer, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < layer.operations.size(); ++i) {
    for (const auto& operand : layer.operations[i].operands) {
      append_pdf_object(out, operand);
      out += ' ';
    }
    out += layer.operations[i].op + "\n";
  }
  return out;
}

// The data of the first content stream of the file (the only streams whose dictionary holds
// nothing but their filter and length), decompressed with zlib.
std::string inflated_content_stream(const std::string& pdf) {
  const std::string head = "<</Filter/FlateDecode/Length ";
  const std::size_t at = pdf.find(head);
  // The messages returned in place of data match no expected stream, so a comparison fails with a
  // readable reason.
  if (at == std::string::npos) return "no content stream";
  // std::stoul stops at the first character that is not a digit, so the rest of the file behind
  // the length does no harm.
  const std::size_t length = std::stoul(pdf.substr(at + head.size()));
  // The 10 is the length of the marker searched for: two brackets, a newline, the six letters of
  // "stream" and a newline.
  const std::size_t data = pdf.find(">>\nstream\n", at) + 10;
  // uncompress reads `size` as the room available and sets it to the bytes written. A stream that
  // inflates to more than 4096 bytes does not fit and is reported as not a zlib stream, so keep
  // the drawings tested here small.
  std::string out(4096, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(pdf.data() + data),
                 length) != Z_OK)
    return "not a zlib stream";
  out.resize(size);
  return out;
}

// A failed save is recorded as a test failure and gives an empty string, so the caller carries on
// and its searches fail too. ASSERT cannot be used here because the function returns a value.
std::string saved(PdfDocument& document) {
  auto bytes = save_pdf_document(document);
  EXPECT_TRUE(bytes.ok()) << (bytes ? "" : bytes.error().display_text());
  return bytes ? bytes.value() : "";
}

TEST(PdfDocument, PagesAndLayersAreAddressedByIndex) {
  auto created = new_pdf_document("Book", 300, 400, "Layer 1");
  PdfDocument& doc = *created.document;
  EXPECT_EQ(created.layer.page, 0u);
  EXPECT_EQ(layer_record(doc, created.layer)->name, "Layer 1");
  auto page = add_pdf_page(doc, 200, 250, "Layer 1");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->page.index, 1u);
  auto front = add_pdf_layer(doc, page->page, "Front");
  ASSERT_TRUE(front.ok());
  EXPECT_EQ(front->layer, 1u);
  EXPECT_EQ(page_count(doc), 2u);
  EXPECT_EQ(layer_count(doc, page->page), 2u);
  // Page 1 has layers 0 and 1, so layer 2 is one past the end, and page 2 is one past the last
  // page. Both lookups give null.
  EXPECT_EQ(layer_record(doc, PdfLayerRef{1, 2}), nullptr);
  EXPECT_EQ(layer_record(doc, PdfLayerRef{2, 0}), nullptr);
  EXPECT_FALSE(add_pdf_layer(doc, PdfPageRef{5}, "x").ok());
  EXPECT_FALSE(add_pdf_page(doc, 0, 100, "x").ok());
  EXPECT_FALSE(add_pdf_page(doc, 100, 20000, "x").ok());
}

TEST(LayerDrawing, PolygonsCloseEachRingAndPaintByModeAndRule) {
  struct Case {
    PaintMode mode;
    WindingRule rule;
    std::string ending;
  };
  const Case cases[] = {
      {PaintMode::clip, WindingRule::non_zero, "W\nn\n"},
      {PaintMode::clip, WindingRule::even_odd, "W*\nn\n"},
      {PaintMode::fill, WindingRule::non_zero, "f\n"},
      {PaintMode::fill, WindingRule::even_odd, "f*\n"},
      {PaintMode::stroke, WindingRule::even_odd, "s\n"},
      {PaintMode::fill_and_stroke, WindingRule::non_zero, "b\n"},
      {PaintMode::fill_and_stroke, WindingRule::even_odd, "b*\n"},
  };
  for (const auto& c : cases) {
    PdfLayer layer;
    // The middle ring has a single point and leaves nothing in the expected text, while the ring
    // of two points is still drawn and closed. Clipping needs the "n" after "W" because the clip
    // takes effect only with a path-painting operator. A plain stroke ends in "s" even under the
    // even-odd rule, which matters only to filling and clipping.
    layer_add_polygon(layer, {{{0, 0}, {10, 0}, {10, 5}}, {{1}}, {{2, 2}, {3, 3}}}, c.mode, c.rule);
    EXPECT_EQ(ops_text(layer), "0 0 m\n10 0 l\n10 5 l\nh\n2 2 m\n3 3 l\nh\n" + c.ending);
  }
  PdfLayer empty;
  // With no ring or line of two points there is no path, so the painting operator must be left out
  // as well.
  layer_add_polygon(empty, {{{1, 1}}}, PaintMode::fill, WindingRule::non_zero);
  layer_add_line(empty, {{1, 1}});
  EXPECT_EQ(empty.operation_count(), 0u);
}

TEST(LayerDrawing, LinesColoursAndRawOperationsAppendInCallOrder) {
  PdfLayer layer;
  // Components are held to the range 0 to 1: the blue of 2 is written as 1, and the grey of -1
  // below as 0.
  layer_set_color(layer, PaintTarget::fill, RgbColor{1, 0.5f, 2});
  layer_set_color(layer, PaintTarget::outline, RgbColor{0, 0, 0});
  layer_set_color(layer, PaintTarget::fill, GreyColor{0.25f});
  layer_set_color(layer, PaintTarget::outline, GreyColor{-1});
  layer_set_color(layer, PaintTarget::fill, CmykColor{0, 1, 0, 0.5f});
  layer_set_color(layer, PaintTarget::outline, CmykColor{1, 1, 1, 1});
  layer_add_operation(layer, "w", {1.0});
  layer_add_line(layer, {{0, 0}, {5, 5}});
  // The last argument closes the path, which changes the ending from "S" to "s".
  layer_add_line(layer, {{0, 0}, {5, 5}, {5, 0}}, true);
  layer_add_operation(layer, "re", {1, 2, 3, 4});
  layer_set_text_matrix(layer, 10, 20);
  // At 270 degrees the cosine is 0 and the sine -1, so the matrix starts 0 -1 1 0. The zeros must
  // be written without a minus sign.
  layer_set_text_matrix(layer, 10, 20, 270);  // the spine text runs downwards
  EXPECT_EQ(ops_text(layer),
            "1 0.5 1 rg\n0 0 0 RG\n0.25 g\n0 G\n0 1 0 0.5 k\n1 1 1 1 K\n1 w\n"
            "0 0 m\n5 5 l\nS\n0 0 m\n5 5 l\n5 0 l\ns\n1 2 3 4 re\n"
            "1 0 0 1 10 20 Tm\n0 -1 1 0 10 20 Tm\n");
}

TEST(LayerDrawing, ActualTextSpansAndSplicingAtARecordedPosition) {
  PdfLayer layer;
  layer_add_operation(layer, "q");
  // The mark is 1, the place between "q" and "Q". Splicing two entries there moves "Q" from index
  // 1 to index 3.
  std::size_t mark = layer.operation_count();
  layer_add_operation(layer, "Q");
  std::vector<ContentOperation> entries;
  entries.push_back({"BMC", {pdf_name("Artifact")}});
  entries.push_back({"EMC", {}});
  ASSERT_TRUE(splice_page_entries(layer, mark, entries).ok());
  EXPECT_EQ(ops_text(layer), "q\n/Artifact BMC\nEMC\nQ\n");
  // The layer now has 4 operations, so position 5 is past its end. The refusal must leave the
  // layer as it was.
  EXPECT_FALSE(splice_page_entries(layer, 5, entries).ok());
  EXPECT_EQ(layer.operation_count(), 4u);

  // The ligature is the single character U+FB01, written in UTF-16 behind the byte order mark
  // FEFF.
  layer_begin_actual_text(layer, "ﬁ");
  layer_end_marked_content(layer);
  EXPECT_EQ(ops_text(layer, 4), "/Span <</ActualText <FEFFFB01>>> BDC\nEMC\n");
}

// Text written elsewhere is saved where its operation stands, after the layer was reordered,
// and a wrong number writes nothing rather than another text.
TEST(PdfDocument, OperationsStandingForWrittenTextSaveThatText) {
  auto doc = create_pdf_document("Written", 300, 400, "Layer 1");
  WrittenTexts& texts = new_written_texts(*doc);
  PdfLayer& layer = *layer_record(*doc, {0, 0});
  // The operation holds only a number. The text behind it is filled in further down, so it is
  // looked up when the operation is written out, not when it is added.
  layer_add_operation(layer, written_elsewhere(texts, 0));
  layer_add_operation(layer, "g", {0.5});
  layer_add_operation(layer, written_elsewhere(texts, 1));
  layer_add_operation(layer, written_elsewhere(texts, 7));
  texts.text = "BT 1 0 0 1 5 6 Tm ETBT 1 0 0 1 7 8 Tm ET";
  // Each entry is where a text ends, and the text starts where the one before ended: text 0 is
  // bytes 0 to 20, text 1 is bytes 20 to 40. Number 7 has no entry.
  texts.ends = {20, 40};
  // The order 0, "g", 1, 7 becomes 1, 7, 0, "g". In the saved stream number 7 leaves just its
  // empty line between the two texts.
  std::rotate(layer.operations.begin(), layer.operations.begin() + 2, layer.operations.end());
  EXPECT_EQ(operation_text(layer.operations[0]), "BT 1 0 0 1 7 8 Tm ET");
  EXPECT_EQ(inflated_content_stream(saved(*doc)), "q\nBT 1 0 0 1 7 8 Tm ET\n\nBT 1 0 0 1 5 6 Tm ET\n0.5 g\nQ\n");
}

TEST(PdfDocument, SavedFileCarriesInformationAndPdfXKeys) {
  auto doc = create_pdf_document("Écrit (1)", 300, 400, "Layer 1");
  set_document_info(*doc, "Sorvel", "", "Ann");
  layer_set_color(*layer_record(*doc, {0, 0}), PaintTarget::fill, RgbColor{0.8f, 0.1f, 0.1f});
  std::string pdf = saved(*doc);
  EXPECT_EQ(pdf.rfind("%PDF-1.6\n", 0), 0u);
  // É is outside ASCII, so the title is written as UTF-16 in hex, where the parentheses (0028 and
  // 0029) need no escaping. The plain author name below stays a literal string.
  EXPECT_NE(pdf.find("/Title <FEFF00C900630072006900740020002800310029>"), std::string::npos);
  EXPECT_NE(pdf.find("/Author (Ann)/Creator (Sorvel)/CreationDate"), std::string::npos);
  EXPECT_EQ(pdf.find("/Producer"), std::string::npos);
  EXPECT_NE(pdf.find("/Trapped/False"), std::string::npos);
  // The information dictionary is an indirect object, named by the trailer.
  EXPECT_NE(pdf.find("/Info 3 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("3 0 obj\n<</Title"), std::string::npos);
  EXPECT_NE(pdf.find("<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>"), std::string::npos);
  EXPECT_NE(pdf.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Écrit (1)</rdf:li>"),
            std::string::npos);
  EXPECT_NE(pdf.find("/OutputIntents[<</Type/OutputIntent/S/GTS_PDFX"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox[0 0 300 400]"), std::string::npos);
  // No trim box was set, so the page's own size is written.
  EXPECT_NE(pdf.find("/TrimBox[0 0 300 400]"), std::string::npos);
  // Content streams are Flate streams: zlib reads the layer's operations back from it.
  EXPECT_EQ(inflated_content_stream(pdf), "q\n0.8 0.1 0.1 rg\nQ\n");
}

TEST(PdfDocument, PageExtraDictionaryIsMergedAndReplaced) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  PdfDictionary first;
  first.set("Rotate", 90);
  ASSERT_TRUE(set_page_extra_dictionary(*doc, {0}, first).ok());
  PdfDictionary boxes;
  boxes.set("TrimBox", PdfArray{{9, 9, 291, 391}});
  boxes.set("BleedBox", PdfArray{{0, 0, 300, 400}});
  // The second call replaces the first dictionary instead of adding to it, which is why /Rotate is
  // gone from the saved file.
  ASSERT_TRUE(set_page_extra_dictionary(*doc, {0}, boxes).ok());
  std::string pdf = saved(*doc);
  EXPECT_NE(pdf.find("/TrimBox [9 9 291 391]/BleedBox [0 0 300 400]>>"), std::string::npos);
  EXPECT_EQ(pdf.find("/Rotate"), std::string::npos);
  // A page with two /TrimBox entries would be ambiguous, so the default box must disappear once
  // the caller gives one.
  EXPECT_EQ(pdf.find("/TrimBox[0 0 300 400]"), std::string::npos);

  PdfDictionary owned;
  owned.set("MediaBox", PdfArray{{0, 0, 1, 1}});
  auto refused = set_page_extra_dictionary(*doc, {0}, owned);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display_text(), "The page entry /MediaBox is written by the PDF writer itself.");
  EXPECT_FALSE(set_page_extra_dictionary(*doc, {3}, boxes).ok());
}

TEST(PdfDocument, StrictPdfXRefusesWhatThePrinterWouldReject) {
  struct Case {
    const char* what;
    void (*draw)(PdfDocument&);
    std::string message;  // empty: saves
  };
  const Case cases[] = {
      {"rgb",
       [](PdfDocument& d) {
         // Page index 1 is the second page, which the messages count as page 2.
         layer_set_color(*layer_record(d, {1, 0}), PaintTarget::fill, RgbColor{});
       },
       ""},
      {"cmyk",
       [](PdfDocument& d) {
         layer_set_color(*layer_record(d, {1, 0}), PaintTarget::outline, CmykColor{});
       },
       "CMYK colours cannot be printed under the document's sRGB output intent (page 2)."},
      {"trim outside",
       [](PdfDocument& d) {
         PdfDictionary boxes;
         // The page is 300 wide, so the box sticks out by 1.
         boxes.set("TrimBox", PdfArray{{0, 0, 301, 400}});
         (void)set_page_extra_dictionary(d, {1}, boxes);
       },
       "The TrimBox of page 2 is not a box inside the page."},
      {"bleed not numbers",
       [](PdfDocument& d) {
         PdfDictionary boxes;
         boxes.set("BleedBox", PdfArray{{0, 0, pdf_name("x"), 4}});
         (void)set_page_extra_dictionary(d, {1}, boxes);
       },
       "The BleedBox of page 2 is not a box inside the page."},
  };
  for (const auto& c : cases) {
    // Without the strict flag every case must save, which shows that the refusals come from the
    // flag and not from the drawing calls.
    for (bool strict : {false, true}) {
      auto doc = create_pdf_document("T", 300, 400, "Layer 1");
      (void)add_pdf_page(*doc, 300, 400, "Layer 1");
      if (strict) set_document_flag(*doc, DocumentFlag::strict_pdf_x);
      c.draw(*doc);
      auto bytes = save_pdf_document(*doc);
      if (!strict || c.message.empty()) {
        EXPECT_TRUE(bytes.ok()) << c.what;
      } else {
        ASSERT_FALSE(bytes.ok()) << c.what;
        EXPECT_EQ(bytes.error().display_text(), c.message);
      }
    }
  }
}

TEST(PdfDocument, LinkAnnotationsOpenTheirUrlAndStayOffThePrint) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  // The address is percent-encoded first, the space as %20 and ü as its UTF-8 bytes C3 BC. The
  // parentheses stay and get a backslash, as they would otherwise delimit the PDF string.
  ASSERT_TRUE(add_link_annotation(*doc, {0}, PdfRect{10, 20, 110, 40}, "https://example.org/a b(ü)").ok());
  EXPECT_FALSE(add_link_annotation(*doc, {1}, PdfRect{}, "https://example.org").ok());
  std::string pdf = saved(*doc);
  // The dictionary is matched up to its closing brackets, so it has no /F entry. A viewer prints
  // an annotation only when its print flag is set there.
  EXPECT_NE(pdf.find("<</Type/Annot/Subtype/Link/Rect[10 20 110 40]/Border[0 0 0]/A<</S/URI/URI"
                     "(https://example.org/a%20b\\(%C3%BC\\))>>>>"),
            std::string::npos);
  EXPECT_NE(pdf.find("/Annots["), std::string::npos);
}

TEST(PdfDocument, ADroppedDocumentIsClosedToEveryHolder) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  // The second holder keeps the object alive after the drop, so the calls below reach a closed
  // document and not a freed one.
  SharedPdfDocument other = doc;
  drop_pdf_document(doc);
  EXPECT_EQ(doc, nullptr);
  EXPECT_FALSE(is_open(*other));
  EXPECT_EQ(layer_record(*other, {0, 0}), nullptr);
  EXPECT_FALSE(add_pdf_page(*other, 100, 100, "x").ok());
  auto font = add_builtin_font(*other, BuiltinFace::times_roman);
  ASSERT_FALSE(font.ok());
  EXPECT_EQ(font.error().display_text(), "The PDF document is no longer open.");
  EXPECT_FALSE(save_pdf_document(*other).ok());
}

}  // namespace
}  // namespace sorvel::pdfwriter
