/*
 * Turns the path texts of a receipt into paths under the book folder, refusing the whole receipt
 * at the first text that does not pass. Parsing and confining are separate steps, so a parsed
 * receipt still holds raw texts.
 */
#include "src/persistence/series/origin_receipt_paths.hpp"

#include <sys/stat.h>

#include "json/record.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

namespace {

Result<fs::path> confined(const fs::path& book_folder, std::string_view text) {
  const auto outside = [] { return make_error(std::string(kReceiptPathOutside)); };
  // A NUL would end the path early in system calls, so the path opened would not be the path
  // checked.
  if (text.empty() || text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos)
    return outside();
  const fs::path relative(text);
  if (relative.is_absolute() || relative.has_root_path()) return outside();
  fs::path resolved = book_folder;
  for (const fs::path& part : relative) {
    if (part == "..") return outside();
    if (part.empty() || part == ".") continue;
    // Growing the path one part at a time exposes a link at any depth, the last part included;
    // "a/./b" checks "a", then "a/b".
    resolved /= part;
    auto info = link_metadata(resolved);
    if (!info) return outside();
    if (!info->has_value()) continue;  // not there yet: nothing below it can be a link
    if (S_ISLNK((*info)->st_mode)) return outside();
  }
  // Texts such as "." or "./" add no part and would name the book folder itself.
  if (resolved == book_folder) return outside();
  return resolved;
}

}  // namespace

Result<OriginReceiptPaths> confined_origin_receipt_paths(const fs::path& book_folder,
                                                         const model::OriginReceipt& receipt) {
  OriginReceiptPaths paths;
  auto source = confined(book_folder, receipt.source_file);
  if (!source) return std::move(source).take_error();
  paths.source_file = std::move(*source);
  if (receipt.asset_directories) {
    for (const std::string& directory : *receipt.asset_directories) {
      auto one = confined(book_folder, directory);
      if (!one) return std::move(one).take_error();
      paths.asset_directories.push_back(std::move(*one));
    }
  }
  return paths;
}

Result<model::OriginReceipt> read_origin_receipt(const json::Value& value) {
  auto receipt = json::read_value<model::OriginReceipt>(value);
  if (!receipt) return make_error("The original World receipt is unreadable: " + receipt.error());
  return std::move(*receipt);
}

}  // namespace sorvel::persistence
