#include "src/export/common/sections/note_numbering.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "model/story/utf.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/export/common/sections/sections.hpp"

namespace sorvel::exporting {

namespace {

namespace utf = model::utf;

enum class Scheme { continuous, per_chapter };

std::optional<Scheme> scheme_of(const model::Book& book) {
  if (book.style_profiles.empty()) return std::nullopt;
  const model::StyleProfile* profile = &book.style_profiles.front();
  for (const model::StyleProfile& candidate : book.style_profiles)
    if (candidate.id == book.active_style_profile_id) {
      profile = &candidate;
      break;
    }
  if (!profile->note_numbering) return std::nullopt;
  const std::string_view value = utf::trim(*profile->note_numbering);
  if (value == "continuous") return Scheme::continuous;
  if (value == "per_chapter") return Scheme::per_chapter;
  return std::nullopt;
}

// Front matter, chapters and back matter; parts hold no blocks and volumes are left alone. The
// section is the copy's own, so its blocks may change.
std::vector<model::ContentNode>* numbered_nodes(model::Section& section) {
  return const_cast<std::vector<model::ContentNode>*>(section_nodes(section));
}

bool has_footnote(const model::Book& book, std::string_view id_prefix = {}) {
  for (const model::Section& section : book.sections)
    if (const auto* nodes = section_nodes(section))
      for (const model::ContentNode& node : *nodes)
        if (const auto* note = std::get_if<model::FootnoteNode>(&node);
            note && note->id.starts_with(id_prefix))
          return true;
  return false;
}

// The notes the citation pass makes under Chicago notes count on their own from 1; beside the
// book's own footnotes they would print numbers twice at one foot, so with no numbering chosen
// they and the footnotes are numbered through the book as one sequence.
std::optional<Scheme> scheme_for(const model::Book& book) {
  if (auto scheme = scheme_of(book)) return scheme;
  if (has_footnote(book, domain::apparatus::kCitationNoteIdPrefix)) return Scheme::continuous;
  return std::nullopt;
}

}  // namespace

void collect_footnote_markers(std::span<const model::Section> sections, FootnoteMarkers& markers) {
  for (const model::Section& section : sections)
    if (const auto* nodes = section_nodes(section))
      for (const model::ContentNode& node : *nodes)
        if (const auto* note = std::get_if<model::FootnoteNode>(&node)) markers[note->id] = note->marker;
}

FootnoteMarkers footnote_markers_by_id(std::span<const model::Section> sections) {
  FootnoteMarkers markers;
  collect_footnote_markers(sections, markers);
  return markers;
}

namespace {

// Digits alone: a note numbered as written, not one marked with a sign.
bool is_number_marker(std::string_view marker) {
  marker = utf::trim(marker);
  return !marker.empty() &&
         std::all_of(marker.begin(), marker.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<model::Book> number_notes(const model::Book& book) {
  const auto scheme = scheme_for(book);
  if (!scheme || !has_footnote(book)) return std::nullopt;
  // Numbered only to keep citation notes apart from the book's own, a note the author marked with
  // a sign keeps it.
  const bool signs_kept = !scheme_of(book);

  // The marker each note carried before numbering.
  const FootnoteMarkers stored_markers = footnote_markers_by_id(book.sections);

  model::Book copy = book;
  std::unordered_map<std::string, std::string> numbers;
  unsigned counter = 0;
  for (model::Section& section : copy.sections) {
    auto* nodes = numbered_nodes(section);
    if (!nodes) continue;
    if (*scheme == Scheme::per_chapter && std::holds_alternative<model::Chapter>(section)) counter = 0;
    for (model::ContentNode& node : *nodes)
      for (const model::TextRun* run : node_text_runs(node))
        if (run->footnote_ref && !numbers.count(*run->footnote_ref)) {
          const auto stored = stored_markers.find(*run->footnote_ref);
          if (signs_kept && stored != stored_markers.end() && !stored->second.empty() &&
              !is_number_marker(stored->second))
            continue;
          numbers.emplace(*run->footnote_ref, std::to_string(++counter));
        }
  }

  for (model::Section& section : copy.sections) {
    auto* nodes = numbered_nodes(section);
    if (!nodes) continue;
    for (model::ContentNode& node : *nodes) {
      if (auto* note = std::get_if<model::FootnoteNode>(&node)) {
        if (auto number = numbers.find(note->id); number != numbers.end()) note->marker = number->second;
        continue;
      }
      for (model::TextRun* run : node_text_runs(node)) {
        if (!run->footnote_ref) continue;
        const auto number = numbers.find(*run->footnote_ref);
        const auto stored = stored_markers.find(*run->footnote_ref);
        if (number == numbers.end() || stored == stored_markers.end()) continue;
        const std::string_view marker = utf::trim(stored->second);
        const std::string_view text = utf::trim(run->text);
        // Only a run that is the marker itself is renumbered; words carrying the reference stay.
        if (marker.empty() || text != marker) continue;
        const std::size_t lead = static_cast<std::size_t>(text.data() - run->text.data());
        run->text = run->text.substr(0, lead) + number->second + run->text.substr(lead + text.size());
      }
    }
  }
  return copy;
}

std::optional<model::Book> number_notes_beside_citations(const model::Book& book) {
  if (!has_footnote(book, domain::apparatus::kCitationNoteIdPrefix)) return std::nullopt;
  return number_notes(book);
}

}  // namespace sorvel::exporting
