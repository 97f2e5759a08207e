/*
 * Gives a picture its packed name from the project's name alone, without looking at the other
 * pictures. A plain name passes through; any other is replaced by a hash name, so the same input
 * yields the same result wherever it is asked for.
 */
#include "src/export/epub/asset_names.hpp"

#include <algorithm>
#include <array>

#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::exporting {
namespace {

constexpr std::array<std::string_view, 3> kReservedPrefixes = {"sorvel-", "ornament-", "opener-"};

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_plain(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  if (!std::all_of(name.begin(), name.end(),
                   [](char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_'; }))
    return false;
  // A project picture called "ornament-1.png" is hashed too, so it cannot take the entry name of a
  // generated picture.
  return std::none_of(kReservedPrefixes.begin(), kReservedPrefixes.end(),
                      [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// The extension of the last path component (after the last "/"; a backslash is a character of the
// name), kept when it is 1 to 12 ASCII letters or digits.
std::string hashed_extension(std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = last.rfind('.');
  // A name such as ".png" has no stem, so it counts as having no extension.
  if (dot == std::string_view::npos || dot == 0) return "img";
  const std::string_view extension = last.substr(dot + 1);
  if (extension.empty() || extension.size() > 12 ||
      !std::all_of(extension.begin(), extension.end(), is_ascii_alnum))
    return "img";
  return std::string(extension);
}

}  // namespace

std::string asset_file_name(std::string_view filename) {
  if (is_plain(filename)) return std::string(filename);
  // The hash covers the whole name with its folders, so "a/x.png" and "b/x.png" stay apart.
  return "sorvel-asset-" + persistence::content_hash_hex(filename) + "." + hashed_extension(filename);
}

}  // namespace sorvel::exporting
