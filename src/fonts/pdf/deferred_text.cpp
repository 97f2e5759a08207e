#include "src/fonts/pdf/deferred_text.hpp"

#include <system_error>

#include "pdfwriter/layer_drawing.hpp"

namespace sorvel::fonts {

namespace pw = pdfwriter;

namespace {

// Texts given to the worker at a time: a page's worth of lines is a few hundred.
constexpr std::size_t batch_texts = 32;

}  // namespace

DeferredText::DeferredText(pw::PdfDocument& document, MissingCharacters& missing)
    : document_(&document), missing_(missing) {
  pw::set_pending_drawing(document, this);
}

DeferredText::~DeferredText() {
  settle_quietly();
  if (document_) {
    hand_failure_to_document();
    pw::set_pending_drawing(*document_, nullptr);
  }
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  given_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void DeferredText::detach() {
  settle_quietly();
  if (document_) hand_failure_to_document();
  document_ = nullptr;
}

void DeferredText::hand_failure_to_document() {
  std::lock_guard guard(lock_);
  if (failure_) pw::mark_drawing_unfinished(*document_, failure_);
}

void DeferredText::settle_quietly() noexcept {
  try {
    settle();
  } catch (...) {
    // Going anyway: what could not be written stays a placeholder in a document no one saves.
  }
}

void DeferredText::begin_text(const std::vector<ShapedPiece>* kept, const std::vector<ShapedPiece>* copied,
                              std::string_view text, float size_pt, double y_pt, float character_spacing_pt,
                              const FontTable* table) {
  if (!open_) {
    if (spare_.empty()) {
      open_ = std::make_unique<Batch>();
    } else {
      open_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  Batch& batch = *open_;
  if (!batch.written) batch.written = &pw::new_written_texts(*document_);
  Job& job = batch.jobs.emplace_back();
  job.kept = kept;
  job.copy = 0;
  if (copied) {
    job.copy = static_cast<std::uint32_t>(batch.copies.size());
    batch.copies.push_back(*copied);
  }
  job.text_begin = static_cast<std::uint32_t>(batch.texts.size());
  job.text_size = static_cast<std::uint32_t>(text.size());
  batch.texts.append(text);
  job.size_pt = size_pt;
  job.character_spacing_pt = character_spacing_pt;
  job.y_pt = y_pt;
  job.table = table;
  job.first_run = job.end_run = static_cast<std::uint32_t>(batch.runs.size());
}

void DeferredText::add_run(std::uint32_t piece, const RunFont& font, double x_pt, pw::PdfLayer& layer) {
  const auto index = static_cast<std::uint32_t>(open_->runs.size());
  open_->runs.push_back(Run{piece, &font, x_pt});
  pw::layer_add_operation(layer, pw::written_elsewhere(*open_->written, index));
  open_->jobs.back().end_run = static_cast<std::uint32_t>(open_->runs.size());
}

void DeferredText::Batch::clear() {
  jobs.clear();
  runs.clear();
  texts.clear();
  copies.clear();
  written = nullptr;
}

void DeferredText::end_text() {
  if (open_->jobs.back().first_run == open_->jobs.back().end_run) open_->jobs.pop_back();
  if (open_->jobs.size() >= batch_texts) hand_over();
}

void DeferredText::write(Batch& batch) {
  const std::string_view texts = batch.texts;
  pw::WrittenTexts& written = *batch.written;
  written.ends.reserve(batch.runs.size());
  // Room for the whole batch at once: grown run by run, the text would be copied on each
  // doubling, and a worker's heap grows a page at a time.
  std::size_t estimate = 0;
  for (const Job& job : batch.jobs) {
    if (job.first_run == job.end_run) continue;
    const std::vector<ShapedPiece>& pieces = job.kept ? *job.kept : batch.copies[job.copy];
    for (std::size_t r = job.first_run; r < job.end_run; ++r)
      estimate += written_run_size_estimate(pieces[batch.runs[r].piece]);
  }
  written.text.reserve(written.text.size() + estimate);
  for (const Job& job : batch.jobs) {
    // A text cut short as it was begun (memory running out) has no runs, and maybe no pieces.
    if (job.first_run == job.end_run) continue;
    const std::vector<ShapedPiece>& pieces = job.kept ? *job.kept : batch.copies[job.copy];
    const std::string_view text = texts.substr(job.text_begin, job.text_size);
    for (std::size_t r = job.first_run; r < job.end_run; ++r) {
      const Run& run = batch.runs[r];
      write_run(written.text, *run.font, pieces[run.piece], text, job.size_pt, run.x_pt, job.y_pt,
                job.character_spacing_pt, missing_, job.table);
      written.ends.push_back(static_cast<std::uint32_t>(written.text.size()));
    }
  }
  // Kept until the document is saved: no room to spare.
  written.text.shrink_to_fit();
}

void DeferredText::work() {
  std::unique_lock lock(lock_);
  for (;;) {
    given_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;
    std::unique_ptr<Batch> batch = std::move(queued_.front());
    queued_.pop_front();
    const bool failed_before = failure_ != nullptr;
    lock.unlock();
    std::exception_ptr failed;
    try {
      if (!failed_before) write(*batch);
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    if (failed && !failure_) failure_ = failed;
    done_.push_back(std::move(batch));  // into the room made for it: nothing to fail here
    written_.notify_all();
  }
}

void DeferredText::hand_over() {
  // A batch lost on the way (memory running out) leaves its runs unwritten: the failure is kept
  // as the worker's would be.
  try {
    hand_over_open_batch();
  } catch (...) {
    std::lock_guard guard(lock_);
    if (!failure_) failure_ = std::current_exception();
    throw;
  }
}

void DeferredText::hand_over_open_batch() {
  std::unique_ptr<Batch> batch = std::move(open_);
  if (!worker_.joinable() && threaded_) {
    try {
      worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      threaded_ = false;
    }
  }
  if (!worker_.joinable()) {
    // No thread to be had: the runs are written here, as they would have been in place.
    write(*batch);
    recycle(std::move(batch));
    return;
  }
  {
    std::lock_guard guard(lock_);
    done_.reserve(in_flight_ + 1);
    queued_.push_back(std::move(batch));
  }
  ++in_flight_;
  given_.notify_one();
  take_written(false);
}

void DeferredText::take_written(bool wait) {
  if (in_flight_ == 0) return;
  std::unique_lock lock(lock_);
  // Waited for first: when the settling waits, the worker is done with every batch given.
  if (wait) written_.wait(lock, [&] { return done_.size() == in_flight_; });
  // Taken one at a time: taking allocates nothing, so a batch written is never lost here.
  while (!done_.empty()) {
    std::unique_ptr<Batch> batch = std::move(done_.back());
    done_.pop_back();
    --in_flight_;
    lock.unlock();
    recycle(std::move(batch));
    lock.lock();
  }
}

void DeferredText::recycle(std::unique_ptr<Batch> batch) noexcept {
  batch->clear();
  try {
    spare_.push_back(std::move(batch));
  } catch (...) {
    // Freed instead of kept.
  }
}

void DeferredText::settle() {
  if (settling_) return;
  settling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{settling_};
  // A hand-over that fails (its failure kept) still waits for what was given before it.
  try {
    if (open_ && !open_->jobs.empty()) hand_over();
  } catch (...) {
  }
  take_written(true);
  // The failure stays: every later wait (the save's too) must learn that text is missing.
  std::exception_ptr failed;
  {
    std::lock_guard guard(lock_);
    failed = failure_;
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace sorvel::fonts
