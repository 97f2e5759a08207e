#include "src/persistence/branches/branch_base.hpp"

#include <optional>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {
namespace {

// A World's guard counts only an entry it could look at.
bool holds_readable_branch_file(const std::filesystem::path& folder) {
  auto info = link_metadata(folder / "branch.json");
  return info && info->has_value();
}

// The canonical form of the path, or of the nearest folder above it that exists.
std::optional<std::filesystem::path> nearest_canonical(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> current = path;
  while (current) {
    auto canonical = canonical_path(current->empty() ? std::filesystem::path(".") : *current);
    if (canonical) return *canonical;
    if (current->empty()) return std::nullopt;
    current = parent_of(*current);
  }
  return std::nullopt;
}

}  // namespace

bool lies_in_branch_base(const std::filesystem::path& path,
                         bool (*holds_branch_file)(const std::filesystem::path& parent)) {
  std::optional<std::filesystem::path> current = without_trailing_separators(path);
  while (current && !current->empty()) {
    if (last_component(*current) == "base") {
      auto parent = parent_of(*current);
      if (parent && holds_branch_file(parent->empty() ? std::filesystem::path(".") : *parent)) return true;
    }
    current = parent_of(*current);
  }
  return false;
}

Result<void> ensure_outside_branch_base(const std::filesystem::path& path) {
  const auto canonical = nearest_canonical(path);
  if (lies_in_branch_base(path, holds_readable_branch_file) ||
      (canonical && lies_in_branch_base(*canonical, holds_readable_branch_file))) {
    return make_error(
        "This World is part of an immutable branch base. Open the working branch or its original World "
        "instead.");
  }
  return {};
}

}  // namespace sorvel::persistence
