/*
 * Turns an owner key and a "/"-separated relative path into a full path below that owner's folder,
 * or into an error. The owner's root is looked up and compared with its canonical form first; then
 * the relative path is split, and each longer prefix of it is checked for links. Nothing is
 * cached, so an answer describes the disk at the moment of the call.
 */
#include "src/persistence/transactions/owner_paths.hpp"

#include <string_view>
#include <vector>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"

namespace sorvel::persistence {

// Compares names only: neither path is normalised or looked up on disk. "/w/books" is not within
// "/w/book", because "books" and "book" differ as components, though a plain text prefix test
// would accept it.
bool path_within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // trailing separator of the folder
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

namespace {

Result<fs::path> root_of(const TransactionOwners& owners, const std::string& owner) {
  auto found = owners.find(owner);
  if (found == owners.end()) return make_error("Unknown transaction owner");
  const fs::path& root = found->second;
  auto canonical = canonical_path(root);
  if (!canonical) return std::move(canonical).take_error();
  if (!same_path_by_components(canonical->native(), root.native())) return make_error("Transaction owner root is not canonical");
  return root;
}

Result<fs::path> resolve_below(const fs::path& root, const std::string& relative) {
  if (relative.empty() || relative.find('\\') != std::string::npos)
    return make_error("Invalid transaction path");
  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    size_t slash = relative.find('/', start);
    std::string segment =
        relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // A leading, trailing or doubled slash gives an empty segment, so "/a", "a/" and "a//b" all
    // end here, before any component is looked up.
    if (segment.empty() || segment == "." || segment == "..") return make_error("Invalid transaction path");
    segments.push_back(std::move(segment));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  fs::path joined = root;
  for (const std::string& segment : segments) {
    joined /= segment;
    auto info = link_metadata(joined);
    if (!info) return std::move(info).take_error();
    if (info->has_value() && S_ISLNK((*info)->st_mode)) {
      return make_error("Transaction paths cannot contain symlinks");
    }
  }
  return joined;
}

}  // namespace

Result<fs::path> resolve_transaction_path(const TransactionOwners& owners, const std::string& owner,
                                          const std::string& relative) {
  auto root = root_of(owners, owner);
  if (!root) return root;
  return resolve_below(*root, relative);
}

}  // namespace sorvel::persistence
