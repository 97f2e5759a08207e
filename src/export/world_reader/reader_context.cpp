/*
 * Records findings, empties the per-pass state between the two passes, and tests entries against
 * the reading horizon. Each finding is stamped with the context's current page, which also forms
 * part of its repeat key, so the same problem on two pages is listed twice. The reset drops what
 * the first pass gathered but keeps entries, anchors and pictures for the second.
 */
#include "src/export/world_reader/reader_context.hpp"

#include <algorithm>

namespace sorvel::exporting::world_reader {

void ReaderRenderContext::push_issue(std::string_view code, std::string_view reference, bool blocking) {
  // Copied before the repeat test: a text being recorded keeps a finding this page has already
  // raised, so a replay on another page still reports it.
  if (recorded_issues) recorded_issues->push_back({std::string(code), {}, std::string(reference), blocking});
  auto key = std::make_tuple(std::string(code), page, std::string(reference));
  if (!seen_issues_.insert(key).second) return;
  issues.push_back({std::string(code), page, std::string(reference), blocking});
}

void ReaderRenderContext::start_second_pass() {
  issues.clear();
  seen_issues_.clear();
  timelines.clear();
  lineages.clear();
  maps.clear();
  canvases.clear();
  excluded_facts = 0;
  excluded_blocks = 0;
  excluded_fact_keys.clear();
  drawn_maps.clear();
  rendered_texts.clear();
  relations_by_entry.clear();
  relations_indexed = false;
  for (auto& reset : pass_resets) reset();
}

bool entity_visible_at_horizon(const model::WorldEntity& entry, bool has_horizon, std::uint32_t horizon) {
  if (!has_horizon || !entry.series_presence) return true;
  const auto& presence = *entry.series_presence;
  // With first_book 3, horizon 2 hides the entry, while horizon 3 shows it unless absent_books
  // lists 3.
  if (presence.first_book && horizon < *presence.first_book) return false;
  return std::find(presence.absent_books.begin(), presence.absent_books.end(), horizon) ==
         presence.absent_books.end();
}

}  // namespace sorvel::exporting::world_reader
