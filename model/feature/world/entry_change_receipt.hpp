// The receipt of an applied entry merge or deletion, `receipt.json` in its history record folder,
// written pretty in this key order. The replaced files' bytes are kept as files of their own
// beside it, each named by its content hash, so a large World never has to fit in the receipt.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct EntryChangeSavedFile {
  std::string owner;
  std::string path;
  std::string before;  // content hash of the replaced bytes, also the backup's file name
  std::string after;   // content hash of the bytes the change wrote
  bool operator==(const EntryChangeSavedFile&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeSavedFile);

struct EntryChangeReceipt {
  std::string history = ".world-entry-merges";  // a receipt without it is a merge receipt
  std::uint32_t version = 1;
  std::string id;
  std::string source_revision;
  std::string after_revision;
  std::string review_revision;
  std::string source_id;
  std::string source_name;
  std::string target_id;
  std::string prepared_at;
  std::vector<EntryChangeSavedFile> files;
  bool undone = false;
  bool operator==(const EntryChangeReceipt&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeReceipt);

}  // namespace sorvel::model
