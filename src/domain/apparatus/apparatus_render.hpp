// The apparatus rendered into the export copy of a book: citation runs become in-text citations
// or numbered footnotes, the cited sources a sorted bibliography, the index marks an index with
// page ranges and cross-references.
//
// How an exporter uses it (nothing here reads or writes a file; load the apparatus with
// persistence::load_apparatus_file):
//
//   EPUB, HTML, DOCX and the other formats without pages: one call,
//       append_apparatus_back_matter(book, apparatus, std::nullopt)
//     which answers a copy of the book with its citations rendered and the bibliography and index
//     appended as back matter (or nothing when it needs no change); index locators are occurrence
//     numbers linked to "section_<id>.xhtml#idx-<markId>".
//
//   PDF, where page labels are known only after layout: the same call on every composition pass,
//       append_apparatus_back_matter(book, apparatus, page_maps)
//     with the page label and page number each index mark fell on in the pass before (two empty
//     maps on a first pass); the locators are those labels, unlinked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::domain::apparatus {

// The note a citation makes under a notes style has this before the citation's id.
inline constexpr std::string_view kCitationNoteIdPrefix = "cite-";

inline constexpr const char* kBibliographySectionId = "__apparatus_bibliography__";
inline constexpr const char* kIndexSectionId = "__apparatus_index__";

// What one rendering pass gathers: (index-mark id, section id) in text order, the note counter of
// the whole book, whether any citation run was resolved, and the ids of the notes it made.
struct ApparatusRenderState {
  std::vector<std::pair<std::string, std::string>> index_occurrences;
  std::uint32_t note_counter = 0;
  bool cited_in_text = false;
  std::unordered_set<std::string> note_ids;
};

struct BibliographyEntry {
  std::string source_id;
  std::string text;  // with inline markup
  bool operator==(const BibliographyEntry&) const = default;
};

struct ApparatusIndexEntry {
  std::string term;
  std::vector<std::string> locators;  // with inline markup: a principal page in bold
  std::vector<std::string> see_also;
  std::vector<std::string> mark_ids;  // one per locator
  std::optional<std::string> subentry;
  std::optional<std::string> see;
  bool operator==(const ApparatusIndexEntry&) const = default;
};

// Keyed by index-mark id: the label a mark is listed under, and the order of its page.
using PageLabelMap = std::unordered_map<std::string, std::string>;
using PageOrderMap = std::unordered_map<std::string, std::uint32_t>;
// The link of one locator, given the mark id; none leaves the locator unlinked.
using LocatorLink = std::function<std::optional<std::string>(const std::string& mark_id)>;

// Renders every citation run of the sections (volumes entered, parts skipped) in the apparatus
// style; in the note style each becomes a superscript number with its footnote appended at the
// end of its section, every footnote under an id of its own ("cite-" and the citation's id, then
// "-2", "-3" ... for the same citation again). Unresolvable runs stay as they are.
void render_apparatus(std::vector<model::Section>& sections, const model::ApparatusFile& apparatus,
                      ApparatusRenderState& state, const references::CitationTerms& terms);

// The sources that some citation points at, each once, in bibliography order.
std::vector<BibliographyEntry> build_bibliography_entries(const model::ApparatusFile& apparatus,
                                                          const references::CitationTerms& terms);

// One paragraph per entry, id "bib-<sourceId>".
std::vector<model::ContentNode> bibliography_paragraphs(const std::vector<BibliographyEntry>& entries);

std::vector<ApparatusIndexEntry> build_index_entries(const model::ApparatusFile& apparatus,
                                                     const PageLabelMap& labels, const PageOrderMap& order);

// "{i}See{/i} …" or "{i}See also{/i} …, …"; empty when the entry has neither.
std::string index_cross_reference_text(const ApparatusIndexEntry& entry);

// "101–8": the shortened end of a page range (also used when ranges are not collapsed: the full
// end label then).
std::string page_range_text(std::string_view start, std::string_view end, bool collapse);

// "Bibliography", "References" or "Works Cited", by style.
std::string_view bibliography_title(model::CitationStyle style);

// The letter an index term files under: its first letter upper-cased, "#" for a number or none.
std::string index_letter_for_term(std::string_view term);

// The index section's paragraphs (and letter headings when asked).
std::vector<model::ContentNode> index_nodes(const std::vector<ApparatusIndexEntry>& entries,
                                            const model::IndexSettings& settings, const LocatorLink& link);

// A generated back-matter section: the id, role, title and nodes given, every other field absent.
model::Section apparatus_back_matter_section(std::string id, std::string role, std::string title,
                                             std::vector<model::ContentNode> nodes);

// Appends the bibliography (when an entry results) and the index (when there are index marks) as
// back matter, unless nothing at all is rendered (see append_apparatus_back_matter).
void append_apparatus_sections(std::vector<model::Section>& sections, const model::ApparatusFile& apparatus,
                               const ApparatusRenderState& state, const references::CitationTerms& terms,
                               const PageLabelMap& labels, const PageOrderMap& order,
                               const LocatorLink& link);

// Each index mark's link target in the EPUB, from (mark id, section id) pairs in reading order:
// "section_" + section id + ".xhtml#idx-" + mark id, a mark met again linking to its later place.
void index_mark_link_targets(const std::vector<std::pair<std::string, std::string>>& marks,
                             std::unordered_map<std::string, std::string>& targets);

// Each index mark's locator in the EPUB, from the same pairs: its place among them counted from 1,
// as decimal text, a mark met again taking its later place.
PageLabelMap index_ordinal_labels(const std::vector<std::pair<std::string, std::string>>& marks);

// Keyed by index-mark id, from a composed print pass: the label of the page the mark fell on and
// that page's number (both empty before the first pass).
struct IndexMarkPageMaps {
  PageLabelMap labels;
  PageOrderMap page_numbers;
};

// A copy of the book with its citations rendered and the bibliography and index appended after its
// last section; nothing when the apparatus leaves the book as it is (no source, citation or index
// mark; or no citation resolved, no source cited and no index mark). With page maps (print) the
// locators are the maps' labels, unlinked; without (pageless formats) each mark is numbered by its
// occurrence and linked into its section's document, its last occurrence deciding both.
std::optional<model::Book> append_apparatus_back_matter(const model::Book& book,
                                                        const model::ApparatusFile& apparatus,
                                                        const std::optional<IndexMarkPageMaps>& page_maps);

}  // namespace sorvel::domain::apparatus
