// The apparatus in print: the export copy of the book with its citations rendered, and per
// composition pass the bibliography and index appended, the index locators taken from the page
// labels an earlier pass recorded for each index mark.
#pragma once

#include <optional>

#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

struct ApparatusCopy {
  model::Book book;  // citations rendered; the generated sections come and go per pass
  model::ApparatusFile apparatus;
  domain::apparatus::ApparatusRenderState state;
};

// None when the apparatus leaves the book as it is: nothing in it, or no citation resolved, no
// source cited and no index mark. The book is composed unchanged then.
std::optional<ApparatusCopy> render_print_apparatus(const model::Book& book, model::ApparatusFile apparatus);

// The bibliography and index appended for one pass, before the book's notes section when it
// closes the book (the notes come last); the locators are the labels the pass before recorded
// for the marks (two empty maps on a first pass). Answers how many sections were appended.
std::size_t append_print_back_matter(ApparatusCopy& copy, const IndexPageMaps& index_page_maps);

// Takes the sections of append_print_back_matter off again.
void remove_print_back_matter(ApparatusCopy& copy, std::size_t appended);

}  // namespace sorvel::print
