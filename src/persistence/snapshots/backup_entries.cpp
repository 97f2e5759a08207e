/*
 * Recognises backups by folder name first and by manifest second, so the disk is consulted only
 * for names that carry a timestamp. The time is rewritten into one uniform form on the way,
 * whatever fraction or "Z" the name used.
 */
#include "src/persistence/snapshots/backup_entries.hpp"

#include <sys/stat.h>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/shelf/shelf_reads.hpp"

namespace sorvel::persistence {

namespace {

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

}  // namespace

std::optional<TimestampedName> parse_timestamped_name(std::string_view folder_name) {
  // The last "T" is taken because the book's own name may hold others: "The
  // Tale-2024-03-01T10-15-30Z" gives "The Tale". Requiring t to be at least 11 keeps t - 11 from
  // wrapping below zero; at exactly 11 the book name is empty.
  const std::size_t t = folder_name.rfind('T');
  if (t == std::string_view::npos || t < 11 || folder_name[t - 11] != '-') return std::nullopt;
  const std::string_view date = folder_name.substr(t - 10, 10);
  std::string time(folder_name.substr(t + 1));
  for (char& c : time) {
    if (c == '-') c = ':';
  }
  const std::string text = std::string(date) + "T" + time;
  if (!parse_rfc3339(text)) return std::nullopt;

  // Written again: the clock part, a fraction only when it is not zero, then the offset.
  std::string out = std::string(date) + "T" + time.substr(0, 8);
  std::size_t at = 8;
  if (at < time.size() && time[at] == '.') {
    std::size_t end = at + 1;
    while (end < time.size() && time[end] >= '0' && time[end] <= '9') ++end;
    std::string digits = time.substr(at + 1, end - at - 1);
    // Digits past the ninth are cut off without rounding, before trailing zeros are stripped.
    if (digits.size() > 9) digits.resize(9);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (!digits.empty()) {
      // Pads to a multiple of three: ".1234" has four digits, gets two zeros and becomes
      // ".123400"; ".120" is stripped to "12" and padded back to "120".
      digits.append((3 - digits.size() % 3) % 3, '0');
      out += "." + digits;
    }
    at = end;
  }
  const std::string_view offset = std::string_view(time).substr(at);
  if (offset == "Z" || offset == "z") {
    out += "+00:00";
  } else if (offset.size() == 6 && all_digits(offset.substr(1, 2)) && all_digits(offset.substr(4, 2))) {
    out += offset;
  } else {
    return std::nullopt;
  }
  return TimestampedName{std::string(folder_name.substr(0, t - 11)), std::move(out)};
}

std::optional<BackupEntry> backup_entry_from_dir_entry(const std::filesystem::path& entry) {
  const std::string name = last_component(entry);
  if (!json::is_valid_utf8(name)) return std::nullopt;
  auto parsed = parse_timestamped_name(name);
  if (!parsed) return std::nullopt;
  auto manifest = followed_metadata(entry / "manifest.json");
  if (!manifest || !manifest->has_value() || !S_ISREG((*manifest)->st_mode)) return std::nullopt;
  return BackupEntry{std::move(parsed->name), std::move(parsed->time)};
}

}  // namespace sorvel::persistence
