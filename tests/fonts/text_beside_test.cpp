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

TEST(TextBeside, AFailedWorkerFailsEveryWaitAndTheSave) {
  auto made = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
  MissingCharacters missing;
  DeferredText beside(*made.document, missing);
  // A piece outside its text cannot be written: the worker stops on it.
  std::vector<ShapedPiece> broken(1);
  broken[0].begin = 10;
  broken[0].end = 12;
  RunFont font;
  font.resource_name = "F1";
  pw::PdfLayer& layer = *pw::layer_record(*made.document, made.layer);
  for (int word = 0; word < 40; ++word) {
    beside.begin_text(&broken, nullptr, "ab", 11, 700, 0, nullptr);
    beside.add_run(0, font, 72, layer);
    beside.end_text();
  }
  EXPECT_THROW(beside.settle(), std::out_of_range);
  EXPECT_THROW(beside.settle(), std::out_of_range);
  auto saved = pw::save_pdf_document(*made.document);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().display_text().rfind("The PDF document could not be written: ", 0), 0u)
      << saved.error().display_text();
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
