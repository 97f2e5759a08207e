// The state that every renderer of a World reader shares during one render pass, the findings
// it records, and the summaries the preflight lists. The driver creates it, the section
// renderers fill it, and the driver reads it back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "model/feature/world/world_operations.hpp"
#include "model/world/reader_selection.hpp"
#include "model/world/world_document.hpp"
#include "src/export/world_reader/canvas/reader_canvases.hpp"
#include "src/export/world_reader/images/reader_pictures.hpp"
#include "src/export/world_reader/pages/reader_labels.hpp"

namespace sorvel::exporting::world_reader {

using model::world_reader::Selection;

// One finding of the preflight, and the timelines and lineages it includes, as the preflight
// answer writes them.
using ReaderIssue = model::ReaderIssue;
using model::ReaderLineageSummary;
using model::ReaderTimelineSummary;

using model::ReaderMapSummary;

using art::ReaderCanvasSummary;

struct IncludedEntry {
  const model::WorldEntity* entry = nullptr;
  std::string anchor;  // "entry-{n}"
};

struct ReaderRenderContext {
  ReaderRenderContext(const model::World& world, const Selection& selection, const Labels& labels)
      : world(world), selection(selection), included(selection), labels(labels) {}

  const model::World& world;
  const Selection& selection;  // as received
  Selection included;          // its entry ids only the included ones
  const Labels& labels;

  std::map<std::string, IncludedEntry> entries;
  std::map<std::string, std::string> map_anchors;  // World map id -> "map-{k}"
  art::ReaderPictures pictures;                    // loaded ones by name, and every name a renderer asked for
  std::string page;

  std::vector<ReaderIssue> issues;
  std::uint64_t excluded_facts = 0;
  std::uint64_t excluded_blocks = 0;
  std::vector<ReaderTimelineSummary> timelines;
  std::vector<ReaderLineageSummary> lineages;
  std::vector<ReaderMapSummary> maps;
  std::vector<ReaderCanvasSummary> canvases;

  // The World's relations by the entries at their ends, in stored order (built once a pass).
  std::map<std::string, std::vector<std::size_t>, std::less<>> relations_by_entry;
  bool relations_indexed = false;

  // Texts already rendered in this pass that drew no picture, by their source: the HTML and the
  // findings they raised, replayed on the page that renders the same text again.
  struct RenderedText {
    std::string html;
    std::vector<ReaderIssue> issues;  // page left empty: the page that asks again is used
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, RenderedText, TextHash, std::equal_to<>> rendered_texts;
  // Where findings are also copied while a text renders (none outside), and how many pictures
  // the renderers have drawn so far.
  std::vector<ReaderIssue>* recorded_issues = nullptr;
  std::uint64_t pictures_drawn = 0;

  // Renderers' own collections, emptied between the two passes.
  std::set<std::pair<std::string, std::string>> excluded_fact_keys;  // (entry id, fact key)
  std::set<std::string> drawn_maps;
  // Further renderers register how their own collections are emptied.
  std::vector<std::function<void()>> pass_resets;

  // The only way a renderer records a finding; an exact repeat (code, page, reference) is ignored.
  void push_issue(std::string_view code, std::string_view reference, bool blocking);
  // Step between the passes: issues, summaries, counts and renderer collections emptied.
  void start_second_pass();

  bool horizon_hides(const std::optional<std::uint32_t>& first_visible_in) const {
    return selection.horizon && first_visible_in && *first_visible_in > *selection.horizon;
  }

 private:
  std::set<std::tuple<std::string, std::string, std::string>> seen_issues_;
};

// Whether an entry shows at the horizon, by its series presence.
bool entity_visible_at_horizon(const model::WorldEntity& entry, bool has_horizon, std::uint32_t horizon);

}  // namespace sorvel::exporting::world_reader
