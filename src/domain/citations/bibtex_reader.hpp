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

// Names cut at " and " (ASCII case ignored) outside braces; "others" and empty pieces give no
// name.
std::vector<model::Contributor> split_bibtex_names(std::string_view raw);

// Braces dropped, \# \$ \% \& \_ unescaped, "---" and "--" made dashes, white space collapsed.
std::string clean_bibtex_value(std::string_view text);

}  // namespace sorvel::domain::references
