/*
 * Rewrites the pictures and links of one note so that they point into the World. An index built
 * beforehand maps the possible spellings of a note to its path, with an empty value where a
 * spelling fits several notes. Both conversions scan the text, collect replacements by byte
 * position and apply them in one pass at the end, so positions stay valid while the work goes on.
 * Spans that must stay as written are gathered in a map that later steps consult. Outcomes go to
 * the caller's report, whose link counts are shared by all notes of an import.
 */
#include "src/persistence/world/markdown/vault/vault_links.hpp"

#include <algorithm>
#include <set>

#include "json/utf8/ascii_case.hpp"
#include "src/fonts/catalogue/vault_files.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/links/markdown_link_texts.hpp"
#include "src/persistence/world/markdown/links/markdown_links.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"

namespace sorvel::persistence {

namespace {

// Just the text is folded to lower case, so `ending` must be given in lower case: "Ann.MD" ends
// with ".md".
bool ends_with_folded(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         json::ascii_lower(text.substr(text.size() - ending.size())) == ending;
}

std::string without_ending(std::string_view text, std::string_view ending) {
  return std::string(ends_with_folded(text, ending) ? text.substr(0, text.size() - ending.size()) : text);
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Empty for a file at the root. Callers test for that before joining, or they would look up
// "/name".
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Empty parts are kept, so "a//b" gives "a", "" and "b", and an empty path gives one empty part.
// The checks for bad paths depend on this.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = path.find('/', at);
    out.push_back(path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) return out;
    at = slash + 1;
  }
}

// Also catches a leading, trailing or doubled slash, each of which shows up as an empty segment.
bool has_bad_segment(std::string_view path) {
  for (const auto segment : segments(path))
    if (segment.empty() || segment == "." || segment == "..") return true;
  return false;
}

// A character below U+0020 or from U+007F to U+009F, in UTF-8 text.
bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

void insert_key(std::map<std::string, std::optional<std::string>>& keys, const std::string& key,
                const std::string& path) {
  auto [at, added] = keys.try_emplace(key, path);
  // A second, different path empties the value and marks the key as ambiguous; it stays so
  // whatever is inserted later. Inserting the same path again changes nothing, which lets a note
  // add the same key twice.
  if (!added && at->second != path) at->second.reset();
}

// The span of `spans` with the greatest start below `end` ends after `start`.
bool overlaps(const ProtectedSpans& spans, std::size_t start, std::size_t end) {
  auto at = spans.lower_bound(end);
  if (at == spans.begin()) return false;
  --at;
  // Spans that merely touch do not overlap: one ending at 5 leaves a range starting at 5 free.
  return at->second > start;
}

const char* label_of(NoteSourceKind kind) {
  return kind == NoteSourceKind::Vault ? "Obsidian vault" : "Notion export";
}

std::string entry_id(NoteSourceKind kind, std::string_view path) {
  return kind == NoteSourceKind::Vault ? obsidian_entry_id(path) : notion_entry_id(path);
}

// The hash covers the whole path, so "a/map.png" and "b/map.png" get different names. The
// extension is added in lower case.
std::string asset_name(NoteSourceKind kind, std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string extension =
      json::ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
  return std::string(kind == NoteSourceKind::Vault ? "obsidian-" : "notion-") + content_hash_hex(path) + "." +
         extension;
}

bool is_picture_path(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string extension =
      json::ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
  return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "webp" ||
         extension == "svg";
}

// Tries the path from the vault's root and then from the note's folder: "art/a.png" in
// "People/Ann.md" is looked up as "art/a.png" and as "People/art/a.png". If both exist the picture
// is left unresolved, with no preference between them.
std::optional<std::string> resolve_vault_image(const std::string& note, std::string_view destination,
                                               const std::map<std::string, std::string>& files) {
  auto decoded = percent_decode_link(destination);
  if (!decoded) return std::nullopt;
  const std::string& path = *decoded;
  if (path.empty() || path.starts_with('/') || path.find_first_of("#:?\\") != std::string::npos ||
      has_bad_segment(path) || !is_picture_path(path))
    return std::nullopt;
  std::vector<std::string> candidates;
  if (files.contains(path)) candidates.push_back(path);
  if (const auto folder = folder_of(note); !folder.empty()) {
    const std::string beside = std::string(folder) + "/" + path;
    if (files.contains(beside)) candidates.push_back(beside);
  }
  if (candidates.size() == 1) return candidates.front();
  // A path with a folder in it gets no wider search; that is kept for bare names.
  if (!candidates.empty() || path.find('/') != std::string::npos) return std::nullopt;
  // A bare file name: the one file of the vault with exactly that name, in whatever folder.
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const auto& entry : files) paths.push_back(entry.first);
  auto it = paths.cbegin();
  while (auto found = fonts::next_path_with_file_name(it, paths.cend(), path)) {
    candidates.push_back(std::move(*found));
    // The second match already makes the name ambiguous, so the search ends here.
    if (candidates.size() > 1) return std::nullopt;
  }
  if (candidates.size() == 1) return candidates.front();
  return std::nullopt;
}

// Unlike in a vault, the destination is read relative to the page alone, with no search by file
// name.
std::optional<std::string> resolve_notion_image(const std::string& page, std::string_view destination,
                                                const std::map<std::string, std::string>& files) {
  auto decoded = percent_decode_link(destination);
  if (!decoded) return std::nullopt;
  auto path = resolve_notion_relative_path(page, *decoded);
  if (!path || !is_picture_path(*path) || !files.contains(*path)) return std::nullopt;
  return path;
}

struct Replacement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
};

// Copies the text with the replacements put in. Equal start and end make an insertion: "abc" with
// {1, 1, "X"} becomes "aXbc".
std::string apply_replacements(std::string_view text, std::vector<Replacement> replacements) {
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const auto& replacement : replacements) {
    // A replacement that begins inside one already applied is dropped, so a picture within
    // another's description gives way to the outer one.
    if (replacement.start < at) continue;
    out.append(text.substr(at, replacement.start - at));
    out += replacement.text;
    at = replacement.end;
  }
  out.append(text.substr(at));
  return out;
}

// Keeps the report small: an embedded data link is reduced to its scheme, and other targets keep
// at most 240 characters. The cut falls before the first byte of the 241st character, so no UTF-8
// sequence is split.
std::string shortened(std::string_view target) {
  if (target.size() >= 5 && json::ascii_lower(target.substr(0, 5)) == "data:") return "data:\u2026";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if ((static_cast<unsigned char>(target[i]) & 0xC0) == 0x80) continue;
    if (characters++ == 240) return std::string(target.substr(0, i)) + "\u2026";
  }
  return std::string(target);
}

// Resolves the links of one note and records each outcome. It holds references, so the note path,
// index and report must outlive it.
class LinkPass {
 public:
  LinkPass(const std::string& note, const NoteLinkIndex& index, VaultImportReport& report)
      : note_(note), index_(index), report_(report) {}

  Result<void> report_unresolved_link(std::string_view target, LinkIssueReason reason) {
    // Tested before the row is added, so a refused link leaves the report unchanged.
    if (auto limit = check_limit(); !limit) return limit;
    report_.unresolved_links.push_back({note_, shortened(target), reason});
    return {};
  }

  // The World link for a resolved target, nothing for one reported unresolved.
  Result<std::optional<std::string>> resolve_note_link(std::string_view target, std::string_view label) {
    if (auto limit = check_limit(); !limit) return std::move(limit).take_error();
    // Missing is the starting assumption; the lookups change it when they find a different cause.
    LinkIssueReason reason = LinkIssueReason::Missing;
    std::optional<std::string> found;
    // The label is placed inside "[[id|label]]", where a "]" or a line break could end or split
    // the link.
    if (label.empty() || label.find_first_of("\n\r]") != std::string_view::npos)
      reason = LinkIssueReason::Unsupported;
    else if (index_.source_kind == NoteSourceKind::Vault)
      found = resolve_in_vault(target, reason);
    else if (auto path = resolve_notion_relative_path(note_, target); !path)
      reason = LinkIssueReason::Unsupported;
    else
      found = look_up(index_.by_path, *path, reason);
    if (found) {
      // Counted once the target is known. An unresolved link is counted through its row instead,
      // so each link counts once towards the limit.
      ++report_.converted_links;
      return std::optional<std::string>("[[" + entry_id(index_.source_kind, *found) + "|" +
                                        std::string(label) + "]]");
    }
    if (auto reported = report_unresolved_link(target, reason); !reported)
      return std::move(reported).take_error();
    return std::optional<std::string>();
  }

 private:
  Result<void> check_limit() const {
    // Both counts live in the report, so the limit covers all notes that share it and not each
    // note separately.
    if (report_.converted_links + report_.unresolved_links.size() >= kVaultLinkLimit)
      return make_error(std::string(label_of(index_.source_kind)) +
                        " exceeds 10,000 note links. Import a smaller export copy.");
    return {};
  }

  // The note a key names; an ambiguous key sets the reason.
  static std::optional<std::string> look_up(const std::map<std::string, std::optional<std::string>>& keys,
                                            const std::string& key, LinkIssueReason& reason) {
    const auto hit = keys.find(key);
    if (hit == keys.end()) return std::nullopt;
    if (!hit->second) reason = LinkIssueReason::Ambiguous;
    // An empty value here covers both no match and several; `reason` tells them apart, and a
    // missing key leaves it as it was.
    return hit->second;
  }

  // Looks from the vault's root and beside the note, then falls back to the bare name. From
  // "People/Bob.md", the target "Ann" is tried as "Ann", then "People/Ann", and then as the name
  // of a note in any folder.
  std::optional<std::string> resolve_in_vault(std::string_view target, LinkIssueReason& reason) const {
    // A target with "#" is refused whole, so a link to a heading is reported as unsupported and
    // not turned into a link to its note.
    if (target.empty() || target.find_first_of("#:?[\\]^|") != std::string_view::npos ||
        has_control(target) || has_bad_segment(target)) {
      reason = LinkIssueReason::Unsupported;
      return std::nullopt;
    }
    const std::string key(target);
    const auto folder = folder_of(note_);
    const auto direct = index_.by_path.find(key);
    const auto beside =
        folder.empty() ? index_.by_path.end() : index_.by_path.find(std::string(folder) + "/" + key);
    const bool by_direct = direct != index_.by_path.end();
    const bool by_beside = beside != index_.by_path.end();
    if (by_direct && by_beside) {
      // Two hits are accepted when both name one and the same note; otherwise neither location is
      // preferred.
      if (direct->second && beside->second && *direct->second == *beside->second) return direct->second;
      reason = LinkIssueReason::Ambiguous;
      return std::nullopt;
    }
    if (by_direct || by_beside) {
      const auto& named = by_direct ? direct->second : beside->second;
      if (!named) reason = LinkIssueReason::Ambiguous;
      return named;
    }
    // A target with a folder must match as a path. `reason` is still Missing at this point.
    if (key.find('/') != std::string::npos) return std::nullopt;
    return look_up(index_.by_name, key, reason);
  }

  const std::string& note_;
  const NoteLinkIndex& index_;
  VaultImportReport& report_;
};

// Gives 1 when the character at `at` is escaped. In "\[[" one backslash escapes the bracket; in
// "\\[[" the two form an escaped backslash and the bracket stays active.
std::size_t odd_backslashes_before(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  while (at > count && text[at - count - 1] == '\\') ++count;
  return count % 2;
}

}  // namespace

// Enters each note with and without its extension: "People/Ann.md" is found by path as
// "People/Ann.md" and "People/Ann", and by name as "Ann.md" and "Ann". A second "Ann.md" in
// another folder makes the two name keys ambiguous but leaves the path keys usable.
NoteLinkIndex build_note_link_index(const std::vector<std::string>& note_paths, NoteSourceKind kind) {
  NoteLinkIndex index;
  index.source_kind = kind;
  for (const auto& path : note_paths) {
    insert_key(index.by_path, path, path);
    insert_key(index.by_path,
               kind == NoteSourceKind::Vault ? without_ending(path, ".md") : strip_notion_extension(path),
               path);
    const std::string name(file_name(path));
    insert_key(index.by_name, name, path);
    insert_key(index.by_name, without_ending(name, ".md"), path);
  }
  return index;
}

std::string obsidian_entry_id(std::string_view note_path) {
  return "obsidian-" + content_hash_hex(note_path);
}

// Prefers the id at the end of the file name, which stays the same if the page lies in another
// folder; without one, the id depends on the full path.
std::string notion_entry_id(std::string_view page_path) {
  if (auto id = notion_id_from_path(page_path)) return "notion-page-" + *id;
  return "notion-path-" + content_hash_hex(page_path);
}

// Removes one ending at most: "a.csv.md" becomes "a.csv".
std::string strip_notion_extension(std::string_view name) {
  if (ends_with_folded(name, ".md")) return without_ending(name, ".md");
  return without_ending(name, ".csv");
}

// The id is what follows the last blank of the name without its extension, and must be exactly 32
// hexadecimal digits. Upper case is folded, so both spellings give the same id.
std::optional<std::string> notion_id_from_path(std::string_view path) {
  const std::string stem = strip_notion_extension(file_name(path));
  const std::size_t space = stem.rfind(' ');
  if (space == std::string::npos) return std::nullopt;
  const std::string id = json::ascii_lower(std::string_view(stem).substr(space + 1));
  if (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return id;
}

// Walks the target from the page's folder. From "Lore/Ann.md", "../Maps/a.png" drops "Lore" and
// gives "Maps/a.png".
std::optional<std::string> resolve_notion_relative_path(std::string_view page_path, std::string_view target) {
  if (target.empty() || target.starts_with('/') || target.ends_with('/') ||
      target.find_first_of("#:?[\\]|") != std::string_view::npos || has_control(target))
    return std::nullopt;
  std::vector<std::string_view> parts = segments(page_path);
  // Removes the page's own file name and leaves its folder as the starting point.
  parts.pop_back();
  for (const auto segment : segments(target)) {
    if (segment == ".") continue;
    if (segment.empty()) return std::nullopt;
    if (segment == "..") {
      // Climbing above the root of the export is refused, not clamped to the root.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(segment);
  }
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (const auto part : parts) out += (out.empty() ? "" : "/") + std::string(part);
  return out;
}

// Position just after the closing line of the properties block, or 0 when there is none. The
// fences are recognised as in `read_note_properties`. A block that is never closed reaches to the
// end of the text, so nothing in such a note is rewritten.
std::size_t front_matter_end(std::string_view text) {
  const auto line_end = [&](std::size_t at) {
    const std::size_t feed = text.find('\n', at);
    return feed == std::string_view::npos ? text.size() : feed + 1;
  };
  const auto content = [&](std::size_t start, std::size_t end) {
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
  };
  std::size_t at = line_end(0);
  std::string_view first = content(0, at);
  while (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
  if (first != "---") return 0;
  while (at < text.size()) {
    const std::size_t next = line_end(at);
    const auto line = content(at, next);
    if (line == "---" || line == "...") return next;
    at = next;
  }
  return text.size();
}

std::string convert_note_images(const std::string& note_path, std::string_view text,
                                const std::map<std::string, std::string>& source_files,
                                std::map<std::string, std::string>& assets, VaultImportReport& report,
                                NoteSourceKind kind) {
  // Lists a note once, however many of its pictures fail.
  const auto unresolved = [&] {
    auto& list = report.unresolved_images;
    if (std::find(list.begin(), list.end(), note_path) == list.end()) list.push_back(note_path);
  };
  // Embeds written as "![[...]]" are not converted here; the note is just listed for the user to
  // look at.
  if (text.find("![[") != std::string_view::npos) unresolved();
  const std::size_t floor = kind == NoteSourceKind::Vault ? front_matter_end(text) : 0;
  const MarkdownScan scan = scan_markdown(text, false);
  // Every picture, one inside another's description too.
  std::vector<ScannedImage> images = scan.images;
  images.insert(images.end(), scan.nested_images.begin(), scan.nested_images.end());
  std::stable_sort(images.begin(), images.end(),
                   [](const ScannedImage& a, const ScannedImage& b) { return a.span.start < b.span.start; });
  std::vector<Replacement> replacements;
  for (const auto& image : images) {
    // Pictures that begin within the properties block stay as written.
    if (image.span.start < floor) continue;
    const auto path = kind == NoteSourceKind::Vault
                          ? resolve_vault_image(note_path, image.destination, source_files)
                          : resolve_notion_image(note_path, image.destination, source_files);
    if (!path) {
      unresolved();
      continue;
    }
    const std::string name = asset_name(kind, *path);
    // The same picture shown again maps to the same name, and `try_emplace` keeps the one copy.
    assets.try_emplace("world/" + name, source_files.at(*path));
    // The picture's text as the parser reads it, each line break one blank.
    std::string markdown = world_image_markdown(name, image.alt_words, "");
    // The title goes before the closing parenthesis: `![a](x.png)` with the title Map becomes
    // `![a](x.png "Map")`.
    if (!image.title.empty() && markdown.ends_with(')'))
      markdown.insert(markdown.size() - 1, " \"" + escape_image_title(image.title) + "\"");
    replacements.push_back({image.span.start, image.span.end, std::move(markdown)});
  }
  return apply_replacements(text, std::move(replacements));
}

// Works in two passes over the same unchanged text: Markdown links first, then "[[". In a vault
// the second pass converts wiki links; in a Notion export it escapes the brackets, which there are
// ordinary text. What the first pass protects or guards decides what the second may touch.
Result<std::string> convert_note_links(const std::string& note_path, std::string_view text,
                                       const NoteLinkIndex& index, VaultImportReport& report) {
  const bool vault = index.source_kind == NoteSourceKind::Vault;
  ProtectedSpans protect;
  ProtectedSpans guard;  // Notion: where "[[" is already literal
  if (vault) {
    add_nonempty_protected_span(protect, 0, front_matter_end(text));
    for (std::size_t at = text.find("%%"); at != std::string_view::npos;) {
      const std::size_t close = text.find("%%", at + 2);
      // A "%%" comment without its closing mark runs to the end of the note.
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
      add_nonempty_protected_span(protect, at, end);
      at = end >= text.size() ? std::string_view::npos : text.find("%%", end);
    }
  }
  const MarkdownScan scan = scan_markdown(text, true);
  for (const auto& span : scan.definitions) add_nonempty_protected_span(protect, span.start, span.end);

  // Code, pictures and links in the order they begin: a link inside a picture's text belongs to
  // the picture and stays as written, while code inside a link's own text comes after the link.
  enum class Kind { CodeBlock, FencedBlock, Literal, Image, Link };
  struct Event {
    std::size_t start = 0;
    std::size_t end = 0;
    Kind kind = Kind::Literal;
    const ScannedLink* link = nullptr;
  };
  std::vector<Event> events;
  // The scan lists fenced blocks among all code blocks as well, so they are told apart by where
  // they start.
  std::set<std::size_t> fenced;
  for (const auto& span : scan.fenced_code_blocks) fenced.insert(span.start);
  for (const auto& span : scan.code_blocks)
    events.push_back({span.start, span.end, fenced.contains(span.start) ? Kind::FencedBlock : Kind::CodeBlock});
  for (const auto& span : scan.inline_literals) events.push_back({span.start, span.end, Kind::Literal});
  for (const auto& image : scan.images) events.push_back({image.span.start, image.span.end, Kind::Image});
  for (const auto& link : scan.links) events.push_back({link.span.start, link.span.end, Kind::Link, &link});
  // Order matters in the loop below, since `protect` fills up as it goes and a link is judged
  // against the spans that began before it.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.start < b.start; });

  // Each link's text and plainness as the parser's events give them, found by where the first
  // event of its text stands; a link the parser reads otherwise keeps the scan's reading.
  const std::vector<ParsedLinkText> parsed = anchored_link_texts(text, true);
  const auto parsed_text = [&](const ScannedLink& link) {
    return link_text_within(parsed, link.span.start, link.span.end);
  };

  LinkPass pass(note_path, index, report);
  std::vector<Replacement> replacements;
  for (const auto& event : events) {
    if (event.kind != Kind::Link) {
      add_nonempty_protected_span(protect, event.start, event.end);
      // Only fenced blocks and backtick code enter the guard; the other protected kinds do not
      // exempt a "[[" from being escaped.
      const bool literal =
          event.kind == Kind::FencedBlock || (event.kind == Kind::Literal && text[event.start] == '`');
      if (!vault && literal) add_nonempty_protected_span(guard, event.start, event.end);
      continue;
    }
    const ScannedLink& link = *event.link;
    const bool overlapping = overlaps(protect, link.span.start, link.span.end);
    // Protected even if the link is skipped or fails below, so that the second pass does not
    // convert a "[[" inside it. The overlap has to be tested before, or the link would collide
    // with its own span.
    add_nonempty_protected_span(protect, link.span.start, link.span.end);
    if (overlapping) continue;
    // Web and mail links stay as they are and are neither counted nor reported.
    const std::string destination = json::ascii_lower(link.destination);
    if (destination.starts_with("http:") || destination.starts_with("https:") ||
        destination.starts_with("mailto:"))
      continue;
    const auto decoded = percent_decode_link(link.destination);
    const ParsedLinkText* read = parsed_text(link);
    // A World link has room for an id and a plain label, so a title or formatted text could not be
    // carried over. Such links stay as written and are reported.
    if (link.has_title || !(read ? read->plain : link.plain_text) || !decoded) {
      if (auto r = pass.report_unresolved_link(link.destination, LinkIssueReason::Unsupported); !r)
        return std::move(r).take_error();
      continue;
    }
    auto resolved = pass.resolve_note_link(*decoded, read ? read->text : link.text);
    if (!resolved) return std::move(resolved).take_error();
    if (*resolved) {
      // The span is about to be replaced, so no escape may be inserted in it. A link that was not
      // converted stays unguarded, and a "[[" in it is still escaped.
      if (!vault) add_nonempty_protected_span(guard, link.span.start, link.span.end);
      replacements.push_back({link.span.start, link.span.end, std::move(**resolved)});
    }
  }

  // Runs after the Markdown links, so in the report a note's unresolved wiki links follow its
  // other ones.
  if (vault) {
    for (std::size_t open = text.find("[["); open != std::string_view::npos;) {
      const std::size_t close = text.find("]]", open + 2);
      if (close == std::string_view::npos) break;
      const std::size_t end = close + 2;
      // Left alone are links in protected spans, those escaped by a backslash, and "![[" embeds,
      // which the picture step has already reported.
      const bool skipped = overlaps(protect, open, end) || odd_backslashes_before(text, open) ||
                           (open > 0 && text[open - 1] == '!');
      if (!skipped) {
        const std::string_view inner = text.substr(open + 2, close - open - 2);
        const std::size_t bar = inner.find('|');
        // "[[People/Ann|Annie]]" gives the target "People/Ann" and the label "Annie"; without a
        // bar the inner text serves as both.
        const std::string_view target = bar == std::string_view::npos ? inner : inner.substr(0, bar);
        const std::string_view label = bar == std::string_view::npos ? inner : inner.substr(bar + 1);
        auto resolved = pass.resolve_note_link(target, label);
        if (!resolved) return std::move(resolved).take_error();
        // An unresolved link that has a bar gets a backslash in front, so it stays as text and is
        // not read as a World link; one without a bar stays unchanged.
        if (*resolved)
          replacements.push_back({open, end, std::move(**resolved)});
        else if (bar != std::string_view::npos)
          replacements.push_back({open, end, "\\" + std::string(text.substr(open, end - open))});
      }
      open = text.find("[[", end);
    }
  } else {
    // The search moves on by one character, so overlapping pairs are each escaped: "[[[x" becomes
    // "\[\[[x". The links converted above are not met here, because `text` is still the original.
    for (std::size_t open = text.find("[["); open != std::string_view::npos;
         open = text.find("[[", open + 1)) {
      if (overlaps(guard, open, open + 2) || odd_backslashes_before(text, open)) continue;
      // Start and end are equal, so the backslash is inserted and no character is replaced.
      replacements.push_back({open, open, "\\"});
    }
  }
  // Replacements from both passes arrive out of order here and are sorted by `apply_replacements`.
  return apply_replacements(text, std::move(replacements));
}

}  // namespace sorvel::persistence
