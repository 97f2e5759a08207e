/*
 * Keeps the files and folders that may be served, as resolved absolute paths, and decodes the URLs
 * that name them. Adding and checking resolve a path the same way, so plain string comparison is
 * enough. Resolving happens before the mutex is taken, which guards just the two sets.
 */
#include "src/appconfig/asset_scope.hpp"

#include <climits>
#include <cstdlib>

#include "json/utf8/digit_values.hpp"

namespace sorvel::appconfig {
namespace {

std::string canonical(std::string_view path) {
  // A zero byte would cut the path short at c_str(), so such a path is refused; empty stands for
  // failure throughout.
  if (path.empty() || path.find('\0') != std::string_view::npos) return {};
  char buffer[PATH_MAX];
  if (!realpath(std::string(path).c_str(), buffer)) return {};
  return buffer;
}

}  // namespace

bool AssetScope::allow_file(std::string_view path) {
  std::string resolved = canonical(path);
  if (resolved.empty()) {
    // A file a save dialog names may not exist yet: resolve its folder instead.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == path.size()) return false;
    const std::string_view name = path.substr(slash + 1);
    if (name == "." || name == "..") return false;
    const std::string folder = canonical(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    if (folder.empty()) return false;
    // The root already ends in its separator: "/" and "new.txt" give "/new.txt".
    resolved = (folder == "/" ? folder : folder + "/") + std::string(name);
  }
  std::lock_guard lock(mutex_);
  files_.insert(std::move(resolved));
  return true;
}

bool AssetScope::allow_directory(std::string_view path) {
  std::string resolved = canonical(path);
  if (resolved.empty()) return false;
  std::lock_guard lock(mutex_);
  directories_.insert(std::move(resolved));
  return true;
}

// The path must exist by now, even if it was allowed before its file was created.
std::string AssetScope::resolve_allowed(std::string_view path) const {
  const std::string resolved = canonical(path);
  if (resolved.empty()) return {};
  std::lock_guard lock(mutex_);
  if (files_.count(resolved)) return resolved;
  for (const std::string& dir : directories_) {
    if (resolved == dir) return resolved;
    // The closing separator keeps "/home/ab/x" out of an allowed "/home/a".
    const std::string prefix = dir == "/" ? dir : dir + "/";
    if (resolved.compare(0, prefix.size(), prefix) == 0) return resolved;
  }
  return {};
}

bool AssetScope::empty() const {
  std::lock_guard lock(mutex_);
  return files_.empty() && directories_.empty();
}

AssetScope& AssetScope::process() {
  // Built on first use; the language makes that initialisation thread-safe.
  static AssetScope scope;
  return scope;
}

// Decodes only, without consulting the scope; other prefixes give an empty text. The query is cut
// before decoding, so "/a%3Fb" yields "/a?b".
std::string asset_url_path(std::string_view url) {
  for (std::string_view prefix : {"asset://localhost", "http://asset.localhost"}) {
    if (url.substr(0, prefix.size()) != prefix) continue;
    url.remove_prefix(prefix.size());
    url = url.substr(0, url.find_first_of("?#"));
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
      if (url[i] == '%' && i + 2 < url.size() && json::hex_digit(url[i + 1]) >= 0 &&
          json::hex_digit(url[i + 2]) >= 0) {
        out += static_cast<char>(json::hex_digit(url[i + 1]) * 16 + json::hex_digit(url[i + 2]));
        i += 2;
      } else {
        out += url[i];
      }
    }
    return out;
  }
  return {};
}

}  // namespace sorvel::appconfig
