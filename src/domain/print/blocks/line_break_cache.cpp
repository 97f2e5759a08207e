/*
 * Stores broken lines by key and fills the store in batches. note gathers paragraphs not yet held,
 * break_noted breaks them in parallel, and keep files the results one by one after the jobs, so
 * the map is not written by several threads at once.
 */
#include "src/domain/print/blocks/line_break_cache.hpp"

#include <algorithm>
#include <optional>

#include "pdfwriter/parallel_jobs.hpp"

namespace sorvel::print {

const std::vector<domain::SpanLine>* LineBreakCache::find(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs) const {
  auto found = entries_.find(key);
  // The key holds only the runs' address, so edited text at the same address must miss.
  if (found == entries_.end() || found->second.runs != runs) return nullptr;
  return &found->second.lines;
}

const std::vector<domain::SpanLine>& LineBreakCache::keep(const LineBreakKey& key,
                                                          const std::vector<model::TextRun>& runs,
                                                          std::vector<domain::SpanLine> lines) {
  // Keeping a key again replaces the lines behind references handed out earlier.
  auto& entry = entries_[key];
  entry.runs = runs;
  entry.lines = std::move(lines);
  return entry.lines;
}

void LineBreakCache::note(NotedBreak noted) {
  if (noted_keys_.count(noted.key) || find(noted.key, noted.runs)) return;
  noted_keys_.emplace(noted.key, noted_.size());
  noted_.push_back(std::move(noted));
}

void LineBreakCache::break_noted(const domain::LayoutContext& layout, unsigned threads) {
  collecting_ = false;
  // Each job writes only its own slot, so the slots need no lock. Threads grow with the work: 200
  // paragraphs allow at most 4.
  std::vector<std::optional<std::vector<domain::SpanLine>>> broken(noted_.size());
  // The measurer, the hyphenator and the faces are shared read-only; their caches are guarded
  // or per thread. A paragraph that fails to break is left to the composer, which breaks it again.
  pdfwriter::run_jobs_in_parallel(
      noted_.size(), std::min<std::size_t>(threads, noted_.size() / 64 + 1), [&](std::size_t i) {
        try {
          broken[i] = domain::break_paragraph_lines(layout, noted_[i].styled, noted_[i].request);
        } catch (...) {
          broken[i].reset();
        }
      });
  for (std::size_t i = 0; i < noted_.size(); ++i) {
    if (broken[i]) keep(noted_[i].key, noted_[i].runs, std::move(*broken[i]));
  }
  // Both are emptied together, because the keys map to positions in the list.
  noted_.clear();
  noted_keys_.clear();
}

}  // namespace sorvel::print
