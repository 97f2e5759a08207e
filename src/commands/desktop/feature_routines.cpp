/*
 * Gathers helpers for several features that share no state with each other. The three key lookups
 * run through one template over fixed key lists, and the branch reader pairs a parsed value with
 * its digest. The emoji table is the one thing kept between calls. Failures travel back as Result
 * errors, while unusable emoji lines and paths are skipped silently.
 */
#include "src/commands/desktop/feature_routines.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "json/text.hpp"
#include "src/commands/desktop/path_text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::commands {

namespace {

// A key's position in its list is the number the lookup returns, so inserting or reordering keys
// renumbers the fields for callers.
constexpr std::array<std::string_view, 10> selection_keys{
    "entryIds", "mediaReferences",    "mediaPlayback",         "modelReferences", "imageNames",
    "horizon",  "allowExternalLinks", "includeCanvasDrawings", "cards",           "mapPresentation"};
constexpr std::array<std::string_view, 4> snapshot_file_keys{"owner", "path", "sha256", "bytes"};
constexpr std::array<std::string_view, 13> branch_snapshot_keys{
    "version",     "identity",     "createdAt",     "baseProjectPath", "baseWorldFile",
    "seriesId",    "branchBookId", "branchWorldId", "bookFile",        "bookSha256",
    "worldSha256", "files",        "directories"};

// In snapshot_file_keys "path" gives 1, while "size" fails with "unknown field `size`, expected
// one of `owner`, `path`, `sha256`, `bytes`".
template <std::size_t N>
Result<std::size_t> field_from_key(std::string_view key, const std::array<std::string_view, N>& keys) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) return i;
  }
  std::string message = "unknown field `";
  message.append(key).append("`, expected one of ");
  for (std::size_t i = 0; i < N; ++i) {
    if (i) message += ", ";
    message.append("`").append(keys[i]).append("`");
  }
  return make_error(std::move(message));
}

}  // namespace

Result<BranchSourceFile> read_branch_source_file(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and let a link to a regular file through.
  if (::lstat(path.c_str(), &info) != 0) return make_error(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return make_error("Branch sources must be regular files");

  // The path is looked up a second time here, so links are refused again in case the file was
  // exchanged after the lstat.
  auto read = persistence::read_file(path, persistence::FileKind::Book, persistence::Links::Refuse);
  if (!read) return std::move(read).take_error();
  std::string content = std::move(*read);

  auto value = json::parse(content);
  if (!value) return std::move(value).take_error();
  return BranchSourceFile{std::move(value).value(), persistence::content_hash_hex(content)};
}

Result<std::size_t> selection_field_from_key(std::string_view key) {
  return field_from_key(key, selection_keys);
}
Result<std::size_t> snapshot_file_field_from_key(std::string_view key) {
  return field_from_key(key, snapshot_file_keys);
}
Result<std::size_t> branch_snapshot_field_from_key(std::string_view key) {
  return field_from_key(key, branch_snapshot_keys);
}

EmojiNameTable build_emoji_name_table(std::string_view text) {
  EmojiNameTable table;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Only a line that ended in '\n' loses its '\r'; an unterminated last line keeps it as part of
    // the name.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    // The first tab alone splits the line: "a\tb\tc" maps "a" to "b\tc".
    table.insert_or_assign(line.substr(0, tab), line.substr(tab + 1));
  }
  return table;
}

const EmojiNameTable& emoji_name_table() {
  // Initialised once, even when several threads make the first call together.
  static const EmojiNameTable table = build_emoji_name_table(embedded_emoji_list);
  return table;
}

std::vector<std::string> keep_book_project_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    auto name = last_path_component(path, /*backslash_separates=*/false);
    if (!name) continue;
    std::size_t dot = name->rfind('.');
    // A leading dot starts a hidden name, not an extension: ".bookproj" is dropped,
    // "/a/My.bookproj/" is kept.
    if (dot == std::string::npos || dot == 0) continue;
    if (std::string_view(*name).substr(dot + 1) == "bookproj") kept.push_back(path);
  }
  return kept;
}

void write_preview_source(std::string& out, const PreviewSource& source) {
  // The brace continues the line holding the caller's key, so it gets no indentation, and no
  // newline follows the closing one.
  out += "{\n    \"bookHash\": ";
  json::append_quoted(out, source.book_hash);
  out += ",\n    \"stylesHash\": ";
  json::append_quoted(out, source.styles_hash);
  out += "\n  }";
}

std::string capture_stream_error_message(bool device_unavailable, std::string_view backend_description) {
  if (device_unavailable) return "The microphone was disconnected, so recording stopped.";
  return "The microphone stopped: A backend-specific error has occurred: " + std::string(backend_description);
}

}  // namespace sorvel::commands
