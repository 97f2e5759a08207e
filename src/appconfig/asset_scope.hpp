// The asset scheme serves local files only inside this scope. It starts empty and grows
// while the program runs: files and folders the author picks in a dialog or drops onto the
// window. Paths are resolved (links and "..") before they are added or checked, so a
// request cannot step out of an allowed folder.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace sorvel::appconfig {

class AssetScope {
 public:
  // Adds a file (one that a save dialog names may not exist yet, its folder must), or a
  // folder with everything below it. False when the path cannot be resolved.
  bool allow_file(std::string_view path);
  bool allow_directory(std::string_view path);
  // The resolved path when it lies inside the scope; empty otherwise.
  std::string resolve_allowed(std::string_view path) const;
  bool empty() const;

  static AssetScope& process();  // the scope of the running program

 private:
  mutable std::mutex mutex_;
  std::set<std::string> files_;
  std::set<std::string> directories_;
};

// The local path an asset-scheme URL ("asset://localhost/<percent-encoded path>") names.
std::string asset_url_path(std::string_view url);

}  // namespace sorvel::appconfig
