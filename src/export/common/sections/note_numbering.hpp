// Footnotes renumbered in the order the text first refers to them, through the whole book or
// afresh in every chapter, as the active style profile asks. The EPUB and the print composition
// number a copy of the book before they render it; the stored book never changes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/book/book.hpp"
#include "src/domain/apparatus/node_runs.hpp"

namespace sorvel::exporting {

// The runs numbering finds references in (the apparatus finds its marks in the same ones).
using domain::apparatus::node_text_runs;

// The marker the author gave each footnote, by id: front matter, chapters and back matter in
// order (parts and volumes contribute nothing); of two notes sharing an id, the later one's.
using FootnoteMarkers = std::unordered_map<std::string, std::string>;
FootnoteMarkers footnote_markers_by_id(std::span<const model::Section> sections);
// Its step over a slice of sections, adding to `markers`.
void collect_footnote_markers(std::span<const model::Section> sections, FootnoteMarkers& markers);

// The renumbered copy, or nothing when the profile asks for no numbering ("continuous" or
// "per_chapter", trimmed, exactly) or the book has no footnote outside its volumes. A book holding
// citation notes ("cite-" ids, in a volume or not) is numbered continuously when no numbering is
// asked for, and its volumes' chapters are numbered in place with the rest (a per-chapter count
// restarting at each); without citation notes volumes keep their markers.
std::optional<model::Book> number_notes(const model::Book& book);
// The same, for the documents that keep the author's markers (HTML and the plain manuscripts):
// numbered only when the book holds citation notes, which would otherwise show the number of one
// of the book's own notes.
std::optional<model::Book> number_notes_beside_citations(const model::Book& book);

}  // namespace sorvel::exporting
