/*
 * Turns an export folder into a complete World in memory: its JSON, its assets and a report.
 * read_notion_world calls map_notion_export, which reads and names the folder, and
 * map_notion_files then makes one lore entity for each Markdown or CSV file. Pages pass through
 * title detection, picture conversion and link conversion, while databases go through the CSV
 * reader. The original bytes move into the assets only after every page is converted, because the
 * picture pass is given the whole file map. Any error ends the mapping without a result.
 */
#include "src/persistence/world/markdown/outside/notion/notion_mapping.hpp"

#include <md4c.h>

#include <algorithm>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/world/markdown/markdown_entities.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_csv.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"

namespace sorvel::persistence::notion {
namespace {

constexpr std::size_t kWorldJsonLimit = 33'554'432;
constexpr std::uint64_t kAssetLimit = 268'435'456;
constexpr std::size_t kTitleLimit = 512;

// The code points of UTF-8 text (already checked valid).
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length, and the mask keeps its payload bits. For C3 A9 the
    // length is 2, C3 & 1F is 3, and 3 shifted by 6 with 29 hex added gives U+00E9. Invalid input
    // would be decoded wrongly, not reported.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(point);
    i += length;
  }
  return out;
}

bool is_blank_text(std::string_view text) { return trim_unicode_space(std::string(text)).empty(); }

// The limit of 512 counts code points, not bytes, so a title in a non-Latin script gets the same
// length. Blank titles and titles with control characters are refused too.
bool usable_title(const std::string& title) {
  if (is_blank_text(title)) return false;
  const auto points = code_points(title);
  if (points.size() > kTitleLimit) return false;
  return std::none_of(points.begin(), points.end(),
                      [](char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); });
}

// The words of a level-1 heading that is the page's very first block, as the parser's events
// give them; the parse stops as soon as the answer is known.
struct OpeningHeading {
  bool seen_block = false;
  bool inside = false;
  std::optional<std::string> text;
};

// A non-zero return stops md4c. The document block comes first and is passed over; the next block
// decides. A heading inside a block quote does not count, since the quote is entered first.
int enter_heading_block(MD_BLOCKTYPE type, void* detail, void* data) {
  auto& heading = *static_cast<OpeningHeading*>(data);
  if (type == MD_BLOCK_DOC) return 0;
  if (heading.seen_block) return 1;
  heading.seen_block = true;
  if (type != MD_BLOCK_H || static_cast<MD_BLOCK_H_DETAIL*>(detail)->level != 1) return 1;
  heading.inside = true;
  // An empty heading still gets a text here; usable_title then refuses it as blank.
  heading.text.emplace();
  return 0;
}

// Stops the parse at the end of the opening heading, so text of later blocks cannot join the
// title.
int leave_heading_block(MD_BLOCKTYPE type, void*, void* data) {
  return type == MD_BLOCK_H && static_cast<OpeningHeading*>(data)->inside ? 1 : 0;
}

// md4c needs span callbacks. Doing nothing drops the marks and keeps the words: "# The *Old* Gate"
// gives "The Old Gate".
int no_span(MD_SPANTYPE, void*, void*) { return 0; }

// The parser may deliver one heading in several pieces, so each is appended. A line break becomes
// a space, which keeps the title on one line.
int heading_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
  auto& heading = *static_cast<OpeningHeading*>(user);
  if (!heading.inside) return 0;
  const std::string_view piece(data, size);
  switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
      heading.text->append(piece);
      break;
    case MD_TEXT_ENTITY:
      append_character_reference(*heading.text, piece);
      break;
    case MD_TEXT_NULLCHAR:
      *heading.text += "\xEF\xBF\xBD";
      break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
      *heading.text += ' ';
      break;
    default:  // inline HTML is markup, not words
      break;
  }
  return 0;
}

// Raw HTML as the parser sees it: an HTML block or inline HTML anywhere, also inside link text
// and block quotes; the parse stops at the first one.
int html_block(MD_BLOCKTYPE type, void*, void* data) {
  if (type != MD_BLOCK_HTML) return 0;
  *static_cast<bool*>(data) = true;
  return 1;
}

int no_block(MD_BLOCKTYPE, void*, void*) { return 0; }

int html_text(MD_TEXTTYPE type, const MD_CHAR*, MD_SIZE, void* data) {
  if (type != MD_TEXT_HTML) return 0;
  *static_cast<bool*>(data) = true;
  return 1;
}

}  // namespace

std::optional<std::string> opening_title(std::string_view text) {
  OpeningHeading heading;
  MD_PARSER parser{};
  parser.flags = 0;  // plain CommonMark
  parser.enter_block = enter_heading_block;
  parser.leave_block = leave_heading_block;
  parser.enter_span = no_span;
  parser.leave_span = no_span;
  parser.text = heading_text;
  // Stopping early is a normal outcome here, so the answer is read from `heading` and not from the
  // return value.
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &heading);
  if (!heading.text || !usable_title(*heading.text)) return std::nullopt;
  return heading.text;
}

std::string title_from_file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string stem =
      strip_notion_extension(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (notion_id_from_path(path)) {
    // The part after the last space is dropped only when the path carries a Notion id. If nothing
    // but blank text would remain, the whole stem is kept, so the id then serves as the name.
    const std::string before = stem.substr(0, stem.rfind(' '));
    if (!is_blank_text(before)) return before;
  }
  return stem;
}

bool has_raw_html(std::string_view text) {
  MD_PARSER parser{};
  parser.flags = 0;  // plain CommonMark, as for the title
  parser.enter_block = html_block;
  parser.leave_block = no_block;
  parser.enter_span = no_span;
  parser.leave_span = no_span;
  parser.text = html_text;
  bool found = false;
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &found);
  return found;
}

Result<NotionMapping> map_notion_files(const std::string& source, const std::string& name,
                                       std::map<std::string, std::string> files,
                                       std::vector<std::string> folders, std::vector<std::string> excluded) {
  // The World's id comes from a hash of the source string, not of the files: the same string gives
  // the same id even when the export's content has changed.
  model::World world = model::new_world("notion-" + content_hash_hex(source), name, "");
  world.updated_at = "";
  world.schema_version = 37;

  // Filled in the map's key order and therefore sorted, which the binary search below relies on.
  std::vector<std::string> text_set;
  for (const auto& [path, bytes] : files) {
    const std::string lowered = json::ascii_lower(path);
    if (lowered.ends_with(".md") || lowered.ends_with(".csv")) text_set.push_back(path);
  }
  // Built from all pages and databases before the first one is converted, so that a page can link
  // to one that comes later in the order.
  const NoteLinkIndex index = build_note_link_index(text_set, NoteSourceKind::NotionExport);

  NotionMapping out;
  NotionImportReport& report = out.report;
  VaultImportReport working;  // the link and picture passes' counts over the whole export
  std::uint64_t export_cells = 0;
  for (const auto& [path, bytes] : files) {
    // A file that is neither Markdown nor CSV gets no entry and no UTF-8 check; it is reported
    // here and still kept among the assets.
    if (!std::binary_search(text_set.begin(), text_set.end(), path)) {
      report.other_files.push_back(path);
      continue;
    }
    if (!json::is_valid_utf8(bytes)) return make_error("Notion text file is not UTF-8: " + path);
    const bool database = json::ascii_lower(path).ends_with(".csv");
    const std::string id = notion_entry_id(path);
    std::string title;
    // A database is never parsed as Markdown; its title comes from the file name, as does that of
    // a page without a usable opening heading.
    if (auto heading = database ? std::nullopt : opening_title(bytes))
      title = std::move(*heading);
    else
      title = title_from_file_name(path);
    model::WorldEntity entity = model::new_world_entity(id, "lore", title);
    if (database) {
      auto table = read_notion_database(path, bytes);
      if (!table) return std::move(table).take_error();
      // Adds up over all databases. Ten databases at their own limit of 10,000 cells just fit the
      // export's 100,000; one more cell fails the import.
      export_cells += table->cells;
      if (export_cells > kExportCellLimit) return make_error(kExportCellsExceeded);
      report.tables.push_back(std::move(table->table));
      entity.body = std::move(table->body);
    } else {
      // Raw HTML is only reported; the page is imported all the same.
      if (has_raw_html(bytes)) report.html_notes.push_back(path);
      const std::string shown =
          convert_note_images(path, bytes, files, out.assets, working, NoteSourceKind::NotionExport);
      // The link pass must get `shown`, the picture pass's result; given `bytes`, it would lose
      // the converted pictures.
      auto linked = convert_note_links(path, shown, index, working);
      if (!linked) return std::move(linked).take_error();
      entity.body = std::move(*linked);
    }
    // Must come before the entity is moved into the World, since the name is read from it here.
    report.pages.push_back({path, entity.name, notion_id_from_path(path), id});
    world.entities.push_back(std::move(entity));
  }
  if (report.pages.empty())
    return make_error(
        "That folder contains no Notion Markdown pages or CSV databases. Extract a Markdown & CSV export "
        "first.");
  // The bytes are moved out, so nothing may read `files` after this. emplace leaves a key that is
  // already present unchanged.
  for (auto& [path, bytes] : files) out.assets.emplace("world/notion-source/" + path, std::move(bytes));

  report.excluded = std::move(excluded);
  report.converted_links = working.converted_links;
  report.unresolved_links = std::move(working.unresolved_links);
  report.unresolved_images = std::move(working.unresolved_images);

  out.world_json = model::world_to_pretty_json(world);
  // Measured on the finished JSON text, so indentation and escapes count towards the 32 MiB.
  if (out.world_json.size() > kWorldJsonLimit) return make_error("Mapped Notion World exceeds 32 MiB.");
  std::uint64_t total = 0;
  // Kept export files count together with whatever the picture pass added.
  for (const auto& [key, bytes] : out.assets) total += bytes.size();
  if (total > kAssetLimit) return make_error("Mapped Notion assets exceed 256 MiB.");
  out.folders = std::move(folders);
  return out;
}

Result<NotionMapping> map_notion_export(const std::filesystem::path& export_folder) {
  auto listing = read_import_source_folder(export_folder, notion_source_profile());
  if (!listing) return std::move(listing).take_error();
  // A path with a trailing slash has no file name: for "/home/Export/" the parent path is
  // "/home/Export", which yields the name "Export".
  const std::filesystem::path named =
      export_folder.has_filename() ? export_folder : export_folder.parent_path();
  const std::string name = named.filename().string();
  // "." and ".." stand for a folder without naming it.
  if (name.empty() || name == "." || name == ".." || !json::is_valid_utf8(name))
    return make_error("Choose a named Notion export folder.");
  // Only the last folder name was checked as UTF-8. The folders above it may hold other bytes, so
  // the full path goes through the lenient conversion before it serves as the source string.
  return map_notion_files(json::lenient_utf8(export_folder.string()), name, std::move(listing->files),
                          std::move(listing->folders), std::move(listing->excluded));
}

}  // namespace sorvel::persistence::notion

namespace sorvel::persistence {

Result<OutsideWorld> read_notion_world(const std::filesystem::path& export_folder) {
  auto mapping = notion::map_notion_export(export_folder);
  if (!mapping) return std::move(mapping).take_error();
  return OutsideWorld{std::move(mapping->world_json), std::move(mapping->assets), std::move(mapping->folders),
                      std::move(mapping->report)};
}

}  // namespace sorvel::persistence
