/*
 * Builds a copy of a note in which the links a resolver answers are replaced. A scan of the note
 * yields the spans where no link may be read, kept as sorted ranges that never touch. Markdown
 * links go first and their spans join the protected ones; only then is the raw text searched for
 * wiki links outside them, so the two passes cannot be swapped. Replacements hold offsets into the
 * original note and are spliced in at the end.
 */
#include "src/persistence/world/markdown/links/markdown_links.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "json/utf8/digit_values.hpp"
#include "src/persistence/world/markdown/links/markdown_link_texts.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"

namespace sorvel::persistence {

// Stored spans are kept apart, so at most one that begins before start can reach it, and only that
// one is checked on the left. Adding 5 to 8 to {2:5, 8:10} takes in 2 to 5, then 8 to 10, and
// leaves {2:10}.
void add_protected_span(ProtectedSpans& spans, std::size_t start, std::size_t end) {
  auto below = spans.lower_bound(start);
  if (below != spans.begin()) {
    auto previous = std::prev(below);
    if (previous->second >= start) {
      start = previous->first;
      end = std::max(end, previous->second);
      spans.erase(previous);
    }
  }
  for (auto it = spans.lower_bound(start); it != spans.end() && it->first <= end;) {
    end = std::max(end, it->second);
    it = spans.erase(it);
  }
  spans[start] = end;
}

void add_nonempty_protected_span(ProtectedSpans& spans, std::size_t start, std::size_t end) {
  if (start < end) add_protected_span(spans, start, end);
}

std::optional<std::string> percent_decode_link(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must be there: "%4" fails here, while "%41" gives "A".
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = json::hex_digit(text[i + 1]), low = json::hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Checked on the whole result, because one character may take several escapes: "%C3%A9" is the
  // two bytes of "é".
  if (!json::is_valid_utf8(out)) return std::nullopt;
  return out;
}

namespace {

struct Replacement {
  std::size_t start, end;
  std::string text;
};

// The spans are sorted and disjoint, so the last one beginning before end also reaches furthest,
// and one look decides. Touching is no overlap: 2 to 5 leaves 5 to 9 free.
bool overlaps_protected(const ProtectedSpans& spans, std::size_t start, std::size_t end) {
  auto it = spans.lower_bound(end);
  if (it == spans.begin()) return false;
  --it;
  return it->second > start;
}

// Link reference definitions, code, math, HTML and pictures: no link is read inside them.
ProtectedSpans literal_spans(const MarkdownScan& scan) {
  ProtectedSpans spans;
  for (const auto& span : scan.definitions) add_protected_span(spans, span.start, span.end);
  for (const auto& span : scan.code_blocks) add_protected_span(spans, span.start, span.end);
  for (const auto& span : scan.inline_literals) add_protected_span(spans, span.start, span.end);
  for (const auto& image : scan.images) add_protected_span(spans, image.span.start, image.span.end);
  return spans;
}

// Found in the raw text, not in the parse: "[[" up to the next "]]", whatever lies between.
std::vector<WikiLink> wiki_links_outside(std::string_view note, const ProtectedSpans& spans) {
  std::vector<WikiLink> links;
  // Runs to one link past the limit, so a caller that counts can tell a full note from one with
  // too many.
  for (std::size_t at = 0; links.size() <= kNoteLinkLimit;) {
    const std::size_t open = note.find("[[", at);
    if (open == std::string_view::npos) break;
    const std::size_t close = note.find("]]", open + 2);
    if (close == std::string_view::npos) break;
    const std::size_t end = close + 2;
    // Set before the checks, so a refused candidate is skipped whole: in "[[a [[b]]" the inner
    // "[[b]]" is not tried again.
    at = end;
    std::size_t slashes = 0;
    while (slashes < open && note[open - 1 - slashes] == '\\') ++slashes;
    // An odd run of backslashes escapes the bracket; an even run is only escaped backslashes, and
    // the link stands.
    if (slashes % 2 == 1) continue;
    if (overlaps_protected(spans, open, end)) continue;
    if (open > 0 && note[open - 1] == '!') continue;
    const std::string_view inner = note.substr(open + 2, close - open - 2);
    if (inner.find_first_of("\n\r[]") != std::string_view::npos) continue;
    // Only the first bar divides: "id|a|b" has the label "a|b". Without a bar the target is its
    // own label.
    const std::size_t bar = inner.find('|');
    links.push_back({{open, end},
                     bar == std::string_view::npos ? inner : inner.substr(0, bar),
                     bar == std::string_view::npos ? inner : inner.substr(bar + 1)});
  }
  return links;
}

}  // namespace

std::vector<WikiLink> wiki_links(std::string_view note) {
  const MarkdownScan scan = scan_markdown(note, true);
  ProtectedSpans spans = literal_spans(scan);
  for (const auto& link : scan.links) add_protected_span(spans, link.span.start, link.span.end);
  return wiki_links_outside(note, spans);
}

Result<std::string> rewrite_links_for_import(std::string_view note, const LinkResolver& resolve) {
  return rewrite_links_for_import(note, [&](const std::string& target, const std::string& label,
                                            const LinkSite&) { return resolve(target, label); });
}

Result<std::string> rewrite_links_for_import(std::string_view note, const SitedLinkResolver& resolve) {
  const MarkdownScan scan = scan_markdown(note, true);
  ProtectedSpans spans = literal_spans(scan);

  std::vector<Replacement> replacements;
  // Shared by both passes, so the limit holds for Markdown and wiki links together.
  std::size_t counted = 0;
  std::vector<const ScannedLink*> links;
  for (const auto& link : scan.links) links.push_back(&link);
  // In source order, a link that starts inside an earlier one finds that one already protected.
  std::sort(links.begin(), links.end(),
            [](const ScannedLink* a, const ScannedLink* b) { return a->span.start < b->span.start; });
  // A link's text and plainness as the parser's events give them (an underscore inside a word or
  // a lone star is text), found by where the first event of its text stands.
  const std::vector<ParsedLinkText> parsed = anchored_link_texts(note, true);
  const auto parsed_text = [&](const ScannedLink& link) {
    return link_text_within(parsed, link.span.start, link.span.end);
  };
  for (const ScannedLink* link : links) {
    // The whole link is protected even where code or math inside its text was protected first,
    // so a wiki link in the rest of its text stays as written. A link inside a picture is part of
    // the picture and no candidate.
    const bool inside_other = overlaps_protected(spans, link->span.start, link->span.end);
    // Added only after the overlap test, or the link would be found to overlap itself.
    add_protected_span(spans, link->span.start, link->span.end);
    const ParsedLinkText* read = parsed_text(*link);
    if (inside_other || link->has_title || !(read ? read->plain : link->plain_text)) continue;
    const auto decoded = percent_decode_link(link->destination);
    if (!decoded) continue;
    if (!json::ascii_lower(*decoded).ends_with(".md") || decoded->find(':') != std::string::npos) continue;
    if (++counted > kNoteLinkLimit) return make_error(std::string(kNoteLinkLimitText));
    if (auto answer = resolve(*decoded, read ? read->text : link->text, {link->span, false}))
      replacements.push_back({link->span.start, link->span.end, std::move(*answer)});
  }

  // By now the spans hold the literals and every scanned Markdown link, the same set that
  // wiki_links builds.
  for (const WikiLink& link : wiki_links_outside(note, spans)) {
    if (++counted > kNoteLinkLimit) return make_error(std::string(kNoteLinkLimitText));
    if (auto answer = resolve(std::string(link.target), std::string(link.label), {link.span, true}))
      replacements.push_back({link.span.start, link.span.end, std::move(*answer)});
  }

  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  std::string out;
  std::size_t copied = 0;
  for (const auto& replacement : replacements) {
    // Copied is the end of the last replaced link; a replacement starting before it would cut into
    // text already replaced, so the earlier one wins.
    if (replacement.start < copied) continue;
    out.append(note.substr(copied, replacement.start - copied));
    out.append(replacement.text);
    copied = replacement.end;
  }
  out.append(note.substr(copied));
  return out;
}

// The target must equal an id exactly, and any other link stays as written. With the id "e1"
// stored as "Ann-0123", "[[e1|her]]" becomes "[[Ann-0123|her]]", and a bare "[[e1]]" becomes
// "[[Ann-0123|e1]]".
Result<std::string> rewrite_links_for_export(std::string_view note,
                                             const std::map<std::string, std::string>& stems) {
  return rewrite_links_for_import(
      note, [&](const std::string& target, const std::string& label) -> std::optional<std::string> {
        const auto found = stems.find(target);
        if (found == stems.end()) return std::nullopt;
        return "[[" + found->second + "|" + label + "]]";
      });
}

}  // namespace sorvel::persistence
