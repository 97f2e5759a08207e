// libFuzzer target for the CSV reader of Notion databases and the mapping of their rows into
// notes. Records that read, written again with every field quoted, read back the same; the input
// as a database beside a page maps into notes with safe paths.
#include "fuzz/world_notes.hpp"
#include "src/persistence/world_markdown/outside/notion_export.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto records = persistence::parse_csv_records(text);
  if (records) {
    const std::string written = quoted_csv(*records);
    auto again = persistence::parse_csv_records(written);
    if (!again) fuzzing::fail_with("quoted records do not read back", again.error());
    if (*again != *records) fuzzing::fail_with("quoted records read back differently", written);
  }
  std::map<std::string, std::string> files{{"Places 0123456789abcdef0123456789abcdef.csv", text},
                                           {"Places 0123456789abcdef0123456789abcdef/Harbor.md", "# Harbor\n"}};
  auto notes = persistence::notion_notes_from_files(files, {});
  if (notes) {
    for (const auto& [path, bytes] : notes->sources.files) {
      if (!persistence::is_safe_relative_source_path(path)) fuzzing::fail_with("a row becomes an unsafe path", path);
    }
  }
  return 0;
}
