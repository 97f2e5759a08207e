/*
 * Turns an extracted Notion export into vault notes: files other than CSV pass through unchanged,
 * and a database row without a page becomes a lore note. notion_notes_from_files gathers the page
 * names first and reads the databases second, because a row can only be skipped when its page is
 * already known. The combined map then goes to vault_notes_from_files, so generated notes get the
 * same link handling and report as real pages.
 */
#include "src/persistence/world/markdown/outside/notion_export.hpp"

#include <set>

#include "json/text.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_csv.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::size_t kCsvFieldLimit = 1'000;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Builds a double-quoted YAML string that stays on one line: quotes and backslashes get a
// backslash, a line feed becomes an escape and a carriage return is dropped. The name a"b comes
// out as "a\"b".
std::string yaml_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') continue;
    out += c;
  }
  return out + "\"";
}

std::string stem_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace

std::string without_notion_id(std::string_view stem) {
  // The suffix is 33 characters long, a space and 32 hex digits, and the stem must be longer than
  // that so the name is never cut to nothing. With "Harbor" in front the stem has 39 characters,
  // the space is at index 6 and the first 6 are kept.
  if (stem.size() > 33 && stem[stem.size() - 33] == ' ') {
    bool all = true;
    for (const char c : stem.substr(stem.size() - 32)) all = all && is_hex(c);
    if (all) return std::string(stem.substr(0, stem.size() - 33));
  }
  return std::string(stem);
}

Result<std::vector<std::vector<std::string>>> parse_csv_records(std::string_view text) {
  // Left in place, a byte order mark would become part of the first column name and would keep a
  // quote right after it from opening a field.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  // The flag any says that the current record has begun even if its field is still empty. It makes
  // "a," give two fields and a quoted empty field count as one, while a blank line gives no
  // record.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      quoted = notion::take_quoted_character(text, i, field);
      continue;
    }
    // A quote opens a quoted field only at the field's start. Later in the field it is an ordinary
    // character, so 5"x is kept as written.
    if (c == '"' && field.empty()) {
      quoted = any = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      any = true;
      if (record.size() > kCsvFieldLimit) return make_error("A Notion database has too many columns.");
    } else if (c == '\n' || c == '\r') {
      // CRLF is taken as one line end; a lone carriage return or line feed ends the record too.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !field.empty()) record.push_back(std::move(field));
      if (!record.empty()) records.push_back(std::move(record));
      record.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) return make_error("A Notion database has an unclosed quoted field.");
  // The last record may end with the text instead of a line break, so it is closed here by the
  // same rule as in the loop.
  if (any || !field.empty()) record.push_back(std::move(field));
  if (!record.empty()) records.push_back(std::move(record));
  return records;
}

Result<VaultNotes> notion_notes_from_files(const std::map<std::string, std::string>& listed,
                                           std::vector<std::string> excluded) {
  std::map<std::string, std::string> files;
  std::set<std::string> page_names;  // "<folder>/<page name>" of every page
  for (const auto& [path, bytes] : listed) {
    if (!path.ends_with(".csv")) files.emplace(path, bytes);
    if (path.ends_with(".md")) page_names.insert(parent_of(path) + "/" + without_notion_id(stem_of(path)));
  }
  for (const auto& [path, bytes] : listed) {
    if (!path.ends_with(".csv")) continue;
    if (!json::is_valid_utf8(bytes)) return make_error("A Notion database is not UTF-8 text: " + path);
    auto records = parse_csv_records(bytes);
    if (!records) return make_error(records.error() + " " + path);
    // A header alone, or an empty file, has no rows to turn into notes.
    if (records->size() < 2) continue;
    const auto& header = records->front();
    // Rows are compared with pages in the folder named like the CSV file, page id included, while
    // the tag below uses the database name without the id.
    const std::string folder = (parent_of(path).empty() ? "" : parent_of(path) + "/") + stem_of(path);
    const std::string database = without_notion_id(stem_of(path));
    for (std::size_t row = 1; row < records->size(); ++row) {
      const auto& fields = (*records)[row];
      if (fields.empty() || fields.front().empty()) continue;
      const std::string& name = fields.front();
      if (page_names.contains(folder + "/" + name)) continue;
      std::string note = "---\nkind: lore\ntags: [" + yaml_quoted(database) + "]\n---\n# " + name + "\n\n";
      // A row may be shorter or longer than the header, so the loop stops at the shorter of the
      // two. Column 0 is already the note's heading.
      for (std::size_t column = 1; column < fields.size() && column < header.size(); ++column)
        if (!fields[column].empty()) note += header[column] + ": " + fields[column] + "\n\n";
      std::string file = folder + "/" + name + ".md";
      // A separator in the name would change the path, and a file already in the map must not be
      // hidden. Such a row is named by its number, counted from 1 after the header, so the third
      // becomes "row 3.md".
      if (name.find_first_of("/:\\") != std::string::npos || files.contains(file))
        file = folder + "/row " + std::to_string(row) + ".md";
      files.emplace(file, std::move(note));
      // Recording the name makes the first row win: a later row of this database with the same
      // name is skipped by the check above.
      page_names.insert(folder + "/" + name);
    }
  }
  return vault_notes_from_files(files, std::move(excluded));
}

Result<VaultNotes> map_notion_export(const std::filesystem::path& root) {
  auto listing = read_import_source_folder(root, notion_source_profile());
  if (!listing) return std::move(listing).take_error();
  return notion_notes_from_files(listing->files, std::move(listing->excluded));
}

}  // namespace sorvel::persistence
