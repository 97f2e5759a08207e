// The glyph coverage report: which characters of the book a font slot cannot show, the
// fallback families that show the rest, and a suggested family that shows them all.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"
#include "model/style/font_reports.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/faces/resources.hpp"

namespace sorvel::fonts {

struct ProjectFontFile {
  std::string file_name;
  std::string family;
  std::string weight = "normal";  // "bold" or "normal", from the face's own subfamily name
  std::string style = "normal";   // "italic" or "normal"
  std::filesystem::path path;
};

// The font files (ttf, otf, woff2) directly inside the project's "fonts" folder; no folder
// gives an empty list.
Result<std::vector<ProjectFontFile>> list_project_font_files(const std::filesystem::path& project);

// A face file for the family: the project's (among several, the first by font-candidate
// order, so the regular face before bold or italic ones), else the system's, else the built-in regular
// face of "Inter" (sans families) or "Gelasio"; the name is the family or the built-in one.
struct SlotFace {
  FontBytes bytes;
  std::string name;
};
SlotFace resolve_slot_face(const std::vector<ProjectFontFile>& files, const std::string& family);

// The book's texts set in a slot: headings for "heading", page-number digits for page-number
// slots, all running text otherwise.
std::vector<std::string> collect_slot_texts(const model::Book& book, const std::string& slot);
// Distinct characters outside emoji that are not ignorable, in order of first appearance.
std::u32string distinct_text_chars(const std::vector<std::string>& texts);
// The characters of the book text set in a slot, each once.
std::u32string slot_text_characters(const model::Book& book, const std::string& slot);

using model::FontSuggestion;
using model::SlotCoverageRow;

SlotCoverageRow coverage_row_for_slot(const model::CoverageSlot& request, const model::Book& book,
                                      const std::vector<ProjectFontFile>& files,
                                      const std::vector<ExportFontFace>& fallbacks);

std::vector<SlotCoverageRow> compute_slot_coverage(const model::Book& book, const model::StyleProfile& style,
                                                   const std::filesystem::path& project,
                                                   const std::vector<model::CoverageSlot>& slots);

// A candidate's shape scored against the face in use: a closeness from 0 to 1 and the metric
// that differs most; nothing when the candidate cannot be measured or is too far.
std::optional<FontSuggestion> face_similarity(const FaceShape& in_use, const std::string& family,
                                              const std::string& source, std::string_view candidate_bytes);

// A family that may be suggested: one face file of it, and its curated id when it comes from the
// curated list (an imported font has none).
struct SuggestionCandidate {
  std::string family;
  FontBytes bytes;
  std::optional<std::string> curated_id;
};

// The candidates scored against the face in use, closest first and then by family name in byte
// order, at most `keep` of them; one that cannot be measured or is too far is left out.
struct RankedCandidate {
  FontSuggestion score;
  const SuggestionCandidate* candidate = nullptr;
};
std::vector<RankedCandidate> rank_font_candidates(const FaceShape& in_use,
                                                  const std::vector<const SuggestionCandidate*>& candidates,
                                                  std::size_t keep);

// The closest candidate that shows every character of the book text set in the row's slot,
// with its curated id; nothing when none is close enough.
std::optional<std::pair<FontSuggestion, std::optional<std::string>>> suggest_font_for_row(
    const model::Book& book, const std::vector<ProjectFontFile>& files, const SlotCoverageRow& row,
    const std::vector<SuggestionCandidate>& candidates);

// The rows with a suggested face for slots that miss characters. The curated candidates are read
// through `read_resource` (a shipped font's path text to its bytes); one it cannot read is
// passed over.
std::vector<SlotCoverageRow> glyph_coverage_with_suggestions(const model::Book& book,
                                                             const model::StyleProfile& style,
                                                             const std::filesystem::path& project,
                                                             const std::vector<model::CoverageSlot>& slots,
                                                             const ResourceFontReader& read_resource);

}  // namespace sorvel::fonts
