// Body text written on a thread beside the composition. The composition's thread keeps all
// that orders the document (shaping, registering faces, the layers' operations: each run's
// operation goes onto its layer at once, standing for its text); one worker writes the runs'
// text objects and records their glyphs, job after job in the order they were given, into
// texts the document keeps, where the saving of the layers reads them. The file is the same as
// when every run is written in place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/pdf/run_writing.hpp"

namespace sorvel::fonts {

class DeferredText final : public pdfwriter::PendingDrawing {
 public:
  // The worker records missing characters into `missing`, which nothing else touches until
  // this is settled.
  DeferredText(pdfwriter::PdfDocument& document, MissingCharacters& missing);
  ~DeferredText();
  DeferredText(const DeferredText&) = delete;
  DeferredText& operator=(const DeferredText&) = delete;

  // One text's runs: begin_text, a run for each piece drawn, end_text. The pieces are either
  // kept by the caller, unchanged, until this is settled (`kept`), or copied (`copied`).
  void begin_text(const std::vector<ShapedPiece>* kept, const std::vector<ShapedPiece>* copied,
                  std::string_view text, float size_pt, double y_pt, float character_spacing_pt,
                  const FontTable* table);
  // The font must stay where it is, as it is, until this is settled; the operation standing for
  // its text goes onto the layer now.
  void add_run(std::uint32_t piece, const RunFont& font, double x_pt, pdfwriter::PdfLayer& layer);
  void end_text();

  // Waits until every run given is written. Rethrows what stopped the worker writing (memory
  // running out), at this wait and at every one after it.
  void settle() override;
  void detach() override;

 private:
  // Kept small: a batch goes from this thread to the worker and back, a text and a run a word.
  struct Run {
    std::uint32_t piece;
    const RunFont* font;
    double x_pt;
  };
  struct Job {
    const std::vector<ShapedPiece>* kept;  // null: the batch's copy numbered `copy`
    std::uint32_t copy;
    std::uint32_t text_begin, text_size;  // in the batch's texts
    float size_pt;
    float character_spacing_pt;
    double y_pt;
    const FontTable* table;
    std::uint32_t first_run = 0, end_run = 0;  // equal (no runs) until the text is begun whole
  };
  struct Batch {
    std::vector<Job> jobs;
    std::vector<Run> runs;
    std::string texts;
    std::vector<std::vector<ShapedPiece>> copies;
    pdfwriter::WrittenTexts* written = nullptr;  // the document's, filled by the worker
    void clear();
  };

  void write(Batch& batch);
  void work();
  void hand_over();
  void hand_over_open_batch();
  void take_written(bool wait);
  // A batch whose texts are written is kept for the next texts, or freed when memory for that
  // runs out: nothing is lost either way.
  void recycle(std::unique_ptr<Batch> batch) noexcept;
  void settle_quietly() noexcept;
  // The document outlives this: what stopped the writing goes with it, so it is never saved
  // with text missing.
  void hand_failure_to_document();

  pdfwriter::PdfDocument* document_;
  MissingCharacters& missing_;
  std::unique_ptr<Batch> open_;
  std::vector<std::unique_ptr<Batch>> spare_;
  std::size_t in_flight_ = 0;  // batches handed over and not yet taken back
  bool settling_ = false;

  // Shared with the worker.
  std::mutex lock_;
  std::condition_variable given_, written_;
  std::deque<std::unique_ptr<Batch>> queued_;
  // Room for every batch in flight is made before one is given, so that the worker hands a
  // written batch back without allocating.
  std::vector<std::unique_ptr<Batch>> done_;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread worker_;
  bool threaded_ = true;  // false once a thread could not be had
};

}  // namespace sorvel::fonts
