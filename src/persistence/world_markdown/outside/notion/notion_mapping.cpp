/*
 * Turns the files of an exported Notion folder into one World document, a set of asset files and a
 * report. Markdown and CSV files each become a "lore" entity, while other files are only listed in
 * the report and kept as assets. The link index is built from all text paths before any page is
 * converted, so a page can link to one that comes later in the map. A failure at any step ends the
 * whole mapping with an error and no partial result.
 */
#include "src/persistence/world_markdown/outside/notion/notion_mapping.hpp"

#include <algorithm>

#include "json/lenient_utf8.hpp"
#include "json/text.hpp"
#include "model/world/entity.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/content_hash.hpp"
#include "src/persistence/world_markdown/markdown_scan.hpp"
#include "src/persistence/world_markdown/outside/import_source_folder.hpp"
#include "src/persistence/world_markdown/outside/notion/notion_csv.hpp"
#include "src/persistence/world_markdown/vault/note_inline_text.hpp"
#include "src/persistence/world_markdown/vault/vault_links.hpp"

namespace sorvel::persistence::notion {
namespace {

constexpr std::size_t kWorldJsonLimit = 33'554'432;
constexpr std::uint64_t kAssetLimit = 268'435'456;
constexpr std::size_t kTitleLimit = 512;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The code points of UTF-8 text (already checked valid).
std::vector<char32_t> code_points(std::string_view text) {
  // Works on trust that the text is valid: the lead byte alone sets the length, and the bytes
  // after it are not checked. For "é" (C3 A9) the lead gives length 2, the mask 0x7F >> 2 = 0x1F
  // leaves 3, and (3 << 6) | 0x29 = 0xE9. The bound in the inner loop stops a cut-off sequence
  // from reading past the end.
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(point);
    i += length;
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Empty text counts as blank too, because `all_of` over no code points is true.
bool is_blank_text(std::string_view text) {
  const auto points = code_points(text);
  return std::all_of(points.begin(), points.end(), is_unicode_space);
}

// Counts columns, not characters: a tab moves on to the next multiple of four. One space and then
// a tab give 1 + (4 - 1) = 4 columns, which the title search treats as an indented code block.
std::size_t indent_of(std::string_view line) {
  std::size_t columns = 0;
  for (const char c : line) {
    if (c == ' ')
      ++columns;
    else if (c == '\t')
      columns += 4 - columns % 4;
    else
      break;
  }
  return columns;
}

std::string_view strip_left(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::string_view strip_right(std::string_view line) {
  const std::size_t last = line.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

// A run of one character (with blanks between) of at least `least`, alone on its line.
bool is_rule_of(std::string_view content, char c, std::size_t least) {
  std::size_t count = 0;
  for (const char k : content) {
    if (k == c)
      ++count;
    else if (k != ' ' && k != '\t')
      return false;
  }
  // With `least` 3, "- - -" counts three and passes, while "--" does not. An empty line passes
  // only if `least` is 0.
  return count >= least;
}

// Lines that end a paragraph before any setext underline could follow.
bool interrupts_paragraph(std::string_view content) {
  if (content.empty()) return true;
  const char c = content.front();
  if (c == '#' || c == '>' || c == '<') return true;
  if (content.starts_with("```") || content.starts_with("~~~")) return true;
  // Runs of '-' are left out here because their meaning depends on place: callers test them on
  // their own, with 3 as the least for a first line and 1 for a line below a paragraph.
  if (is_rule_of(content, '*', 3) || is_rule_of(content, '_', 3)) return true;
  // The marker needs a blank after it, so a line that starts with "*emphasis*" still counts as
  // paragraph text.
  if ((c == '-' || c == '*' || c == '+') && content.size() > 1 && (content[1] == ' ' || content[1] == '\t'))
    return true;
  return false;
}

// The number of '#' opening an ATX heading, or 0.
std::size_t atx_level(std::string_view content) {
  std::size_t level = 0;
  while (level < content.size() && content[level] == '#') ++level;
  // Seven or more '#' are ordinary text, and so is "#tag", where the next check finds no blank
  // after the marks.
  if (level == 0 || level > 6) return 0;
  if (level < content.size() && content[level] != ' ' && content[level] != '\t') return 0;
  return level;
}

// Drops a closing run of '#' only when a blank stands before it. "# Title ##" leaves "Title ##",
// whose last other character is the blank at index 5, so the result is "Title"; "# C#" keeps "C#"
// because 'C' is not a blank. A heading made of nothing but marks gives "".
std::string atx_content(std::string_view content) {
  std::string_view rest = strip_right(strip_left(content.substr(atx_level(content))));
  const std::size_t hashes = rest.find_last_not_of('#');
  if (hashes == std::string_view::npos) return "";
  if (hashes + 1 < rest.size() && (rest[hashes] == ' ' || rest[hashes] == '\t'))
    rest = strip_right(rest.substr(0, hashes));
  return std::string(rest);
}

// The limit counts code points, not bytes, so 512 accented letters still fit. Control characters
// are refused, line breaks among them, which sends the caller to the file name instead.
bool usable_title(const std::string& title) {
  if (is_blank_text(title)) return false;
  const auto points = code_points(title);
  if (points.size() > kTitleLimit) return false;
  return std::none_of(points.begin(), points.end(),
                      [](char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); });
}

}  // namespace

// Only the first line with content, or the paragraph it opens, can supply the title. Later
// headings are never looked at, and `nullopt` tells the caller to use the file name.
std::optional<std::string> opening_title(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  std::size_t at = 0;
  while (at < lines.size() && strip_left(lines[at]).empty()) ++at;
  // The end test must come first, since `lines[at]` does not exist for a text of blank lines. Four
  // columns of indent make a code block, which is no title.
  if (at == lines.size() || indent_of(lines[at]) >= 4) return std::nullopt;
  const std::string_view first = strip_left(lines[at]);
  std::optional<std::string> collected;
  // Headings of level 2 to 6 enter this branch and leave `collected` empty, so they are not
  // mistaken for a paragraph that an underline could turn into a title.
  if (const std::size_t level = atx_level(first)) {
    if (level == 1) collected = inline_plain_text(atx_content(first));
  } else if (!interrupts_paragraph(first) && !is_rule_of(first, '-', 3) && !is_rule_of(first, '=', 1)) {
    std::string paragraph(strip_right(first));
    // Gathers the paragraph until an underline of '=' proves it was a heading. For "My", "Title",
    // "===" the joined text is "My\nTitle"; if the lines run out first, it was plain prose and
    // gives no title.
    for (std::size_t next = at + 1; next < lines.size(); ++next) {
      const std::string_view line = lines[next];
      const std::string_view content = strip_left(line);
      // This has to precede the underline test: an empty line also holds nothing but '=' in the
      // sense of `find_first_not_of`, and would pass as an underline.
      if (content.empty()) break;
      if (indent_of(line) < 4 && strip_right(content).find_first_not_of('=') == std::string_view::npos) {
        collected = inline_plain_text(paragraph);
        break;
      }
      // Dashes below a paragraph underline a level 2 heading, so the search ends without a title.
      // A line indented by four or more columns cannot interrupt a paragraph and is joined to it.
      if (indent_of(line) < 4 && (is_rule_of(content, '-', 1) || interrupts_paragraph(content))) break;
      paragraph += "\n";
      paragraph.append(strip_right(content));
    }
  }
  if (!collected || !usable_title(*collected)) return std::nullopt;
  return collected;
}

std::string title_from_file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string stem =
      strip_notion_extension(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (notion_id_from_path(path)) {
    // The last word of the stem is dropped when the path carries an id, so "My Plan <id>" becomes
    // "My Plan". A stem without a space stays whole, because `rfind` then gives `npos`; if only
    // blanks would remain, the full stem is returned.
    const std::string before = stem.substr(0, stem.rfind(' '));
    if (!is_blank_text(before)) return before;
  }
  return stem;
}

// Looks only at the literal spans found by the scan, skips those that do not open with '<', and
// stops at the first that is not an autolink.
bool has_raw_html(std::string_view text) {
  for (const auto& span : scan_markdown(text, false).inline_literals) {
    const std::string_view literal = strip_left(text.substr(span.start, span.end - span.start));
    if (!literal.starts_with('<')) continue;
    const std::size_t close = literal.find('>');
    const std::string_view inner =
        literal.substr(1, close == std::string_view::npos ? literal.npos : close - 1);
    // An autolink has no blanks and holds ':' or '@'. "<mailto:someone>" therefore passes, while
    // "<br>" lacks both characters and "</x:y>" is ruled out by its slash, so both count as HTML.
    const bool autolink =
        inner.find_first_of(" \t\r\n") == std::string_view::npos &&
        (inner.find(':') != std::string_view::npos || inner.find('@') != std::string_view::npos) &&
        !inner.starts_with('!') && !inner.starts_with('?') && !inner.starts_with('/');
    if (!autolink) return true;
  }
  return false;
}

// Takes the file map by value because the bytes are moved into the assets at the end. The World id
// comes from a hash of `source`, so the same source string gives the same id on every import.
Result<NotionMapping> map_notion_files(const std::string& source, const std::string& name,
                                       std::map<std::string, std::string> files,
                                       std::vector<std::string> folders, std::vector<std::string> excluded) {
  model::World world = model::new_world("notion-" + content_hash_hex(source), name, "");
  world.updated_at = "";
  world.schema_version = 37;

  // Walking a `std::map` yields the paths in sorted order, and the `binary_search` below depends
  // on that. The lowered copy serves only the extension test; the path itself keeps its case.
  std::vector<std::string> text_set;
  for (const auto& [path, bytes] : files) {
    const std::string lowered = lower_ascii(path);
    if (lowered.ends_with(".md") || lowered.ends_with(".csv")) text_set.push_back(path);
  }
  const NoteLinkIndex index = build_note_link_index(text_set, NoteSourceKind::NotionExport);

  NotionMapping out;
  NotionImportReport& report = out.report;
  VaultImportReport working;  // the link and picture passes' counts over the whole export
  std::uint64_t export_cells = 0;
  for (const auto& [path, bytes] : files) {
    if (!std::binary_search(text_set.begin(), text_set.end(), path)) {
      report.other_files.push_back(path);
      continue;
    }
    if (!json::is_valid_utf8(bytes)) return make_error("Notion text file is not UTF-8: " + path);
    const bool database = lower_ascii(path).ends_with(".csv");
    const std::string id = notion_entry_id(path);
    std::string title;
    // A CSV file is never searched for a heading. A Markdown page without a usable one falls back
    // to its file name, just as a database does.
    if (auto heading = database ? std::nullopt : opening_title(bytes))
      title = std::move(*heading);
    else
      title = title_from_file_name(path);
    model::WorldEntity entity = model::new_world_entity(id, "lore", title);
    if (database) {
      auto table = read_notion_database(path, bytes);
      if (!table) return std::move(table).take_error();
      // Cells add up over all databases of the export, so many small tables can exceed the limit
      // together even if no single one does.
      export_cells += table->cells;
      if (export_cells > kExportCellLimit) return make_error(kExportCellsExceeded);
      report.tables.push_back(std::move(table->table));
      entity.body = std::move(table->body);
    } else {
      // The HTML test reads the page as exported, before the picture and link passes change its
      // text.
      if (has_raw_html(bytes)) report.html_notes.push_back(path);
      // The picture pass runs first and the link pass works on its result, so the order decides
      // what text the link pass sees. It also receives the whole file map, which must still hold
      // its bytes here.
      const std::string shown =
          convert_note_images(path, bytes, files, out.assets, working, NoteSourceKind::NotionExport);
      auto linked = convert_note_links(path, shown, index, working);
      if (!linked) return std::move(linked).take_error();
      entity.body = std::move(*linked);
    }
    report.pages.push_back({path, entity.name, notion_id_from_path(path), id});
    world.entities.push_back(std::move(entity));
  }
  if (report.pages.empty())
    return make_error(
        "That folder contains no Notion Markdown pages or CSV databases. Extract a Markdown & CSV export "
        "first.");
  // Moves the bytes out only now that no page needs them. "Home.md" is kept as
  // "world/notion-source/Home.md"; `emplace` leaves an entry that already has the same key
  // untouched.
  for (auto& [path, bytes] : files) out.assets.emplace("world/notion-source/" + path, std::move(bytes));

  report.excluded = std::move(excluded);
  report.converted_links = working.converted_links;
  report.unresolved_links = std::move(working.unresolved_links);
  report.unresolved_images = std::move(working.unresolved_images);

  out.world_json = model::world_to_pretty_json(world);
  if (out.world_json.size() > kWorldJsonLimit) return make_error("Mapped Notion World exceeds 32 MiB.");
  std::uint64_t total = 0;
  // Sums everything in `out.assets`, so the kept source files count along with whatever the
  // picture pass added. A total of exactly 268,435,456 bytes still passes.
  for (const auto& [key, bytes] : out.assets) total += bytes.size();
  if (total > kAssetLimit) return make_error("Mapped Notion assets exceed 256 MiB.");
  out.folders = std::move(folders);
  return out;
}

Result<NotionMapping> map_notion_export(const std::filesystem::path& export_folder) {
  auto listing = read_import_source_folder(export_folder, notion_source_profile());
  if (!listing) return std::move(listing).take_error();
  // A path with a trailing separator has no file name: "exports/Trip/" goes through its parent
  // "exports/Trip" and still gives the name "Trip".
  const std::filesystem::path named =
      export_folder.has_filename() ? export_folder : export_folder.parent_path();
  const std::string name = named.filename().string();
  if (name.empty() || !json::is_valid_utf8(name)) return make_error("Choose a named Notion export folder.");
  // The name must be valid UTF-8 as it stands, while the full path is converted leniently, so odd
  // bytes in a parent folder do not stop the import.
  return map_notion_files(json::lenient_utf8(export_folder.string()), name, std::move(listing->files),
                          std::move(listing->folders), std::move(listing->excluded));
}

}  // namespace sorvel::persistence::notion

namespace sorvel::persistence {

Result<OutsideWorld> read_notion_world(const std::filesystem::path& export_folder) {
  auto mapping = notion::map_notion_export(export_folder);
  if (!mapping) return std::move(mapping).take_error();
  return OutsideWorld{std::move(mapping->world_json), std::move(mapping->assets), std::move(mapping->folders),
                      json::to_value(mapping->report)};
}

}  // namespace sorvel::persistence
