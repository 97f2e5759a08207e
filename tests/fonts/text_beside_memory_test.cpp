// Text written beside the composition while memory runs out: every allocation the composing
// thread makes in giving and settling the text fails in turn, and then every one the worker
// makes. Whatever fails, the settling waits for the worker, a document with text missing is
// never saved (and one with all its text is), and a drop goes quietly.
// Its own program: it replaces the global allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/pdf/deferred_text.hpp"

namespace {

// The allocation, counted on the arming thread only, that fails; -1: none.
thread_local long failing_allocation = -1;
// While set, every allocation of any thread but the one named fails.
std::atomic<bool> others_fail{false};
std::thread::id spared_thread;

}  // namespace

void* operator new(std::size_t size) {
  if (failing_allocation >= 0 && failing_allocation-- == 0) throw std::bad_alloc();
  if (others_fail.load() && std::this_thread::get_id() != spared_thread) throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace sorvel::fonts {
namespace {

namespace pw = pdfwriter;

// Made before any test arms a failure: "ab", no glyphs, a text object with nothing in it.
const std::vector<ShapedPiece> word_pieces = [] {
  std::vector<ShapedPiece> p(1);
  p[0].end = 2;
  return p;
}();
const RunFont word_font = [] {
  RunFont f;
  f.resource_name = "F1";
  return f;
}();

// Texts of one word each, given `count` times to the writer beside.
void give_words(DeferredText& beside, pw::PdfLayer& layer, int count) {
  for (int word = 0; word < count; ++word) {
    beside.begin_text(&word_pieces, nullptr, "ab", 11, 700, 0, nullptr);
    beside.add_run(0, word_font, 72, layer);
    beside.end_text();
  }
}

TEST(TextBesideMemory, EveryFailedAllocationLeavesTheDocumentUnsavedAndDroppable) {
  bool reached_the_end = false;
  long points = 0;
  for (long failing = 0; failing < 400 && !reached_the_end; ++failing, ++points) {
    SCOPED_TRACE(failing);
    auto made = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
    MissingCharacters missing;
    DeferredText beside(*made.document, missing);
    pw::PdfLayer& layer = *pw::layer_record(*made.document, made.layer);
    bool failed = false;
    failing_allocation = failing;
    try {
      give_words(beside, layer, 70);
      beside.settle();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    reached_the_end = !failed && failing_allocation >= 0;  // nothing was left to fail
    failing_allocation = -1;
    // However the settling went, it waited: the texts are what they will stay.
    try {
      beside.settle();
    } catch (const std::bad_alloc&) {
    }
    bool complete = true;
    for (const pw::ContentOperation& operation : layer.operations)
      complete = complete && !pw::operation_text(operation).empty();
    auto saved = pw::save_pdf_document(*made.document);
    EXPECT_EQ(saved.ok(), complete);
    if (!saved.ok()) {
      EXPECT_EQ(saved.error().display_text(), pw::out_of_memory_text);
    }
    if (!failed) {
      EXPECT_TRUE(complete);
    }
    EXPECT_NO_THROW(pw::drop_pdf_document(made.document));
  }
  EXPECT_TRUE(reached_the_end);
  EXPECT_GT(points, 10);  // the thread, the queue, the batches, the settling
}

// The worker cannot allocate at all: its writing fails, yet it hands back every batch it was
// given, and the document is refused, not the program ended. One batch alone catches a
// hand-back that makes no room first; eighty go one past the first block of a deque of them
// (64 in libstdc++). A batch is handed over every 32 texts, as the writer is set.
TEST(TextBesideMemory, AWorkerThatCannotAllocateStillHandsEveryBatchBack) {
  for (int batches : {1, 80}) {
    SCOPED_TRACE(batches);
    auto made = pw::new_pdf_document("Beside", 420, 595, "Layer 1");
    MissingCharacters missing;
    DeferredText beside(*made.document, missing);
    pw::PdfLayer& layer = *pw::layer_record(*made.document, made.layer);
    spared_thread = std::this_thread::get_id();
    others_fail = true;
    bool failed = false;
    try {
      give_words(beside, layer, batches * 32);  // a batch every 32 texts
      beside.settle();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    others_fail = false;
    EXPECT_TRUE(failed);
    auto saved = pw::save_pdf_document(*made.document);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().display_text(), pw::out_of_memory_text);
    EXPECT_NO_THROW(pw::drop_pdf_document(made.document));
  }
}

}  // namespace
}  // namespace sorvel::fonts
