// References of one package rewrite: the shared record of which files are used, the rewrite
// of a single reference to a renamed file, and a narrow CSS scanner that finds "url(" tokens
// and "@import" strings. Whatever the scanner cannot rewrite with certainty is refused, so a
// rewritten book never points at a file that is no longer there.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "json/result.hpp"

namespace sorvel::exporting::shrink {

struct RewriteContext {
  const std::unordered_map<std::string, std::string>& renames;
  const std::unordered_set<std::string>& drops;
  // Targets under their new names.
  std::unordered_set<std::string> used_resources;
  std::unordered_set<std::string> referenced_resources;
};

// The reference to write in place of `reference` (written in the entry `base_path`, its name
// before renaming); records its target, as used when `marks_use`.
Result<std::string> rewrite_reference(RewriteContext& context, std::string_view base_path,
                                      std::string_view reference, bool marks_use);

// The CSS text with every URL token rewritten (in the one form url("...")) and every "@import"
// string rewritten; the rest copied as it stands.
Result<std::string> rewrite_css_references(RewriteContext& context, std::string_view base_path, std::string_view css);

// Scanner helpers, exposed for their own tests.
Result<std::size_t> skip_css_string(std::string_view css, std::size_t quote);
Result<std::size_t> css_escape_end(std::string_view css, std::size_t backslash);
Result<std::string> unescape_css(std::string_view value);
std::string escape_css_string(std::string_view value);

}  // namespace sorvel::exporting::shrink
