// The BibTeX reader of the bibliography import: entries become Sources, damage becomes
// warnings. No string macros, cross references or LaTeX beyond a few escapes and dashes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/domain/citations/reference_fields.hpp"

namespace sorvel::domain::references {

// Never fails: a result without sources carries a warning.
ReferenceImport read_bibtex_entries(std::string_view text);

// Whether some at sign starts an entry head ("string", "comment" and "preamble" included).
bool looks_like_bibtex(std::string_view text);

struct BibtexEntryHead {
  std::string type;       // lower-cased
  std::size_t delimiter;  // position of "{" or "("
};
std::optional<BibtexEntryHead> read_bibtex_entry_head(std::u32string_view chars, std::size_t at);

// Names cut at "and" (ASCII case ignored) between white space, outside braces; every piece, an
// empty one and "others" too, is one contributor (contributor_from_bibtex_name).
std::vector<model::Contributor> split_bibtex_names(std::string_view raw);

// One piece of a name list, trimmed: wholly in braces it is a literal name, otherwise a person's
// name split into family and given.
model::Contributor contributor_from_bibtex_name(std::string_view piece);

// Braces dropped, \# \$ \% \& \_ unescaped, "---" and "--" made dashes, white space collapsed.
std::string clean_bibtex_value(std::string_view text);

}  // namespace sorvel::domain::references
