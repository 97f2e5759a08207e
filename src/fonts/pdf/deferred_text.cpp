#include "src/fonts/pdf/deferred_text.hpp"

#include <cstring>
#include <system_error>

#include "pdfwriter/layer_drawing.hpp"

namespace sorvel::fonts {

namespace pw = pdfwriter;

namespace {

// Texts given to the worker at a time: a page's worth of lines is a few hundred.
constexpr std::size_t batch_texts = 32;

// A placeholder's operation: no content operation starts with a NUL, and the serial tells
// one from another.
std::string placeholder(std::uint64_t serial) {
  std::string marker(1 + sizeof serial, '\0');
  std::memcpy(marker.data() + 1, &serial, sizeof serial);
  return marker;
}

}  // namespace

DeferredText::DeferredText(pw::PdfDocument& document, MissingCharacters& missing)
    : document_(&document), missing_(missing) {
  pw::set_pending_drawing(document, this);
}

DeferredText::~DeferredText() {
  settle_quietly();
  if (document_) pw::set_pending_drawing(*document_, nullptr);
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  given_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void DeferredText::detach() {
  settle_quietly();
  document_ = nullptr;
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

void DeferredText::add_run(std::uint32_t piece, const RunFont& font, double x_pt, pw::PdfLayerRef where,
                           pw::PdfLayer& layer) {
  Run& run = open_->runs.emplace_back();
  run.piece = piece;
  run.font = &font;
  run.x_pt = x_pt;
  run.place = Place{static_cast<std::uint32_t>(where.page), static_cast<std::uint32_t>(where.layer),
                    static_cast<std::uint32_t>(layer.operation_count()), next_serial_++};
  pw::layer_add_written(layer, placeholder(run.place.serial));
  open_->jobs.back().end_run = static_cast<std::uint32_t>(open_->runs.size());
}

void DeferredText::Batch::clear() {
  jobs.clear();
  runs.clear();
  texts.clear();
  copies.clear();
}

void DeferredText::end_text() {
  if (open_->jobs.back().first_run == open_->jobs.back().end_run) open_->jobs.pop_back();
  if (open_->jobs.size() >= batch_texts) hand_over();
}

void DeferredText::write(Batch& batch) {
  const std::string_view texts = batch.texts;
  for (const Job& job : batch.jobs) {
    const std::vector<ShapedPiece>& pieces = job.kept ? *job.kept : batch.copies[job.copy];
    const std::string_view text = texts.substr(job.text_begin, job.text_size);
    for (std::size_t r = job.first_run; r < job.end_run; ++r) {
      Run& run = batch.runs[r];
      run.written = write_run(*run.font, pieces[run.piece], text, job.size_pt, run.x_pt, job.y_pt,
                              job.character_spacing_pt, missing_, job.table);
    }
  }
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
    done_.push_back(std::move(batch));
    written_.notify_all();
  }
}

void DeferredText::hand_over() {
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
    place(*batch);
    batch->clear();
    spare_.push_back(std::move(batch));
    return;
  }
  {
    std::lock_guard guard(lock_);
    queued_.push_back(std::move(batch));
  }
  ++in_flight_;
  given_.notify_one();
  take_written(false);
}

void DeferredText::take_written(bool wait) {
  if (in_flight_ == 0) return;
  std::deque<std::unique_ptr<Batch>> done;
  {
    std::unique_lock lock(lock_);
    if (wait) written_.wait(lock, [&] { return done_.size() == in_flight_; });
    done.swap(done_);
  }
  in_flight_ -= done.size();
  for (std::unique_ptr<Batch>& batch : done) {
    place(*batch);
    batch->clear();
    spare_.push_back(std::move(batch));
  }
}


void DeferredText::settle() {
  if (settling_) return;
  settling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{settling_};
  if (open_ && !open_->jobs.empty()) hand_over();
  take_written(true);
  std::exception_ptr failed;
  {
    std::lock_guard guard(lock_);
    failed = std::exchange(failure_, nullptr);
  }
  if (failed) std::rethrow_exception(failed);
}

void DeferredText::place(Batch& batch) {
  for (Run& run : batch.runs) place_run(run);
}

void DeferredText::place_run(Run& run) {
  if (!document_) return;
  const std::string marker = placeholder(run.place.serial);
  auto is_mine = [&](const pw::ContentOperation& op) { return op.operands.empty() && op.op == marker; };
  auto put_in = [&](pw::PdfLayer& layer, std::size_t at) {
    if (at >= layer.operations.size() || !is_mine(layer.operations[at])) return false;
    layer.operations[at].op = std::move(run.written);
    return true;
  };
  pw::PdfLayer* layer = pw::layer_record(*document_, {run.place.page, run.place.layer});
  if (layer && put_in(*layer, run.place.operation)) return;
  // The layer's operations were reordered since (an opening lowered on its page, artwork sent
  // behind the text): the placeholder is elsewhere in them.
  if (layer)
    for (std::size_t at = 0; at < layer->operations.size(); ++at)
      if (put_in(*layer, at)) return;
  for (std::size_t page = 0; page < pw::page_count(*document_); ++page)
    for (std::size_t l = 0; l < pw::layer_count(*document_, pw::PdfPageRef{page}); ++l)
      if (pw::PdfLayer* other = pw::layer_record(*document_, {page, l}))
        for (std::size_t at = 0; at < other->operations.size(); ++at)
          if (put_in(*other, at)) return;
}

}  // namespace sorvel::fonts
