// The project backups of a backup folder: each is a copy of a book's project folder named after
// the book and the moment of the backup ("Winter-2024-03-01T10-15-30Z", the ":" of the time
// written "-"), recognised by its name and its manifest.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::persistence {

struct TimestampedName {
  std::string name;  // everything before the "-" that precedes the date
  std::string time;  // RFC 3339, the offset as "+hh:mm" (never "Z"), fractions in groups of three
};

// Splits at the last "T": the ten characters before it are the date and must follow a "-"; every
// "-" after the "T" stands for ":". None when the date and time do not read as RFC 3339.
std::optional<TimestampedName> parse_timestamped_name(std::string_view folder_name);

struct BackupEntry {
  std::string name;
  std::string time;
};

// One entry of a backup folder, already known to be a folder and not a link: a backup when its
// name is valid UTF-8 with a timestamp and "manifest.json" inside it is a regular file (links
// followed); none otherwise.
std::optional<BackupEntry> backup_entry_from_dir_entry(const std::filesystem::path& entry);

}  // namespace sorvel::persistence
