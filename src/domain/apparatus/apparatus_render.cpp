// Rendering the apparatus into an export copy of a book.
#include "src/domain/apparatus/apparatus_render.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "src/domain/apparatus/inline_markup.hpp"
#include "src/domain/apparatus/node_runs.hpp"
#include "src/domain/citations/bibliography_entry.hpp"
#include "src/domain/citations/citation_text.hpp"
#include "src/domain/citations/reference_text.hpp"
#include "src/domain/citations/source_order.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/domain/style/typography.hpp"
#include "src/domain/world/operations/ordering.hpp"

namespace sorvel::domain::apparatus {
namespace refs = sorvel::domain::references;
namespace {

// The first citation and the first source of each id, looked up once per pass.
struct Lookup {
  // Keys are views into the apparatus's own id strings and values point at its elements, so the
  // apparatus must outlive the lookup and its citation and source lists must not change meanwhile.
  std::unordered_map<std::string_view, const model::Citation*> citations;
  std::unordered_map<std::string_view, const model::Source*> sources;
  explicit Lookup(const model::ApparatusFile& apparatus) {
    // try_emplace leaves an existing key alone, which is what makes the first of two records with
    // the same id win.
    for (const model::Citation& c : apparatus.citations) citations.try_emplace(c.id, &c);
    for (const model::Source& s : apparatus.sources) sources.try_emplace(s.id, &s);
  }
  template <class Map>
  static auto find(const Map& map, std::string_view id) -> typename Map::mapped_type {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
  }
};

// Whether a parenthetical citation after this text would touch its last word: not after white
// space, an opening bracket or quotation mark, or nothing.
bool glued_to(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::string_view last = text.substr(start);
  if (last.size() == 1 && std::strchr(" \t\n([{\"'/-", last[0])) return false;
  for (const char* open :
       {"\u00a0", "\u2002", "\u2003", "\u2009", "\u202f", "\u2018", "\u201c", "\u00ab", "\u2014", "\u2013"})
    if (last == open) return false;
  return true;
}

// Runs the citation pass over one section's blocks, then appends its notes.
void render_nodes(const std::string& section_id, std::vector<model::ContentNode>& nodes,
                  const model::ApparatusFile& apparatus, const Lookup& lookup, ApparatusRenderState& state,
                  const refs::CitationTerms& terms) {
  // Notes are held here until every node is done, since pushing onto nodes inside the loop could
  // reallocate the vector being walked.
  std::vector<model::ContentNode> notes;
  for (model::ContentNode& node : nodes) {
    // Starts afresh for each node, so the first run of a node has no previous run and gets no
    // space put before it.
    const model::TextRun* before = nullptr;
    for (model::TextRun* listed : node_text_runs(node)) {
      // Done before any of the continues below, so previous is the neighbouring run even if that
      // run was skipped. A neighbour that was itself a citation is seen with its rendered text.
      const model::TextRun* previous = std::exchange(before, listed);
      model::TextRun& run = *listed;
      // Recorded ahead of the citation checks, so index marks are gathered from plain runs and
      // from an apparatus without citations too. The order of these pairs later decides ordinal
      // labels and link targets.
      if (run.index_ref) state.index_occurrences.emplace_back(*run.index_ref, section_id);
      // A run that already refers to a footnote or endnote keeps its text and its reference.
      if (!run.citation_ref || run.footnote_ref || run.endnote_ref || apparatus.citations.empty()) continue;
      const model::Citation* citation = Lookup::find(lookup.citations, *run.citation_ref);
      const model::Source* source = citation ? Lookup::find(lookup.sources, citation->source_id) : nullptr;
      // A missing citation or a missing source both end here, with the run untouched and
      // cited_in_text not set by it.
      if (!source) continue;
      state.cited_in_text = true;
      if (apparatus.style != model::CitationStyle::ChicagoNote) {
        run.text = refs::format_citation(*source, *citation, apparatus.style, terms);
        // A citation put right after a word ("miss" and the cursor) stands a space apart from it.
        if (!run.text.empty() && previous && glued_to(previous->text)) run.text.insert(0, " ");
        continue;
      }
      // The counter lives in the shared state, so numbers run on from section to section rather
      // than starting again at 1.
      const std::string number = std::to_string(++state.note_counter);
      // A citation cited again makes a note of its own, under an id of its own: under a shared
      // id the exports could reach only one of them.
      const std::string first_id = std::string(kCitationNoteIdPrefix) + *run.citation_ref;
      std::string note_id = first_id;
      // insert both tests and reserves the id. With citation "a" cited twice the ids are "cite-a"
      // and "cite-a-2"; a different citation whose own id is "a-2" then finds its first choice
      // taken and gets "cite-a-2-2".
      for (unsigned again = 2; !state.note_ids.insert(note_id).second; ++again)
        note_id = first_id + "-" + std::to_string(again);
      run.text = number;
      run.superscript = true;
      // The run and the note must carry the same id and the same number, as this is all that ties
      // them together.
      run.footnote_ref = note_id;
      model::FootnoteNode note;
      note.id = note_id;
      note.marker = number;
      note.content = text_runs_from_markup(refs::format_note_citation(*source, *citation, terms));
      notes.emplace_back(std::move(note));
    }
  }
  for (model::ContentNode& note : notes) nodes.push_back(std::move(note));
}

// Adds up letter values, subtracting a letter that stands before a larger one: "XIV" gives 10,
// then 10 - 1 = 9, then 9 + 5 = 14. Any other character, or an empty label, gives nothing. The
// spelling is not checked for good form, so "IIX" is accepted and gives 1 - 1 + 10 = 10.
std::optional<std::uint32_t> roman_label(std::string_view label) {
  const auto worth = [](char c) -> std::int64_t { return domain::roman_letter_value(c).value_or(0); };
  if (label.empty()) return std::nullopt;
  // Signed and wider than the result, because the running sum can dip below zero: "IV" passes
  // through -1 before reaching 4.
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const std::int64_t w = worth(label[i]);
    if (w == 0) return std::nullopt;
    const std::int64_t next = i + 1 < label.size() ? worth(label[i + 1]) : 0;
    sum += w < next ? -w : w;
  }
  if (sum < 0 || sum > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(sum);
}

// One place listed for an index entry, with its sort keys. label_kind is 0 for a roman label, 1
// for a number and 2 for anything else, so on equal page_order roman labels come before numbers
// and the rest last. label_value counts only for the first two kinds.
struct IndexLocator {
  std::string label;
  std::string mark_id;
  std::uint32_t page_order = 0;
  std::uint8_t label_kind = 2;
  std::uint32_t label_value = 0;
  bool principal = false;
};

// An entry while marks are still being gathered: all marks with the same term and sub-entry share
// one of these. Locators stay unsorted and may repeat until the second half of
// build_index_entries.
struct Building {
  std::string term;
  std::optional<std::string> subentry;
  std::vector<IndexLocator> locators;
  std::vector<std::string> see_also;
  std::optional<std::string> see;
};

std::string upper_case(std::u32string_view chars) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(chars.data()),
                                                       static_cast<std::int32_t>(chars.size()));
  // This is a full case mapping, so the result can be longer than the input: a lone "ß" becomes
  // "SS".
  u.toUpper(icu::Locale::getRoot());  // the same letters in every user's locale
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Walks the sections in order and calls itself for a volume's inner sections. The same state is
// passed down, so note numbers, note ids and index occurrences continue across volume borders.
void render_sections(std::vector<model::Section>& sections, const model::ApparatusFile& apparatus,
                     const Lookup& lookup, ApparatusRenderState& state, const refs::CitationTerms& terms) {
  for (model::Section& section : sections) {
    std::visit(
        [&](auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, model::Volume>) {
            render_sections(s.sections, apparatus, lookup, state, terms);
          } else if constexpr (!std::is_same_v<S, model::Part>) {
            render_nodes(s.id, s.nodes, apparatus, lookup, state, terms);
          }
        },
        static_cast<std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock, model::Part,
                                 model::Volume>&>(section));
  }
}

}  // namespace

void render_apparatus(std::vector<model::Section>& sections, const model::ApparatusFile& apparatus,
                      ApparatusRenderState& state, const refs::CitationTerms& terms) {
  // Built once for the whole pass and kept on the stack. It stays valid because rendering changes
  // the sections and leaves the apparatus alone.
  const Lookup lookup(apparatus);
  render_sections(sections, apparatus, lookup, state, terms);
}

std::vector<BibliographyEntry> build_bibliography_entries(const model::ApparatusFile& apparatus,
                                                          const refs::CitationTerms& terms) {
  std::unordered_set<std::string> cited;
  // What counts is the citation records, not whether a run in the text uses them: a source whose
  // citation is never placed still gets an entry.
  for (const model::Citation& c : apparatus.citations) cited.insert(c.source_id);
  // Pairs each source with its sort key so the key is worked out once per source instead of at
  // each comparison. The pointer refers into apparatus.sources.
  struct Keyed {
    std::string key;
    const model::Source* source;
  };
  std::vector<Keyed> chosen;
  for (const model::Source& s : apparatus.sources) {
    if (cited.count(s.id)) chosen.push_back({refs::source_sort_key(s), &s});
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const Keyed& a, const Keyed& b) {
    return refs::source_keys_before(a.key, a.source->id, b.key, b.source->id);
  });
  std::vector<BibliographyEntry> entries;
  entries.reserve(chosen.size());
  for (const Keyed& k : chosen)
    entries.push_back({k.source->id, refs::format_reference_body(*k.source, apparatus.style, terms)});
  return entries;
}

std::vector<model::ContentNode> bibliography_paragraphs(const std::vector<BibliographyEntry>& entries) {
  std::vector<model::ContentNode> nodes;
  nodes.reserve(entries.size());
  for (const BibliographyEntry& entry : entries) {
    model::Paragraph p;
    p.id = "bib-" + entry.source_id;
    p.runs = text_runs_from_markup(entry.text);
    nodes.emplace_back(std::move(p));
  }
  return nodes;
}

std::string page_range_text(std::string_view start, std::string_view end, bool collapse) {
  std::string full = std::string(start) + "\u2013" + std::string(end);
  if (!collapse) return full;
  const auto a = parse_folio_number(start);
  const auto b = parse_folio_number(end);
  // Ranges that keep the full end label: those with an end that is not a number, a start below
  // 100, a start on an even hundred ("200–204"), or an end that does not come after the start.
  if (!a || !b || *a < 100 || *a >= *b || *a % 100 == 0) return full;
  const std::string da = std::to_string(*a);
  const std::string db = std::to_string(*b);
  // The digits are compared place by place below, which needs equal lengths: 998 to 1002 stays in
  // full.
  if (da.size() != db.size()) return full;
  std::size_t differ = 0;
  while (differ < da.size() && da[differ] == db[differ]) ++differ;
  // Keeps the digits from the first difference on. For 101 to 108 two digits agree, one is kept,
  // and the result is "101–8"; for 1496 to 1504 three are kept, giving "1496–504". The end is
  // greater and equally long, so at least one digit differs.
  std::size_t keep = da.size() - differ;
  // From a start whose last two digits are 10 or more, at least two digits stay: 321 to 328 gives
  // "321–28", not "321–8".
  if (*a % 100 >= 10) keep = std::max<std::size_t>(keep, 2);
  // The shortened end is cut from the label itself, by characters rather than bytes, so it keeps
  // the label's own writing. The minimum below stops the cut from reaching past a label with fewer
  // characters than keep.
  const std::u32string end_chars = refs::decode(end);
  keep = std::min(keep, end_chars.size());
  return std::string(start) + "\u2013" +
         refs::encode(std::u32string_view(end_chars).substr(end_chars.size() - keep));
}

std::vector<ApparatusIndexEntry> build_index_entries(const model::ApparatusFile& apparatus,
                                                     const PageLabelMap& labels, const PageOrderMap& order) {
  // Marks that close a range. They are printed through the mark that opens it and get no locator
  // of their own.
  std::unordered_set<std::string> range_ends;
  for (const model::IndexMark& m : apparatus.index_marks)
    if (m.range_end_id) range_ends.insert(*m.range_end_id);

  std::vector<Building> building;
  // Holds positions, not pointers, because building may reallocate as it grows. Entries thus keep
  // the order in which their first marks appear.
  std::map<std::pair<std::string, std::optional<std::string>>, std::size_t> positions;
  for (const model::IndexMark& mark : apparatus.index_marks) {
    auto [it, fresh] = positions.try_emplace({mark.entry, mark.subentry}, building.size());
    if (fresh) building.push_back({mark.entry, mark.subentry, {}, {}, {}});
    Building& entry = building[it->second];
    // Gathered before the continues below, so a cross-reference counts even on a mark that closes
    // a range or has no label. Repeats are dropped and first-seen order is kept.
    for (const std::string& text : mark.see_also) {
      if (std::find(entry.see_also.begin(), entry.see_also.end(), text) == entry.see_also.end())
        entry.see_also.push_back(text);
    }
    if (mark.see) {
      // The first mark with a "see" decides its text; later ones are ignored, and none of these
      // marks yields a locator.
      if (!entry.see) entry.see = mark.see;
      continue;
    }
    if (range_ends.count(mark.id)) continue;
    const auto label = labels.find(mark.id);
    // Without a label there is nothing to print. On a first print pass the maps are empty, so no
    // mark gets past this point.
    if (label == labels.end()) continue;
    IndexLocator locator;
    locator.label = label->second;
    if (mark.range_end_id) {
      for (const model::IndexMark& end : apparatus.index_marks) {
        if (end.id != *mark.range_end_id) continue;
        const auto end_label = labels.find(end.id);
        // A range that starts and ends under one label, or whose end has no label, is listed by
        // the start label alone.
        if (end_label != labels.end() && end_label->second != label->second)
          locator.label =
              page_range_text(label->second, end_label->second, apparatus.index_settings.collapse_ranges);
        break;
      }
    }
    // The sort values come from the start label, even when locator.label already holds a range.
    // Comparing numbers puts "9" before "10", which comparing text would not.
    if (auto n = parse_folio_number(label->second)) {
      locator.label_kind = 1;
      locator.label_value = *n;
    } else if (auto r = roman_label(label->second)) {
      locator.label_kind = 0;
      locator.label_value = *r;
    }
    const auto page = order.find(mark.id);
    // Marks without a page all get 0 and tie, which leaves the order to the label. This is the
    // normal case for pageless formats, where the order map is empty.
    locator.page_order = page == order.end() ? 0 : page->second;
    locator.mark_id = mark.id;
    locator.principal = mark.principal;
    entry.locators.push_back(std::move(locator));
  }

  std::vector<ApparatusIndexEntry> entries;
  for (Building& b : building) {
    ApparatusIndexEntry entry{std::move(b.term), {}, std::move(b.see_also), {}, std::move(b.subentry),
                              std::move(b.see)};
    // A "see" sends the reader elsewhere, so locators gathered from other marks of the same entry
    // are not printed.
    if (!entry.see) {
      std::stable_sort(b.locators.begin(), b.locators.end(),
                       [](const IndexLocator& x, const IndexLocator& y) {
                         if (x.page_order != y.page_order) return x.page_order < y.page_order;
                         if (x.label_kind != y.label_kind) return x.label_kind < y.label_kind;
                         if (x.label_value != y.label_value) return x.label_value < y.label_value;
                         return x.label < y.label;
                       });
      std::vector<IndexLocator> merged;
      for (IndexLocator& l : b.locators) {
        // Several marks under one label are listed once. The first in sort order supplies the mark
        // id used for the link, and the label is principal if any of them is.
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const IndexLocator& m) { return m.label == l.label; });
        if (same == merged.end())
          merged.push_back(std::move(l));
        else
          same->principal = same->principal || l.principal;
      }
      for (const IndexLocator& l : merged) {
        // The two lists must grow together, since index_nodes uses one position for both.
        entry.locators.push_back(l.principal ? "{b}" + l.label + "{/b}" : l.label);
        entry.mark_ids.push_back(l.mark_id);
      }
    }
    // Drops entries with nothing to show, such as a term whose only marks have no label.
    if (!entry.locators.empty() || entry.see || !entry.see_also.empty()) entries.push_back(std::move(entry));
  }

  std::stable_sort(entries.begin(), entries.end(),
                   [](const ApparatusIndexEntry& a, const ApparatusIndexEntry& b) {
                     return domain::index_entry_order({a.term, a.subentry}, {b.term, b.subentry});
                   });
  return entries;
}

std::string index_cross_reference_text(const ApparatusIndexEntry& entry) {
  // "See" takes precedence: an entry that has both prints no "See also".
  if (entry.see) return "{i}See{/i} " + *entry.see;
  if (entry.see_also.empty()) return {};
  std::string out = "{i}See also{/i} ";
  for (std::size_t i = 0; i < entry.see_also.size(); ++i) {
    if (i) out += ", ";
    out += entry.see_also[i];
  }
  return out;
}

std::string_view bibliography_title(model::CitationStyle style) {
  switch (style) {
    case model::CitationStyle::ChicagoNote:
    case model::CitationStyle::Harvard:
      return "Bibliography";
    case model::CitationStyle::Mla:
      return "Works Cited";
    default:
      return "References";
  }
}

std::string index_letter_for_term(std::string_view term) {
  // Skips ahead to the first letter or digit, so leading punctuation does not matter: "(apple)"
  // files under "A" and "'1984'" under "#".
  for (char32_t c : refs::decode(term)) {
    const bool ascii_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    const bool ascii_digit = c >= U'0' && c <= U'9';
    if (ascii_letter || (c >= 0xAA && refs::is_letter(c))) return upper_case(std::u32string_view(&c, 1));
    if (ascii_digit || (c >= 0xB2 && refs::is_letter_or_number(c))) return "#";
  }
  return "#";
}

std::vector<model::ContentNode> index_nodes(const std::vector<ApparatusIndexEntry>& entries,
                                            const model::IndexSettings& settings, const LocatorLink& link) {
  std::vector<model::ContentNode> nodes;
  // Empty at the start, which differs from any string, so the first entry always gets a heading
  // when headings are on.
  std::optional<std::string> letter;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ApparatusIndexEntry& entry = entries[i];
    if (settings.letter_headings) {
      std::string l = index_letter_for_term(entry.term);
      // Compares with the last heading only, so entries must come sorted. A letter met again after
      // another one would get a second heading with the same id.
      if (l != letter) {
        model::Heading heading;
        heading.id = "index-letter-" + l;
        heading.level = 2;
        heading.text = l;
        nodes.emplace_back(std::move(heading));
        letter = std::move(l);
      }
    }
    // A sub-entry whose main term has no line of its own would stand under no term: the term
    // is printed alone above it.
    if (entry.subentry && (i == 0 || entries[i - 1].term != entry.term)) {
      model::Paragraph term;
      term.id = "index-" + std::to_string(i) + "-term";
      term.runs.emplace_back().text = entry.term;
      nodes.emplace_back(std::move(term));
    }
    model::Paragraph p;
    p.id = "index-" + std::to_string(i);
    const auto plain = [&](std::string text) {
      model::TextRun run;
      run.text = std::move(text);
      p.runs.push_back(std::move(run));
    };
    // The em space sets a sub-entry in from its main term.
    plain(entry.subentry ? "\u2003" + *entry.subentry : entry.term);
    for (std::size_t k = 0; k < entry.locators.size(); ++k) {
      plain(", ");
      // An empty LocatorLink must not be called, so it is tested first and then leaves each
      // locator unlinked.
      const std::optional<std::string> href = link ? link(entry.mark_ids[k]) : std::nullopt;
      // Markup can split one locator into several runs, and each of them needs the link for the
      // whole locator to be clickable.
      for (model::TextRun& run : text_runs_from_markup(entry.locators[k])) {
        run.href = href;
        p.runs.push_back(std::move(run));
      }
    }
    if (const std::string cross = index_cross_reference_text(entry); !cross.empty()) {
      plain(". ");
      for (model::TextRun& run : text_runs_from_markup(cross)) p.runs.push_back(std::move(run));
    }
    nodes.emplace_back(std::move(p));
  }
  return nodes;
}

model::Section apparatus_back_matter_section(std::string id, std::string role, std::string title,
                                             std::vector<model::ContentNode> nodes) {
  model::BackMatterBlock block;
  block.id = std::move(id);
  block.role = std::move(role);
  block.title = std::move(title);
  block.nodes = std::move(nodes);
  return block;
}

void append_apparatus_sections(std::vector<model::Section>& sections, const model::ApparatusFile& apparatus,
                               const ApparatusRenderState& state, const refs::CitationTerms& terms,
                               const PageLabelMap& labels, const PageOrderMap& order,
                               const LocatorLink& link) {
  if (apparatus.sources.empty() && apparatus.citations.empty() && apparatus.index_marks.empty()) return;
  std::vector<BibliographyEntry> bibliography = build_bibliography_entries(apparatus, terms);
  // cited_in_text covers the case where only citation runs changed. The same test is made in
  // append_apparatus_back_matter, and the two must agree.
  if (!state.cited_in_text && bibliography.empty() && apparatus.index_marks.empty()) return;
  if (!bibliography.empty())
    sections.push_back(apparatus_back_matter_section(kBibliographySectionId, "bibliography",
                                                     std::string(bibliography_title(apparatus.style)),
                                                     bibliography_paragraphs(bibliography)));
  // Depends on there being marks, not entries, so a first print pass with empty maps still gets
  // the titled index section, even if no entry results.
  if (!apparatus.index_marks.empty())
    sections.push_back(apparatus_back_matter_section(
        kIndexSectionId, "index", apparatus.index_settings.title,
        index_nodes(build_index_entries(apparatus, labels, order), apparatus.index_settings, link)));
}

void index_mark_link_targets(const std::vector<std::pair<std::string, std::string>>& marks,
                             std::unordered_map<std::string, std::string>& targets) {
  // Later pairs overwrite earlier ones here and in index_ordinal_labels. Both must do the same, or
  // a locator's number and its link would mean different occurrences.
  for (const auto& [mark_id, section_id] : marks)
    targets.insert_or_assign(mark_id, "section_" + section_id + ".xhtml#idx-" + mark_id);
}

// For the marks a, b, a the labels are a = "3" and b = "2"; the number 1 is then not used.
PageLabelMap index_ordinal_labels(const std::vector<std::pair<std::string, std::string>>& marks) {
  PageLabelMap labels;
  for (std::size_t n = 0; n < marks.size(); ++n)
    labels.insert_or_assign(marks[n].first, std::to_string(n + 1));
  return labels;
}

std::optional<model::Book> append_apparatus_back_matter(const model::Book& book,
                                                        const model::ApparatusFile& apparatus,
                                                        const std::optional<IndexMarkPageMaps>& page_maps) {
  if (apparatus.sources.empty() && apparatus.citations.empty() && apparatus.index_marks.empty())
    return std::nullopt;
  const refs::CitationTerms& terms = refs::localized_citation_terms(book.metadata.language);
  // Rendering works on this copy, so the caller's book keeps its citation runs and can be passed
  // in again for the next print pass.
  model::Book copy = book;
  ApparatusRenderState state;
  // Must come before everything below: it fills in cited_in_text and index_occurrences, which the
  // early return, the labels and the link targets are made from.
  render_apparatus(copy.sections, apparatus, state, terms);
  if (!state.cited_in_text && apparatus.index_marks.empty() &&
      build_bibliography_entries(apparatus, terms).empty())
    return std::nullopt;
  if (page_maps) {
    append_apparatus_sections(copy.sections, apparatus, state, terms, page_maps->labels,
                              page_maps->page_numbers, {});
    return copy;
  }
  const PageLabelMap labels = index_ordinal_labels(state.index_occurrences);
  std::unordered_map<std::string, std::string> targets;
  index_mark_link_targets(state.index_occurrences, targets);
  // Holds targets by reference, which is fine as the link is used only during the append call
  // below, while targets is still alive.
  const LocatorLink link = [&targets](const std::string& mark_id) -> std::optional<std::string> {
    const auto found = targets.find(mark_id);
    if (found == targets.end()) return std::nullopt;
    return found->second;
  };
  // With an empty order map all locators tie on page, so the ordinal labels alone put them in
  // reading order.
  append_apparatus_sections(copy.sections, apparatus, state, terms, labels, {}, link);
  return copy;
}

}  // namespace sorvel::domain::apparatus
