// The paths of a promotion receipt come from a file inside the book, so they are confined before
// anything is read or restored through them: `sourceFile` and every `assetDirectories` entry must
// be a relative path inside the book folder, with no ".." part, no backslash and no link along
// the way. The restoration of a promoted book's World resolves them only through this check.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/series/origin_receipt.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kReceiptPathOutside =
    "The original World receipt names a path outside its book.";

struct OriginReceiptPaths {
  std::filesystem::path source_file;
  std::vector<std::filesystem::path> asset_directories;
};

// The receipt's paths under `book_folder`, or `kReceiptPathOutside`.
Result<OriginReceiptPaths> confined_origin_receipt_paths(const std::filesystem::path& book_folder,
                                                         const model::OriginReceipt& receipt);

// The receipt from the parsed `receipt.json` (an array positional, an object keyed), with
// "The original World receipt is unreadable: " before the conversion's message.
Result<model::OriginReceipt> read_origin_receipt(const json::Value& value);

}  // namespace sorvel::persistence
