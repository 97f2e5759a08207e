#include "src/export/print/blocks/paragraphs/line_break_cache.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "src/domain/layout/breaking/styled_wrapping.hpp"

namespace sorvel::print {

namespace {

// A thread more for every this many noted paragraphs: a short book is not worth the threads.
constexpr std::size_t kParagraphsPerThread = 64;

// The threads beside the caller's own: `threads` in all, no more than the machine has.
unsigned helper_threads(unsigned threads) {
  return std::clamp(threads, 1u, std::max(1u, std::thread::hardware_concurrency())) - 1;
}

// How many paragraphs past the one the walk is at are foreseen: far enough ahead that the
// threads bank work while the walk sets what they cannot help with (openings, pictures, notes)
// and the walk rarely waits for a paragraph still being broken.
constexpr std::size_t kForeseenParagraphs = 96;

// A key's request in all but the runs.
auto request_of(const LineBreakKey& key) {
  return std::tie(key.size, key.measure, key.first_line_indent, key.justify, key.base_face, key.band,
                  key.band_width, key.band_first, key.band_count, key.capitals_first_line,
                  key.small_capitals);
}

// The hash only spreads the keys; the kept runs are compared whole.
std::size_t runs_text_hash(const std::vector<model::TextRun>& runs) {
  std::size_t hash = runs.size();
  for (const auto& run : runs) hash = hash * 1000003u ^ std::hash<std::string>{}(run.text);
  return hash;
}

// A key's request with its runs named by their text, wherever they live.
std::pair<std::size_t, LineBreakKey> content_key(const LineBreakKey& key, const std::vector<model::TextRun>& runs) {
  LineBreakKey request = key;
  request.runs = nullptr;
  return {runs_text_hash(runs), request};
}

}  // namespace

DropCapBreakKey drop_cap_break_key(const std::vector<model::TextRun>& runs, const std::string& initial,
                                   float size, float measure, float narrow, std::uint32_t lines_spanned,
                                   bool ragged) {
  return {runs_text_hash(runs), initial, size, measure, narrow, lines_spanned, ragged};
}

std::vector<model::TextRun> runs_in_base_face(const std::vector<model::TextRun>& runs, std::uint8_t base_face) {
  std::vector<model::TextRun> styled = runs;
  if (base_face != domain::face_regular) {
    for (auto& run : styled) {
      if (base_face & domain::face_bold) run.bold = true;
      if (base_face & domain::face_italic) run.italic = true;
    }
  }
  return styled;
}

struct LineBreakCache::Foresight {
  enum class State { waiting, breaking, broken, taken };
  struct Guess {
    const std::vector<model::TextRun>* runs = nullptr;  // the book's, only read: styled, broken, copied
    std::uint8_t base_face = 0;
    domain::ParagraphBreakRequest request;
    State state = State::waiting;
    std::optional<std::vector<domain::SpanLine>> lines;
    std::vector<model::TextRun> kept_runs;  // what the lines are kept by, copied beside them
  };

  const domain::LayoutContext* layout = nullptr;
  std::vector<const std::vector<model::TextRun>*> order;
  std::unordered_map<const void*, std::size_t> position;  // a paragraph's runs to its place in `order`
  unsigned most_threads = 0;
  std::mutex mutex;
  std::condition_variable more, broken;
  std::map<LineBreakKey, Guess> guesses;  // a map: a guess stays where it is while others come
  std::deque<LineBreakKey> waiting;
  std::optional<LineBreakKey> guessed_like;  // the key the waiting guesses were made from
  // The places in `order` whose paragraphs have a guess or kept lines for the request of
  // `guessed_like` (guesses go only when the request changes, and kept lines stay).
  std::size_t looked_from = 0, looked_to = 0;
  bool closed = false;
  std::vector<std::thread> threads;

  // Breaks the waiting guesses until foresight ends. The measurer, the hyphenator and the
  // faces are shared read-only; their caches are guarded or per thread.
  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (closed) return;
      if (waiting.empty()) {
        more.wait(lock);
        continue;
      }
      auto found = guesses.find(waiting.front());
      waiting.pop_front();
      if (found == guesses.end() || found->second.state != State::waiting) continue;
      Guess& guess = found->second;
      guess.state = State::breaking;
      lock.unlock();
      std::optional<std::vector<domain::SpanLine>> lines;
      std::vector<model::TextRun> kept_runs;
      try {
        // The face is put on the runs here, and the copy they are kept by made, off the walk's thread.
        lines = domain::compose_paragraph_lines(*layout, runs_in_base_face(*guess.runs, guess.base_face),
                                                guess.request);
        kept_runs = *guess.runs;
      } catch (...) {
        lines.reset();  // the walk breaks it and meets the failure itself
      }
      lock.lock();
      guess.lines = std::move(lines);
      guess.kept_runs = std::move(kept_runs);
      guess.state = State::broken;
      broken.notify_all();
    }
  }

  // Guesses for the paragraphs after `at`, set as `like` with `request`; the guesses still
  // waiting from another key are dropped. Called with the lock held.
  void guess_after(std::size_t at, const LineBreakKey& like, const domain::ParagraphBreakRequest& request,
                   const std::map<LineBreakKey, Entry>& kept) {
    if (guessed_like && request_of(*guessed_like) != request_of(like)) {
      for (const LineBreakKey& key : waiting) {
        auto found = guesses.find(key);
        if (found != guesses.end() && found->second.state == State::waiting) guesses.erase(found);
      }
      waiting.clear();
      looked_from = looked_to = 0;
    }
    guessed_like = like;
    const std::size_t end = std::min(order.size(), at + 1 + kForeseenParagraphs);
    // The paragraphs already looked at for this request are guessed or kept: the walk moves on a
    // paragraph at a time, so only the ones newly in sight are looked up (with the lock held).
    std::size_t next = at + 1;
    if (looked_from <= next && next <= looked_to) {
      next = std::max(next, looked_to);
      looked_to = std::max(looked_to, end);
    } else {
      looked_from = next;
      looked_to = end;
    }
    std::size_t added = 0;
    for (; next < end; ++next) {
      LineBreakKey key = like;
      key.runs = order[next];
      if (guesses.count(key) || kept.count(key)) continue;
      Guess guess;
      guess.runs = order[next];
      guess.base_face = like.base_face;
      guess.request = request;
      guesses.emplace(key, std::move(guess));
      waiting.push_back(key);
      ++added;
    }
    while (threads.size() < most_threads && threads.size() < waiting.size()) {
      try {
        threads.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        most_threads = static_cast<unsigned>(threads.size());  // the walk breaks what is left
        break;
      }
    }
    // A thread for each new guess: the walk mostly adds one a step, and waking every thread
    // for it would have them all queue for the lock.
    if (added >= threads.size()) {
      more.notify_all();
    } else {
      for (std::size_t i = 0; i < added; ++i) more.notify_one();
    }
  }

  void join() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    more.notify_all();
    for (auto& thread : threads) thread.join();
    threads.clear();
  }
};

struct LineBreakCache::Breaking {
  struct Noted {
    NotedBreak noted;
    std::optional<std::vector<domain::SpanLine>> lines;
  };

  const domain::LayoutContext* layout = nullptr;
  unsigned most_threads = 0;
  std::mutex mutex;
  std::condition_variable more;
  // A deque: the paragraph a thread is breaking stays where it is while the walk adds more.
  std::deque<Noted> noted;
  std::size_t next = 0;
  bool closed = false;
  std::vector<std::thread> threads;

  // Takes the next noted paragraph until none is left and no more will come. The measurer, the
  // hyphenator and the faces are shared read-only; their caches are guarded or per thread.
  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (next < noted.size()) {
        Noted& item = noted[next++];
        lock.unlock();
        try {
          item.lines = domain::compose_paragraph_lines(*layout, item.noted.styled, item.noted.request);
        } catch (...) {
          item.lines.reset();
        }
        lock.lock();
      } else if (closed) {
        return;
      } else {
        more.wait(lock);
      }
    }
  }

  // Starts threads up to one per kParagraphsPerThread noted paragraphs, `most` in all; called
  // with the lock held.
  void add_threads(std::size_t most) {
    const std::size_t wanted = std::min<std::size_t>(most, noted.size() / kParagraphsPerThread + 1);
    while (threads.size() < wanted) {
      try {
        threads.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        most_threads = 0;  // no more threads to be had: the ones started (and the caller) do the work
        return;
      }
    }
  }

  void join() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    more.notify_all();
    for (auto& thread : threads) thread.join();
    threads.clear();
  }
};

LineBreakCache::LineBreakCache() : breaking_(std::make_unique<Breaking>()) {}

LineBreakCache::~LineBreakCache() {
  stop_breaking();
  stop_foreseeing();
}

LineBreakCache::LineBreakCache(LineBreakCache&& other) noexcept
    : collecting_(other.collecting_), breaking_(std::make_unique<Breaking>()) {
  other.stop_breaking();  // what it had noted is dropped, and noted again by the next walk
  other.stop_foreseeing();
  entries_ = std::move(other.entries_);
  by_content_ = std::move(other.by_content_);
  drop_caps_ = std::move(other.drop_caps_);
}

LineBreakCache& LineBreakCache::operator=(LineBreakCache&& other) noexcept {
  if (this == &other) return *this;
  stop_breaking();
  stop_foreseeing();
  other.stop_breaking();
  other.stop_foreseeing();
  entries_ = std::move(other.entries_);
  by_content_ = std::move(other.by_content_);
  drop_caps_ = std::move(other.drop_caps_);
  collecting_ = other.collecting_;
  return *this;
}

namespace {

// An entry answers only for the very runs it was broken from: a key alike in all else is not enough.
template <typename Entries, typename Key>
auto* find_entry(const Entries& entries, const Key& key, const std::vector<model::TextRun>& runs) {
  auto found = entries.find(key);
  return found == entries.end() || found->second.runs != runs ? nullptr : &found->second.lines;
}

template <typename Entries, typename Key>
const std::vector<domain::SpanLine>& keep_entry(Entries& entries, const Key& key,
                                                const std::vector<model::TextRun>& runs,
                                                std::vector<domain::SpanLine> lines) {
  auto& entry = entries[key];
  entry.runs = runs;
  entry.lines = std::move(lines);
  return entry.lines;
}

}  // namespace

const std::vector<domain::SpanLine>* LineBreakCache::find(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs) const {
  if (const auto* found = find_entry(entries_, key, runs)) return found;
  const auto elsewhere = by_content_.find(content_key(key, runs));
  return elsewhere == by_content_.end() ? nullptr : find_entry(entries_, elsewhere->second, runs);
}

void LineBreakCache::note_content(const LineBreakKey& key, const std::vector<model::TextRun>& runs) {
  by_content_.insert_or_assign(content_key(key, runs), key);
}

const std::vector<domain::SpanLine>& LineBreakCache::keep(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs,
                                                          std::vector<domain::SpanLine> lines) {
  note_content(key, runs);
  return keep_entry(entries_, key, runs, std::move(lines));
}

const std::vector<domain::SpanLine>* LineBreakCache::find_drop_cap(const DropCapBreakKey& key,
                                                                   const std::vector<model::TextRun>& runs) const {
  return find_entry(drop_caps_, key, runs);
}

const std::vector<domain::SpanLine>& LineBreakCache::keep_drop_cap(const DropCapBreakKey& key,
                                                                   const std::vector<model::TextRun>& runs,
                                                                   std::vector<domain::SpanLine> lines) {
  return keep_entry(drop_caps_, key, runs, std::move(lines));
}

void LineBreakCache::note(NotedBreak noted) {
  if (noted_keys_.count(noted.key) || find(noted.key, noted.runs)) return;
  auto& breaking = *breaking_;
  {
    std::lock_guard lock(breaking.mutex);
    noted_keys_.emplace(noted.key, breaking.noted.size());
    breaking.noted.push_back({std::move(noted), std::nullopt});
    if (breaking.layout) breaking.add_threads(breaking.most_threads);
  }
  breaking.more.notify_one();
}

void LineBreakCache::break_while_collecting(const domain::LayoutContext& layout, unsigned threads) {
  auto& breaking = *breaking_;
  std::lock_guard lock(breaking.mutex);
  if (breaking.layout || breaking.closed) return;
  breaking.layout = &layout;
  // The walk itself is the last thread; it joins the others once it is done.
  breaking.most_threads = helper_threads(threads);
  breaking.add_threads(breaking.most_threads);
}

void LineBreakCache::break_noted(const domain::LayoutContext& layout, unsigned threads) {
  collecting_ = false;
  auto& breaking = *breaking_;
  {
    std::lock_guard lock(breaking.mutex);
    if (!breaking.layout) {
      breaking.layout = &layout;
      breaking.most_threads = helper_threads(threads);
    }
    // The caller works too: one thread fewer beside it.
    breaking.add_threads(
        std::min<std::size_t>(breaking.most_threads, breaking.noted.size() / kParagraphsPerThread));
    breaking.closed = true;
  }
  breaking.more.notify_all();
  breaking.work();
  breaking.join();
  for (auto& item : breaking.noted) {
    if (item.lines) keep(item.noted.key, item.noted.runs, std::move(*item.lines));
  }
  breaking_ = std::make_unique<Breaking>();
  noted_keys_.clear();
}

void LineBreakCache::stop_breaking() {
  if (!breaking_) return;
  {
    std::lock_guard lock(breaking_->mutex);
    breaking_->next = breaking_->noted.size();  // nothing more is taken
  }
  breaking_->join();
  breaking_ = std::make_unique<Breaking>();
  noted_keys_.clear();
}

void LineBreakCache::foresee(const domain::LayoutContext& layout,
                             std::vector<const std::vector<model::TextRun>*> order, unsigned threads) {
  stop_foreseeing();
  const unsigned helpers = helper_threads(threads);
  if (helpers == 0 || order.size() < 2) return;
  foresight_ = std::make_unique<Foresight>();
  foresight_->layout = &layout;
  foresight_->most_threads = helpers;
  foresight_->position.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) foresight_->position.emplace(order[i], i);
  foresight_->order = std::move(order);
}

const std::vector<domain::SpanLine>* LineBreakCache::keep_foreseen(
    const LineBreakKey& key, const domain::ParagraphBreakRequest& request) {
  if (!foresight_) return nullptr;
  Foresight& sight = *foresight_;
  auto at = sight.position.find(key.runs);
  if (at == sight.position.end()) return nullptr;
  std::unique_lock lock(sight.mutex);
  const std::vector<domain::SpanLine>* kept = nullptr;
  if (auto found = sight.guesses.find(key); found != sight.guesses.end()) {
    Foresight::Guess& guess = found->second;
    if (guess.state == Foresight::State::breaking)
      sight.broken.wait(lock, [&] { return guess.state != Foresight::State::breaking; });
    if (guess.state == Foresight::State::broken && guess.lines) {
      Entry& entry = entries_[key];
      entry.runs = std::move(guess.kept_runs);
      entry.lines = std::move(*guess.lines);
      note_content(key, entry.runs);
      kept = &entry.lines;
    }
    guess.state = Foresight::State::taken;
    guess.lines.reset();
    std::vector<model::TextRun>().swap(guess.kept_runs);
  }
  // The walk goes on from here: the paragraphs after this one are guessed to be set like it.
  sight.guess_after(at->second, key, request, entries_);
  return kept;
}

void LineBreakCache::stop_foreseeing() {
  if (!foresight_) return;
  foresight_->join();
  foresight_.reset();
}

}  // namespace sorvel::print
