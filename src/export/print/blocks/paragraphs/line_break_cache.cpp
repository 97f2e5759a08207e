#include "src/export/print/blocks/paragraphs/line_break_cache.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "src/domain/layout/breaking/styled_wrapping.hpp"

namespace sorvel::print {

namespace {

// A thread more for every this many noted paragraphs: a short book is not worth the threads.
constexpr std::size_t kParagraphsPerThread = 64;

// The threads beside the caller's own: `threads` in all, no more than the machine has.
unsigned helper_threads(unsigned threads) {
  return std::clamp(threads, 1u, std::max(1u, std::thread::hardware_concurrency())) - 1;
}

}  // namespace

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

LineBreakCache::~LineBreakCache() { stop_breaking(); }

LineBreakCache::LineBreakCache(LineBreakCache&& other) noexcept
    : entries_(std::move(other.entries_)),
      collecting_(other.collecting_),
      breaking_(std::make_unique<Breaking>()) {
  other.stop_breaking();  // what it had noted is dropped, and noted again by the next walk
}

LineBreakCache& LineBreakCache::operator=(LineBreakCache&& other) noexcept {
  if (this == &other) return *this;
  stop_breaking();
  other.stop_breaking();
  entries_ = std::move(other.entries_);
  collecting_ = other.collecting_;
  return *this;
}

const std::vector<domain::SpanLine>* LineBreakCache::find(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs) const {
  auto found = entries_.find(key);
  if (found == entries_.end() || found->second.runs != runs) return nullptr;
  return &found->second.lines;
}

const std::vector<domain::SpanLine>& LineBreakCache::keep(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs,
                                                          std::vector<domain::SpanLine> lines) {
  auto& entry = entries_[key];
  entry.runs = runs;
  entry.lines = std::move(lines);
  return entry.lines;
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

}  // namespace sorvel::print
