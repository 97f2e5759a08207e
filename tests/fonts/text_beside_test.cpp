// Text written beside the composition: what stopped the worker is never forgotten, and a save
// of a document whose text could not be written says so instead of throwing.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/pdf/deferred_text.hpp"

namespace sorvel::fonts {
namespace {

namespace pw = pdfwriter;

// A piece outside its text cannot be written: the worker stops on the first of these words.
void give_unwritable_words(DeferredText& beside, pw::PdfDocument& document, pw::PdfLayerRef layer_ref) {
  static const std::vector<ShapedPiece> broken = [] {
    std::vector<ShapedPiece> pieces(1);
    pieces[0].begin = 10;
    pieces[0].end = 12;
    return pieces;
  }();
  static const RunFont font = [] {
    RunFont f;
    f.resource_name = "F1";
    return f;
  }();
  pw::PdfLayer& layer = *pw::layer_record(document, layer_ref);
  for (int word = 0; word < 40; ++word) {
    beside.begin_text(&broken, nullptr, "ab", 11, 700, 0, nullptr);
    beside.add_run(0, font, 72, layer);
    beside.end_text();
  }
}

void expect_not_saved(pw::PdfDocument& document) {
  auto saved = pw::save_pdf_document(document);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().display_text().rfind("The PDF document could not be written: ", 0), 0u)
      << saved.error().display_text();
}

TEST(TextBeside, AFailedWorkerFailsEveryWaitAndTheSave) {
  auto made = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
  MissingCharacters missing;
  DeferredText beside(*made.document, missing);
  give_unwritable_words(beside, *made.document, made.layer);
  EXPECT_THROW(beside.settle(), std::out_of_range);
  EXPECT_THROW(beside.settle(), std::out_of_range);
  expect_not_saved(*made.document);
}

// The writer goes before its document (as a composition's does): the document still lacks the
// text and is not saved. A document dropped with its writer failed goes quietly.
TEST(TextBeside, ADocumentMissingTextIsNeverSavedAndDropsQuietly) {
  auto made = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
  MissingCharacters missing;
  {
    DeferredText beside(*made.document, missing);
    give_unwritable_words(beside, *made.document, made.layer);
  }
  expect_not_saved(*made.document);

  auto dropped = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
  DeferredText beside(*dropped.document, missing);
  give_unwritable_words(beside, *dropped.document, dropped.layer);
  EXPECT_NO_THROW(pw::drop_pdf_document(dropped.document));
  EXPECT_FALSE(dropped.document);
}

// Memory running out while the text is settled is the save's own memory error.
TEST(TextBeside, MemoryRunningOutWhileSettlingIsTheSavesMemoryError) {
  struct OutOfMemory final : pw::PendingDrawing {
    void settle() override { throw std::bad_alloc(); }
    void detach() override {}
  } drawing;
  auto made = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
  pw::set_pending_drawing(*made.document, &drawing);
  auto saved = pw::save_pdf_document(*made.document);
  pw::set_pending_drawing(*made.document, nullptr);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().display_text(), "There was not enough memory to write the PDF document.");
}

}  // namespace
}  // namespace sorvel::fonts
