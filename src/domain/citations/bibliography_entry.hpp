// One bibliography entry: the full reference of a source in the book's citation style, with
// "{i}"/"{/i}" italic markers.
#pragma once

#include <string>

#include "model/apparatus/apparatus.hpp"
#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::domain::references {

// Never fails; a source without any usable field gives the empty text.
std::string format_reference_body(const model::Source& source, model::CitationStyle style,
                                  const CitationTerms& terms);

}  // namespace sorvel::domain::references
