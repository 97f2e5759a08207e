// `.world-origin/receipt.json`, kept with the World a book had before it was promoted to its
// series' shared World: where that World came from, its digest, when it was taken, the series and
// World it went into, its book, and (from version 2) its assets' digests and folders. Unknown keys
// are ignored; the last three members are written as null when absent and may be left off the
// end of the positional form. Table in origin_receipt.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct OriginReceipt {
  std::uint32_t version = 0;
  std::string source_file;
  std::string source_sha256;
  std::string created_at;
  std::string series_id;
  std::string world_id;
  std::optional<std::string> source_book_id;
  std::optional<std::map<std::string, std::string>> asset_hashes;
  std::optional<std::vector<std::string>> asset_directories;
  bool operator==(const OriginReceipt&) const = default;
};
SORVEL_JSON_RECORD(OriginReceipt);

}  // namespace sorvel::model
