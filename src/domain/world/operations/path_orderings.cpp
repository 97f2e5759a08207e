/*
 * Orders slash-separated paths for changes whose sequence matters. Folder paths compare by their
 * number of slashes alone, while reference paths are first split into a parent and an optional
 * index. Within one list the highest index goes first, so a removal does not shift the elements
 * still to be removed.
 */
#include "src/domain/world/operations/path_orderings.hpp"

#include <algorithm>
#include <charconv>

namespace sorvel::domain {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(DirectoryChange, "DirectoryChange", j::refuse_unknown_keys(),
                         j::field<&DirectoryChange::owner>("owner"), j::field<&DirectoryChange::path>("path"),
                         j::field<&DirectoryChange::expected>("expected"),
                         j::field<&DirectoryChange::present>("present"));

std::size_t path_depth(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

bool compare_paths_shallow_first(const DirectoryChange& a, const DirectoryChange& b) {
  return path_depth(a.path) < path_depth(b.path);
}

bool compare_paths_deepest_first(const FolderKey& a, const FolderKey& b) {
  return path_depth(a.path) > path_depth(b.path);
}

std::optional<ReferenceRemovalKey> reference_removal_key(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  ReferenceRemovalKey key{path.substr(0, slash), std::nullopt};
  std::string_view last = path.substr(slash + 1);
  if (!last.empty() && last.front() == '+') last.remove_prefix(1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::uint64_t index = 0;
    const auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), index);
    // Digits past the 64-bit range leave the index empty, so such a piece sorts with the
    // non-numeric ones.
    if (ec == std::errc() && end == last.data() + last.size()) key.index = index;
  }
  return key;
}

bool compare_reference_paths_for_removal(std::string_view a, std::string_view b) {
  const auto ka = reference_removal_key(a);
  const auto kb = reference_removal_key(b);
  if (!ka || !kb) return ka.has_value() && !kb.has_value();
  // A text is greater than its own prefix, so "/entities/3/links/0" goes before "/entities/3": the
  // inner reference is removed while its container still exists.
  if (ka->parent != kb->parent) return ka->parent > kb->parent;
  if (ka->index.has_value() != kb->index.has_value()) return ka->index.has_value();
  // Two pieces without an index are equal, even when their names differ.
  return ka->index && *ka->index > *kb->index;
}

}  // namespace sorvel::domain
