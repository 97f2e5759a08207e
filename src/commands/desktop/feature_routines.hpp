// Small routines of other features built with the shell: reading a branch source file
// with its digest, the key identifiers of three records, the emoji name table, keeping
// book project folders from a list of paths, and the preview record's source member.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::commands {

struct BranchSourceFile {
  json::Value value;
  std::string sha256;  // of exactly the bytes parsed, 64 lower-case hex digits
};

// Refuses a folder or a symbolic link ("Branch sources must be regular files"), reads the
// whole file, parses one JSON value and hashes the bytes. Writes and caches nothing.
Result<BranchSourceFile> read_branch_source_file(const std::filesystem::path& path);

// The member number of a key of Selection, SnapshotFile and BranchSnapshot, compared
// byte for byte; any other key fails with the JSON reader's unknown-field error.
Result<std::size_t> selection_field_from_key(std::string_view key);
Result<std::size_t> snapshot_file_field_from_key(std::string_view key);
Result<std::size_t> branch_snapshot_field_from_key(std::string_view key);

// Emoji sequence -> name, from lines "SEQUENCE<TAB>NAME" (LF or CR LF). Keys and names
// refer into `text`, which must outlive the table. The last line with a key wins.
using EmojiNameTable = std::unordered_map<std::string_view, std::string_view>;
EmojiNameTable build_emoji_name_table(std::string_view text);

// The program's embedded emoji list, and the one table built from it on first use.
extern const std::string_view embedded_emoji_list;
const EmojiNameTable& emoji_name_table();

// The paths, in order and with duplicates, whose file name's extension is exactly "bookproj".
std::vector<std::string> keep_book_project_paths(const std::vector<std::string>& paths);

struct PreviewSource {
  std::string book_hash;
  std::string styles_hash;
};
// Appends the `source` object of the preview record in its pretty layout (one level deep).
void write_preview_source(std::string& out, const PreviewSource& source);

// The message a microphone stream error leaves on the recording.
std::string capture_stream_error_message(bool device_unavailable, std::string_view backend_description);

}  // namespace sorvel::commands
