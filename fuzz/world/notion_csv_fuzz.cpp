// libFuzzer target for the CSV readers of Notion databases and the mappings of an export. Records
// that read, written again with every field quoted, read back the same (with both readers); a
// database shown as a Markdown table keeps one line a record; the input as a database beside a
// page maps into notes with safe paths; the input as the files of an export (see world_notes.hpp)
// maps into a World that reads, its assets under the World's folder.
#include <algorithm>

#include "fuzz/world/world_notes.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_csv.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_mapping.hpp"

using namespace sorvel;

namespace {

std::string quoted_csv(const std::vector<std::vector<std::string>>& records) {
  std::string out;
  for (const auto& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i > 0) out += ',';
      out += '"';
      for (const char c : record[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

void check_database(std::string_view text) {
  namespace notion = persistence::notion;
  if (notion::notion_csv_quoting_is_valid(text)) {
    const auto records = notion::read_notion_csv_records(text);
    const std::string written = quoted_csv(records);
    if (!notion::notion_csv_quoting_is_valid(written))
      fuzzing::fail_with("quoted records fail the quoting check", written);
    if (notion::read_notion_csv_records(written) != records)
      fuzzing::fail_with("quoted database records read back differently", written);
  }
  if (!json::is_valid_utf8(text)) return;
  auto database = notion::read_notion_database("Places.csv", text);
  if (!database) return;
  const auto lines =
      static_cast<std::uint64_t>(std::count(database->body.begin(), database->body.end(), '\n'));
  if (lines != database->table.rows + 2)
    fuzzing::fail_with("a database row breaks its table line", database->body);
}

// The export mapping over files a folder reader could have listed.
void map_export(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, std::string> files;
  for (auto& [path, bytes] : fuzzing::input_files(data, size))
    if (domain::is_safe_input_path(path) && json::is_valid_utf8(path)) files.emplace(path, std::move(bytes));
  auto mapping = persistence::notion::map_notion_files("/exports/Notion", "Notion", std::move(files), {}, {});
  if (!mapping) return;
  for (const auto& [path, bytes] : mapping->assets) {
    if (!path.starts_with("world/") || !domain::is_safe_input_path(path))
      fuzzing::fail_with("an export file becomes an unsafe asset path", path);
  }
  (void)json::write_compact(json::to_value(mapping->report));
  auto value = json::parse(mapping->world_json);
  if (!value) fuzzing::fail_with("a mapped export World is not JSON", value.error());
  if (auto read = model::deserialize_world_value_ref(*value); !read)
    fuzzing::fail_with("a mapped export World does not read", read.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_database(text);
  map_export(data, size);
  return 0;
}
