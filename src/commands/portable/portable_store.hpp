// What the program remembers about a book's portable manuscript folder (one compact settings
// file per book in the application data folder, keyed by the SHA-256 of the project folder's
// canonical path), and the file operations on the book folder that every writer goes through:
// the destination check, the join that refuses links, and the digest-guarded write and delete.
// A file whose SHA-256 differs from what its caller expects is never overwritten or deleted.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::commands::portable {

namespace fs = std::filesystem;

enum class PortableFormat : std::uint8_t { markdown, rtf };
SORVEL_JSON_ENUM(PortableFormat);

// One file written into the book folder.
struct PortableEntry {
  std::string relative;  // path below the book folder, "/"-separated
  std::string hash;      // sha256_hex of the bytes as last written or adopted
  bool operator==(const PortableEntry&) const = default;
};
SORVEL_JSON_RECORD(PortableEntry);

// One book's settings. `files` is keyed by the compact JSON text ["draftId","sectionId"].
struct PortableSettings {
  std::optional<std::string> tree;
  std::string folder;
  PortableFormat format = PortableFormat::markdown;
  std::map<std::string, PortableEntry> files;
  bool operator==(const PortableSettings&) const = default;
};
SORVEL_JSON_RECORD(PortableSettings);

const char* format_extension(PortableFormat format);  // "md" or "rtf"

// ["draftId","sectionId"] as compact JSON.
std::string portable_file_key(const std::string& draft_id, const std::string& section_id);

// <application data>/portable-manuscripts
Result<fs::path> portable_settings_folder();
Result<fs::path> portable_settings_path(const fs::path& project);
// None when the book was never connected.
Result<std::optional<PortableSettings>> read_portable_settings(const fs::path& settings_path);
Result<void> write_portable_settings(const fs::path& settings_path, const PortableSettings& settings);
// After the project folder moved or got another name: the settings go to the new key.
Result<void> move_portable_settings(const fs::path& old_settings_path, const fs::path& new_project);

Result<std::optional<std::string>> read_outside_file(const fs::path& path);
Result<std::optional<std::string>> portable_file_digest(const fs::path& path);
Result<void> write_new_file(const fs::path& path, const std::string& bytes);

// The folder must be a folder and its own canonical path.
Result<void> check_portable_destination(const fs::path& folder);
// Plain components only, and no link on the way from the book folder.
Result<fs::path> resolve_portable_file(const fs::path& book_folder, const std::string& relative);
// Writes only when the file on disk is what the caller saw: nothing there and no expectation,
// or a file whose digest is `expected`.
Result<void> write_portable_file(const fs::path& path, const std::optional<std::string>& expected,
                                 const std::string& bytes);
// Deletes the file only when its digest is still `recorded`; a changed or missing file stays.
Result<void> remove_unchanged_portable_file(const fs::path& book_folder, const std::string& relative,
                                            const std::string& recorded);

// A title made fit for a file name: trimmed, at most 55 characters, control characters and
// < > : " / \ | ? * as "-", trailing dots and spaces removed, "Untitled" when nothing is left.
std::string portable_safe_name(const std::string& title);

// The book's own folder inside the chosen destination: its safe title, " - " and the first 8
// hexadecimal digits of the SHA-256 of its project id, so two books of one title stay apart.
std::string portable_book_folder_name(const std::string& title, const std::string& project_id);

}  // namespace sorvel::commands::portable
