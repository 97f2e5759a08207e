// The link rewriter of Markdown notes: World links ("[[id|label]]") and links to other notes
// (".md" destinations) are handed to a resolver, and what it answers replaces the link. Code,
// math, HTML, pictures and the texts of other links are never touched.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"

namespace sorvel::persistence {

inline constexpr std::size_t kNoteLinkLimit = 10'000;
inline constexpr std::string_view kNoteLinkLimitText = "Import exceeds 10,000 links in one note.";

// Start to end of every protected span, merged where they touch or overlap.
using ProtectedSpans = std::map<std::size_t, std::size_t>;
void add_protected_span(ProtectedSpans& spans, std::size_t start, std::size_t end);
void add_nonempty_protected_span(ProtectedSpans& spans, std::size_t start, std::size_t end);

// "%XX" escapes decoded; a malformed escape or a result that is not UTF-8 fails.
std::optional<std::string> percent_decode_link(std::string_view text);

// (target, label) to the replacement text, or nothing to leave the link as written.
using LinkResolver =
    std::function<std::optional<std::string>(const std::string& target, const std::string& label)>;

// Where a link the resolver is asked about stands in the note, and whether it is a wiki link
// ("[[target|label]]") or a Markdown link to a note.
struct LinkSite {
  SourceSpan span;
  bool wiki = false;
};
using SitedLinkResolver = std::function<std::optional<std::string>(
    const std::string& target, const std::string& label, const LinkSite& site)>;

// A wiki link as the rewriter reads it; the views point into the note.
struct WikiLink {
  SourceSpan span;
  std::string_view target, label;
};

// The note's wiki links that the rewriter hands to its resolver, in the note's order: none in
// code, math, HTML, a picture or another link's text, none escaped, no inclusion. At most one
// past the link limit.
std::vector<WikiLink> wiki_links(std::string_view note);

// Import: the Markdown import's resolver answers "[[id|label]]" for a target it resolves and
// records any other target as unresolved; such links stay as written.
Result<std::string> rewrite_links_for_import(std::string_view note, const LinkResolver& resolve);
Result<std::string> rewrite_links_for_import(std::string_view note, const SitedLinkResolver& resolve);

// Export: a link whose target is an entry id is written to the entry's file stem.
Result<std::string> rewrite_links_for_export(std::string_view note,
                                             const std::map<std::string, std::string>& stems);

}  // namespace sorvel::persistence
