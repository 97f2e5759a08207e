/*
 * Rewrites page text in two separate passes, one for pictures and one for links. Each pass scans
 * the Markdown, gathers replacements as byte ranges of the unchanged source and applies them
 * together at the end, so no offset shifts while it works. A target is percent-decoded, resolved
 * against the page's folder and then looked up: pictures among the export's files, links in an
 * index that must be built from the page paths beforehand. The link limit is counted from the
 * report passed in, so it spans several pages only while they share one report.
 */
#include "src/persistence/world_markdown/outside/notion/notion_links.hpp"

#include <algorithm>
#include <iterator>

#include "src/persistence/files/content_hash.hpp"
#include "src/persistence/world_markdown/markdown_links.hpp"
#include "src/persistence/world_markdown/markdown_scan.hpp"
#include "src/persistence/world_portable_media/portable_image_links.hpp"

namespace sorvel::persistence::notion {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_ascii_punctuation(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool ascii_word(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes ASCII letters only, so UTF-8 sequences and the byte length stay as they were.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Only `text` is lowered, so `ending` must already be in lower case or it can never match.
bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && lower_ascii(text.substr(text.size() - ending.size())) == ending;
}

// A C0 control, DEL or a C1 control (U+0080 to U+009F, two bytes in UTF-8).
bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F. The same lead byte with 0xA0 or
    // above is an ordinary character, such as a no-break space, and passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

// The first path to claim a key is stored, and a different path claiming it later empties the
// value. An emptied value differs from every path, so a third claim cannot revive the key. The
// same path may claim a key twice without harm, which happens when a name has no extension to
// strip.
void insert_key(std::map<std::string, std::optional<std::string>>& keys, const std::string& key,
                const std::string& path) {
  auto [it, added] = keys.emplace(key, path);
  if (!added && it->second != path) it->second.reset();
}

// Tests the half-open range from `start` to `end` against the last span that begins before `end`.
// Touching is not overlapping: a span 5 to 10 does not overlap a range starting at 10.
bool overlaps(const ProtectedSpans& spans, std::size_t start, std::size_t end) {
  auto it = spans.lower_bound(end);
  if (it == spans.begin()) return false;
  return std::prev(it)->second > start;
}

// A half-open byte range of the source text and what takes its place. With `start` equal to `end`
// nothing is removed and the text is inserted there.
struct Replacement {
  std::size_t start, end;
  std::string text;
};

// Copies the source between the replacements in order of their start. The sort is stable, so of
// two that start at the same byte the one added first is applied first.
std::string apply(std::string_view text, std::vector<Replacement> replacements) {
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  std::string out;
  std::size_t copied = 0;
  for (const auto& replacement : replacements) {
    // A replacement that starts inside one already applied is dropped; otherwise the length
    // computed below would wrap around. One that starts exactly where the last ended is still
    // applied.
    if (replacement.start < copied) continue;
    out.append(text.substr(copied, replacement.start - copied));
    out.append(replacement.text);
    copied = replacement.end;
  }
  out.append(text.substr(copied));
  return out;
}

// A target as the review lists it: "data:…" for data addresses, else at most 240 characters.
std::string shortened_target(std::string_view target) {
  if (target.size() >= 5 && lower_ascii(target.substr(0, 5)) == "data:") return "data:…";
  std::size_t at = 0, characters = 0;
  while (at < target.size() && characters < 240) {
    const auto lead = static_cast<unsigned char>(target[at]);
    // The lead byte gives the length of the UTF-8 sequence, so the cut never splits a well-formed
    // character. A sequence broken off at the end can carry `at` past the size, which the test
    // after the loop covers.
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++characters;
  }
  // A target of exactly 240 characters ends here and gets no ellipsis; one of 241 is cut.
  if (at >= target.size()) return std::string(target);
  return std::string(target.substr(0, at)) + "…";
}

// Converted and unresolved links count together towards the limit. The check comes before the
// entry is added, so the 10,000th link is accepted and the next one fails.
Result<void> report_unresolved_link(const std::string& page, std::string_view target, LinkIssueReason reason,
                                    NoteConversionReport& report) {
  if (report.converted_links + report.unresolved_links.size() >= kExportLinkLimit)
    return make_error(kExportLinksExceeded);
  report.unresolved_links.push_back({page, shortened_target(target), reason});
  return {};
}

// Answers the World link, or an empty optional when the link was reported and has to stay as
// written. An error means only that the link limit is used up.
Result<std::optional<std::string>> resolve_note_link(const std::string& page, const std::string& target,
                                                     const std::string& label, const NoteLinkIndex& index,
                                                     NoteConversionReport& report) {
  // The converted branch below adds to the count without passing through report_unresolved_link,
  // so the limit has to be checked here as well.
  if (report.converted_links + report.unresolved_links.size() >= kExportLinkLimit)
    return make_error(kExportLinksExceeded);
  // Stands when the label or the path itself is unusable; the lookup below replaces it once the
  // target has resolved to a path.
  LinkIssueReason reason = LinkIssueReason::Unsupported;
  // The label is placed inside "[[id|label]]", where a closing bracket or a line end would break
  // the link.
  if (!label.empty() && label.find_first_of("\n\r]") == std::string::npos) {
    if (const auto path = resolve_notion_relative_path(page, target)) {
      const auto found = index.by_path.find(*path);
      if (found == index.by_path.end()) {
        reason = LinkIssueReason::Missing;
      } else if (!found->second) {
        reason = LinkIssueReason::Ambiguous;
      } else {
        ++report.converted_links;
        // The id is made from the indexed page path, not from the target as written. A link to
        // "A/Note" and one to "A/Note.md" therefore lead to the same entry.
        return std::optional<std::string>("[[" + notion_entry_id(*found->second) + "|" + label + "]]");
      }
    }
  }
  if (auto reported = report_unresolved_link(page, target, reason, report); !reported)
    return std::move(reported).take_error();
  return std::optional<std::string>();
}

// Encodes the characters that would end a double-quoted Markdown title, start an escape or entity
// in it, or break its line. Each source character is handled once, so the "&" of an entity written
// here is not encoded again.
std::string title_attribute(std::string_view title) {
  std::string out;
  for (const char c : title) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '\\':
        out += "&#92;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Stepping onto the escaped character and appending it at once keeps it from being read as a
    // new escape: two backslashes give one. A backslash before a letter stays.
    if (text[i] == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) ++i;
    out += text[i];
  }
  return out;
}

struct ImageParts {
  std::string alt;    // inline Markdown of the image's text
  std::string title;  // empty when it has none
};

// The text and title of the image whose source is `image` (starting with "![").
ImageParts image_parts(std::string_view image) {
  ImageParts parts;
  // Starts after "![" with that bracket counted as open, so nested brackets in the text do not end
  // it. A trailing backslash can push `i` past the end, hence the std::min below.
  std::size_t i = 2;
  int depth = 1;
  for (; i < image.size(); ++i) {
    if (image[i] == '\\') {
      ++i;
      continue;
    }
    if (image[i] == '[') ++depth;
    if (image[i] == ']' && --depth == 0) break;
  }
  parts.alt = std::string(image.substr(2, std::min(i, image.size()) - 2));
  if (++i >= image.size() || image[i] != '(') return parts;  // a reference image
  ++i;
  while (i < image.size() && is_blank(image[i])) ++i;
  // A destination in angle brackets may contain spaces and parentheses, so it ends only at an
  // unescaped ">".
  if (i < image.size() && image[i] == '<') {
    for (++i; i < image.size() && image[i] != '>'; ++i)
      if (image[i] == '\\') ++i;
    ++i;
  } else {
    for (int parens = 0; i < image.size() && !is_blank(image[i]); ++i) {
      if (image[i] == '\\') {
        ++i;
        continue;
      }
      if (image[i] == '(') ++parens;
      // The closing parenthesis of the image is the one with no partner inside the destination. In
      // "a(b).png)" the first ")" lowers the count from 1 to 0 and the last one stops the loop.
      if (image[i] == ')' && parens-- == 0) break;
    }
  }
  while (i < image.size() && is_blank(image[i])) ++i;
  // Anything else here, usually the closing parenthesis, means the image has no title.
  if (i < image.size() && (image[i] == '"' || image[i] == '\'' || image[i] == '(')) {
    const char close = image[i] == '(' ? ')' : image[i];
    const std::size_t start = ++i;
    for (; i < image.size() && image[i] != close; ++i)
      if (image[i] == '\\') ++i;
    parts.title = unescape(image.substr(start, std::min(i, image.size()) - start));
  }
  return parts;
}

bool shown_image_extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string extension = lower_ascii(dot == std::string_view::npos ? path : path.substr(dot + 1));
  return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "webp" ||
         extension == "svg";
}

// The name depends on the path alone, so every use of one picture gets the same asset. The hash
// covers the path in its own case; only the extension is lowered.
std::string asset_name(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return "notion-" + content_hash_hex(path) + "." +
         lower_ascii(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

// "<" + a tag or an autolink; answers the end and whether it is an autolink.
std::optional<std::pair<std::size_t, bool>> angle_span(std::string_view text, std::size_t at) {
  const std::size_t close = text.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inner = text.substr(at + 1, close - at - 1);
  // Blanks or "<" inside rule out an autolink, so this is a tag or nothing: `<a href="x">` is a
  // tag, while the "<" in "a < b > c" stays text.
  if (inner.empty() || inner.find_first_of(" \t\n<") != std::string_view::npos) {
    const char first = inner.empty() ? ' ' : inner.front();
    const bool tag = ascii_word(first) || first == '/' || first == '!' || first == '?';
    if (!tag) return std::nullopt;
    return std::make_pair(close + 1, false);
  }
  std::size_t scheme = 0;
  while (scheme < inner.size() &&
         (ascii_word(inner[scheme]) || inner[scheme] == '+' || inner[scheme] == '.' || inner[scheme] == '-'))
    ++scheme;
  // An autolink needs a scheme of at least two characters before a colon, or an "@". "<https:x>"
  // qualifies, while "<br/>" falls through to the tag test.
  const bool autolink = (scheme >= 2 && scheme < inner.size() && inner[scheme] == ':') ||
                        inner.find('@') != std::string_view::npos;
  const char first = inner.front();
  if (!autolink && !(ascii_word(first) || first == '/' || first == '!' || first == '?')) return std::nullopt;
  return std::make_pair(close + 1, autolink);
}

}  // namespace

// Each page is entered with and without its extension. With "A/Note.md" and "A/Note.csv" both
// present, "A/Note" becomes ambiguous, yet each full path still finds its own page.
NoteLinkIndex build_note_link_index(const std::vector<std::string>& page_paths) {
  NoteLinkIndex index;
  for (const auto& path : page_paths) {
    insert_key(index.by_path, path, path);
    insert_key(index.by_path, strip_notion_extension(path), path);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    insert_key(index.by_name, name, path);
    // Only ".md" is dropped here, so "Note.csv" does not compete with "Note.md" for the bare name
    // "Note".
    insert_key(index.by_name, ends_with_ignoring_case(name, ".md") ? name.substr(0, name.size() - 3) : name,
               path);
  }
  return index;
}

std::string strip_notion_extension(std::string_view name) {
  if (ends_with_ignoring_case(name, ".md")) return std::string(name.substr(0, name.size() - 3));
  if (ends_with_ignoring_case(name, ".csv")) return std::string(name.substr(0, name.size() - 4));
  return std::string(name);
}

std::optional<std::string> notion_id_from_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string stem =
      strip_notion_extension(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // A space must come before the id, so a file name made of the 32 digits alone gives no id.
  const std::size_t space = stem.rfind(' ');
  if (space == std::string::npos) return std::nullopt;
  const std::string id = stem.substr(space + 1);
  if (id.size() != 32 || !std::all_of(id.begin(), id.end(), is_hex)) return std::nullopt;
  return lower_ascii(id);
}

std::string notion_entry_id(std::string_view path) {
  // An id taken from the file name does not depend on the folder, while the fallback changes with
  // any change to the path.
  if (auto id = notion_id_from_path(path)) return "notion-page-" + *id;
  return "notion-path-" + content_hash_hex(path);
}

// Expects an already percent-decoded target. From "A/B/Page.md", "../C/x.md" starts with the
// folders A and B, drops B and gives "A/C/x.md". Refusing ":" keeps out addresses with a scheme,
// and "#" and "?" keep out fragments and queries.
std::optional<std::string> resolve_notion_relative_path(std::string_view page, std::string_view target) {
  if (target.empty() || target.front() == '/' || target.back() == '/' ||
      target.find_first_of("#:?[\\]|") != std::string_view::npos || has_control(target))
    return std::nullopt;
  std::vector<std::string_view> segments;
  for (std::size_t start = 0;;) {
    const std::size_t slash = page.find('/', start);
    // The part after the last slash is the page's own file name and is not a folder, so it is left
    // out.
    if (slash == std::string_view::npos) break;
    segments.push_back(page.substr(start, slash - start));
    start = slash + 1;
  }
  for (std::size_t start = 0; start <= target.size();) {
    std::size_t slash = target.find('/', start);
    if (slash == std::string_view::npos) slash = target.size();
    const std::string_view segment = target.substr(start, slash - start);
    // A doubled slash, as in "a//b", is refused and not collapsed.
    if (segment.empty()) return std::nullopt;
    if (segment == "..") {
      // Climbing above the top folder of the export is refused at the step where it happens, even
      // if later segments would lead back down.
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  // Reached when the target climbs exactly to the top, such as ".." from "A/Page.md".
  if (segments.empty()) return std::nullopt;
  std::string out;
  for (const auto segment : segments) {
    if (!out.empty()) out += '/';
    out.append(segment);
  }
  return out;
}

std::string convert_note_images(const std::string& page, std::string_view text,
                                const std::map<std::string, std::string>& files,
                                std::map<std::string, std::string>& assets, NoteConversionReport& report) {
  // Lists a page once, however many of its pictures fail.
  const auto note_unresolved = [&] {
    if (std::find(report.unresolved_images.begin(), report.unresolved_images.end(), page) ==
        report.unresolved_images.end())
      report.unresolved_images.push_back(page);
  };
  // This embed form is not converted by the loop below, so finding it in the raw text lists the
  // page.
  if (text.find("![[") != std::string_view::npos) note_unresolved();
  std::vector<Replacement> replacements;
  for (const auto& image : scan_markdown(text, false).images) {
    std::optional<std::string> path;
    // A destination that cannot be decoded leaves `path` empty and is treated like one that cannot
    // be resolved.
    if (const auto decoded = percent_decode_link(image.destination))
      path = resolve_notion_relative_path(page, *decoded);
    if (!path || !shown_image_extension(*path) || !files.contains(*path)) {
      note_unresolved();
      continue;
    }
    const std::string name = asset_name(*path);
    // Does nothing when the picture was already added by an earlier use, since equal paths give
    // equal names.
    assets.emplace("world/" + name, files.at(*path));
    const ImageParts parts = image_parts(text.substr(image.span.start, image.span.end - image.span.start));
    // The alt text is reduced to its words first, so emphasis or link markup inside it does not
    // reach the new image.
    std::string markdown = portable_image_markdown(name, inline_plain_text(parts.alt), "");
    if (!parts.title.empty() && markdown.ends_with(")"))
      markdown.insert(markdown.size() - 1, " \"" + title_attribute(parts.title) + "\"");
    replacements.push_back({image.span.start, image.span.end, std::move(markdown)});
  }
  return apply(text, std::move(replacements));
}

Result<std::string> convert_note_links(const std::string& page, std::string_view text,
                                       const NoteLinkIndex& index, NoteConversionReport& report) {
  const MarkdownScan scan = scan_markdown(text, true);
  ProtectedSpans spans;  // nothing inside is read as a link
  ProtectedSpans guard;  // no "[[" inside is escaped
  for (const auto& span : scan.definitions) add_nonempty_protected_span(spans, span.start, span.end);
  for (const auto& span : scan.code_blocks) {
    add_nonempty_protected_span(spans, span.start, span.end);
    const std::string_view block = text.substr(span.start, span.end - span.start);
    const std::size_t first = block.find_first_not_of(' ');
    // Up to three spaces may stand before a fence. Blocks that do not open with a fence character
    // are kept out of link reading too, but "[[" inside them is still escaped.
    if (first != std::string_view::npos && first < 4 && (block[first] == '`' || block[first] == '~'))
      add_nonempty_protected_span(guard, span.start, span.end);
  }
  for (const auto& span : scan.inline_literals) {
    add_nonempty_protected_span(spans, span.start, span.end);
    // Only literals that open with a backtick are guarded; in the others "[[" is escaped.
    if (span.start < text.size() && text[span.start] == '`')
      add_nonempty_protected_span(guard, span.start, span.end);
  }
  for (const auto& image : scan.images) add_nonempty_protected_span(spans, image.span.start, image.span.end);

  std::vector<const ScannedLink*> links;
  for (const auto& link : scan.links) links.push_back(&link);
  // Taken from left to right, so that of two overlapping links the earlier one is settled first
  // and blocks the later.
  std::stable_sort(links.begin(), links.end(),
                   [](const ScannedLink* a, const ScannedLink* b) { return a->span.start < b->span.start; });
  std::vector<Replacement> replacements;
  for (const ScannedLink* link : links) {
    const std::size_t start = link->span.start, end = link->span.end;
    // Code or pictures inside the link's own text belong to it; a span reaching across it does not.
    bool crossed = false;
    // Looks at spans that begin inside the link. For a link from 10 to 30, a span 12 to 20 lies
    // within its text and is fine, while 25 to 40 reaches across its end.
    for (auto it = spans.lower_bound(start); it != spans.end() && it->first < end && !crossed; ++it)
      crossed = it->second > end;
    if (!crossed && start > 0) {
      auto before = spans.lower_bound(start);
      // Looks at the nearest span that begins before the link. For the same link, 5 to 15 crosses
      // its start and 5 to 10 only touches it.
      crossed = before != spans.begin() && std::prev(before)->second > start;
    }
    // Added after the checks, or the link would be tested against itself, and before the skip, so
    // that even a skipped link blocks later ones that overlap it.
    add_nonempty_protected_span(spans, start, end);
    if (crossed) continue;
    const std::string lowered = lower_ascii(link->destination);
    // Web and mail links stay as written and count neither as converted nor as unresolved, so they
    // use up none of the limit.
    if (lowered.starts_with("http:") || lowered.starts_with("https:") || lowered.starts_with("mailto:"))
      continue;
    const auto decoded = percent_decode_link(link->destination);
    // A World link holds just an id and a plain label. A link with a title or with markup in its
    // text is therefore reported and not stripped down.
    if (!link->has_title && link->plain_text && decoded) {
      auto answer = resolve_note_link(page, *decoded, link->text, index, report);
      if (!answer) return std::move(answer).take_error();
      if (*answer) {
        replacements.push_back({start, end, std::move(**answer)});
        // Keeps the loop below from adding backslashes to source text that is being replaced.
        // Links that stay as written are not guarded.
        add_nonempty_protected_span(guard, start, end);
      }
    } else if (auto reported =
                   report_unresolved_link(page, link->destination, LinkIssueReason::Unsupported, report);
               !reported) {
      return std::move(reported).take_error();
    }
  }

  // Moves on by one byte so that overlapping pairs are seen: "[[[x" matches at its first and
  // second bracket and becomes "\[\[[x".
  for (std::size_t at = text.find("[["); at != std::string_view::npos; at = text.find("[[", at + 1)) {
    if (overlaps(guard, at, at + 2)) continue;
    std::size_t slashes = 0;
    while (slashes < at && text[at - 1 - slashes] == '\\') ++slashes;
    // An odd number of backslashes means the bracket is already escaped. An even number, zero
    // included, is made of escaped backslashes and leaves it live, so one more is inserted.
    if (slashes % 2 == 0) replacements.push_back({at, at, "\\"});
  }
  return apply(text, std::move(replacements));
}

// Goes through the text once from left to right. Escapes are tested before any markup, so "\*"
// gives a star and is not taken for emphasis.
std::string inline_plain_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      out += text[i + 1];
      i += 2;
    } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      ++i;  // a hard line break: the line end follows
    } else if (c == '`') {
      std::size_t run = 0;
      while (i + run < text.size() && text[i + run] == '`') ++run;
      const std::string ticks(run, '`');
      std::size_t close = text.find(ticks, i + run);
      // A match followed by another backtick is not taken as the closing run, and the search goes
      // on beyond it: "`a``b`" gives "a``b".
      while (close != std::string_view::npos && close + run < text.size() && text[close + run] == '`')
        close = text.find(ticks, close + run + 1);
      if (close == std::string_view::npos) {
        // Without a closing run the backticks are ordinary text, and what follows them is read as
        // inline Markdown.
        out += ticks;
        i += run;
        continue;
      }
      std::string code(text.substr(i + run, close - i - run));
      for (char& k : code)
        if (k == '\n' || k == '\r') k = ' ';
      // One space is dropped from each side, which lets code begin or end with a backtick. Code
      // made only of spaces keeps them all.
      if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
          code.find_first_not_of(' ') != std::string::npos)
        code = code.substr(1, code.size() - 2);
      out += code;
      i = close + run;
    } else if (c == '*') {
      while (i < text.size() && text[i] == '*') ++i;
    } else if (c == '_') {
      std::size_t end = i;
      while (end < text.size() && text[end] == '_') ++end;
      // Underscores between two ASCII letters or digits belong to the word, as in "snake_case";
      // the ones around "_word_" are dropped.
      const bool delimiter =
          i == 0 || !ascii_word(text[i - 1]) || end == text.size() || !ascii_word(text[end]);
      if (!delimiter) out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '!' && i + 1 < text.size() && text[i + 1] == '[') {
      // Drops only the "!"; the bracket goes in the next round, and the image's text is then read
      // like a link's.
      ++i;
    } else if (c == '[') {
      ++i;
    } else if (c == ']' && i + 1 < text.size() && text[i + 1] == '(') {
      // Skips the destination up to its matching parenthesis, so "[a](b(c))d" gives "ad". If it is
      // never closed, the rest of the text is skipped.
      int depth = 0;
      std::size_t end = i + 1;
      for (; end < text.size(); ++end) {
        if (text[end] == '\\') {
          ++end;
          continue;
        }
        if (text[end] == '(') ++depth;
        if (text[end] == ')' && --depth == 0) break;
      }
      i = std::min(end + 1, text.size());
    } else if (c == ']') {
      ++i;
    } else if (c == '<') {
      if (const auto angle = angle_span(text, i)) {
        // An autolink shows its address, so the part between the angle brackets is kept; a tag
        // leaves nothing.
        if (angle->second) out.append(text.substr(i + 1, angle->first - i - 2));
        i = angle->first;
      } else {
        out += c;
        ++i;
      }
    } else if (c == '&' && text.substr(i).starts_with("&amp;")) {
      out += '&';
      // The decoded "&" is not read again, so "&amp;lt;" gives "&lt;" and not "<".
      i += 5;
    } else if (c == '&' && text.substr(i).starts_with("&lt;")) {
      out += '<';
      i += 4;
    } else if (c == '&' && text.substr(i).starts_with("&gt;")) {
      out += '>';
      i += 4;
    } else if (c == '&' && text.substr(i).starts_with("&quot;")) {
      out += '"';
      i += 6;
    } else if (c == '\r' || c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      // Blanks on both sides of the break are removed and CRLF counts as one break, so "a  \r\n
      // b" gives "a b". A second break first takes back the space of the one before, so a run of
      // them still leaves one.
      out += ' ';
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace sorvel::persistence::notion
