/*
 * Turns the stored bytes of a ZIP entry name into text and finds an entry's position by that text.
 * Decoding happens while the directory is read; the lookup then compares decoded names, asking the
 * archive's index first and scanning in directory order second.
 */
#include "src/archive/zip_entry_names.hpp"

#include <algorithm>
#include <optional>

#include "json/text.hpp"

namespace sorvel::archive {
namespace {

bool is_ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

Result<std::string> decode_zip_entry_name(const ZipEntry& entry) {
  if ((entry.flags & 0x0800) != 0 || is_ascii(entry.raw_name)) {
    if (!json::is_valid_utf8(entry.raw_name)) return make_error(kInvalidEntryName);
    return entry.raw_name;
  }
  return cp437_to_utf8(entry.raw_name);
}

Result<std::size_t> find_zip_entry(const ZipArchive& archive, std::string_view name) {
  const auto& entries = archive.entries();
  // The reader decoded every name once with `decode_zip_entry_name` as it read the directory;
  // `name` and `name_is_valid` hold that decoding.
  auto matches = [&](std::size_t i) -> Result<bool> {
    if (!entries[i].name_is_valid) return make_error(kInvalidEntryName);
    return entries[i].name == name;
  };
  // The index keeps the first of several entries with one name, so a hit gives the lowest
  // position.
  const std::optional<std::size_t> hit = archive.indexed(name);
  if (hit) {
    auto same = matches(*hit);
    if (!same) return std::move(same).take_error();
    if (*same) return *hit;
  } else if (is_ascii(name)) {
    return make_error("entry not found in ZIP: " + std::string(name));
  }
  // A name with bytes above 0x7f is still searched for, so that an undecodable entry is reported
  // as such and not as a missing one.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (hit && *hit == i) continue;
    auto same = matches(i);
    if (!same) return std::move(same).take_error();
    if (*same) return i;
  }
  return make_error("entry not found in ZIP: " + std::string(name));
}

}  // namespace sorvel::archive
