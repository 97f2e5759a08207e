// One bibliography entry: the full reference of a source in the book's citation style, with
// "{i}"/"{/i}" italic markers.
#pragma once

#include <string>

#include "model/apparatus/apparatus.hpp"
#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::domain::references {

// Whether the style sets a title of this kind of source in italics (else in quotation marks, or
// plain in APA and Vancouver).
bool italic_title(model::CitationStyle style, model::SourceKind kind);

// Never fails; a source without any usable field gives the empty text.
std::string format_reference_body(const model::Source& source, model::CitationStyle style,
                                  const CitationTerms& terms);

}  // namespace sorvel::domain::references
