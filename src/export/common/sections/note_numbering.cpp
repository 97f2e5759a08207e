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

// Digits alone: a note numbered as written, not one marked with a sign.
bool is_number_marker(std::string_view marker) {
  marker = utf::trim(marker);
  return !marker.empty() &&
         std::all_of(marker.begin(), marker.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The blocks of front matter, chapters and back matter in reading order, each with its section;
// parts hold none. Volumes are entered in place only when `into_volumes`.
template <class Sections, class Visit>
void for_each_numbered_section(Sections& sections, bool into_volumes, const Visit& visit) {
  for (auto& section : sections) {
    if (auto* volume = std::get_if<model::Volume>(&section)) {
      if (into_volumes) for_each_numbered_section(volume->sections, into_volumes, visit);
    } else if (const auto* nodes = section_nodes(section)) {
      // A section that is not const is the copy's own, so its blocks may change.
      using Nodes =
          std::conditional_t<std::is_const_v<std::remove_reference_t<decltype(section)>>,
                             const std::vector<model::ContentNode>, std::vector<model::ContentNode>>;
      visit(section, *const_cast<Nodes*>(nodes));
    }
  }
}

bool has_footnote(const model::Book& book, bool into_volumes, std::string_view id_prefix = {}) {
  bool found = false;
  for_each_numbered_section(book.sections, into_volumes, [&](const model::Section&, const auto& nodes) {
    for (const model::ContentNode& node : nodes)
      if (const auto* note = std::get_if<model::FootnoteNode>(&node); note && note->id.starts_with(id_prefix))
        found = true;
  });
  return found;
}

// The citation pass makes its notes in volumes too, so one is looked for there as well.
bool has_citation_note(const model::Book& book) {
  return has_footnote(book, true, domain::apparatus::kCitationNoteIdPrefix);
}

void collect_markers(std::span<const model::Section> sections, bool into_volumes, FootnoteMarkers& markers) {
  for_each_numbered_section(sections, into_volumes, [&](const model::Section&, const auto& nodes) {
    for (const model::ContentNode& node : nodes)
      if (const auto* note = std::get_if<model::FootnoteNode>(&node)) markers[note->id] = note->marker;
  });
}

}  // namespace

void collect_footnote_markers(std::span<const model::Section> sections, FootnoteMarkers& markers) {
  collect_markers(sections, false, markers);
}

FootnoteMarkers footnote_markers_by_id(std::span<const model::Section> sections) {
  FootnoteMarkers markers;
  collect_footnote_markers(sections, markers);
  return markers;
}

namespace {

// The notes the citation pass makes under Chicago notes count on their own from 1, in volumes as
// elsewhere; beside the book's own footnotes they would print numbers twice at one foot. So with
// citation notes the numbering enters volumes as that pass does, and with no numbering chosen
// they and the footnotes are numbered through the book as one sequence. Without them volumes are
// left as they are.
std::optional<model::Book> numbered_copy(const model::Book& book, bool cited) {
  const std::optional<Scheme> chosen = scheme_of(book);
  const std::optional<Scheme> scheme = chosen || !cited ? chosen : std::optional(Scheme::continuous);
  if (!scheme || (!cited && !has_footnote(book, false))) return std::nullopt;
  // Numbered only to keep citation notes apart from the book's own, a note the author marked with
  // a sign keeps it.
  const bool signs_kept = !chosen;

  // The marker each note carried before numbering.
  FootnoteMarkers stored_markers;
  collect_markers(book.sections, cited, stored_markers);

  model::Book copy = book;
  std::unordered_map<std::string, std::string> numbers;
  unsigned counter = 0;
  for_each_numbered_section(copy.sections, cited, [&](model::Section& section, auto& nodes) {
    if (*scheme == Scheme::per_chapter && std::holds_alternative<model::Chapter>(section)) counter = 0;
    for (model::ContentNode& node : nodes)
      for (const model::TextRun* run : node_text_runs(node))
        if (run->footnote_ref && !numbers.count(*run->footnote_ref)) {
          const auto stored = stored_markers.find(*run->footnote_ref);
          if (signs_kept && stored != stored_markers.end() && !stored->second.empty() &&
              !is_number_marker(stored->second))
            continue;
          numbers.emplace(*run->footnote_ref, std::to_string(++counter));
        }
  });

  for_each_numbered_section(copy.sections, cited, [&](model::Section&, auto& nodes) {
    for (model::ContentNode& node : nodes) {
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
  });
  return copy;
}

}  // namespace

std::optional<model::Book> number_notes(const model::Book& book) {
  return numbered_copy(book, has_citation_note(book));
}

std::optional<model::Book> number_notes_beside_citations(const model::Book& book) {
  if (!has_citation_note(book)) return std::nullopt;
  return numbered_copy(book, true);
}

}  // namespace sorvel::exporting
