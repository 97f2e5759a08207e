// The one entry point through which shrinking and weighing touch a book's structure: the files
// of an EPUB with some renamed and some left out, every reference brought in line. Called with
// nothing to change, it only checks the book and reports which files it uses.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/result.hpp"
#include "src/export/shrink/package_inventory.hpp"

namespace sorvel::exporting::shrink {

struct RewrittenPackage {
  std::vector<EpubEntry> entries;                 // archive order, dropped files left out
  std::unordered_set<std::string> used_resources;  // under their new names
};

Result<RewrittenPackage> rewrite_epub_package(const std::vector<EpubEntry>& entries,
                                              const std::unordered_map<std::string, std::string>& renames,
                                              const std::unordered_set<std::string>& drops);

}  // namespace sorvel::exporting::shrink
