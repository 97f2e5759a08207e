// The record a companion book keeps of how it was built from a World (`worldCompanion` of its
// book metadata): the World, branch and bible horizon it was made from, one section per
// generated chapter with the digest of its source and the chapter as generated, and the pictures
// the generator placed. All three records refuse unknown keys; in their positional form every
// element is present (`branchLabel` and `horizon` as null for none). The readers check form
// only: the rebuild judges the version, the identities and the digests. Tables in companion.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/book/image_asset.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {

// A picture of the companion book and the SHA-256 of its file.
struct CompanionAsset {
  ImageAsset asset;
  std::string sha256;
  bool operator==(const CompanionAsset&) const = default;
};
SORVEL_JSON_RECORD(CompanionAsset);

// One generated chapter: its bible source and that source's digest ("removed" once the source
// left the bible), the chapter as last generated, its pictures, and whether the author has taken
// it over or removed it.
struct CompanionSection {
  std::string source_id;
  std::string chapter_id;
  std::string source_hash;
  Section baseline;
  std::vector<CompanionAsset> assets;
  bool author_owned = false;
  bool author_deleted = false;
  bool operator==(const CompanionSection&) const = default;
};
SORVEL_JSON_RECORD(CompanionSection);

// Written with every key but an absent `branchLabel`; `horizon` as null when there is none.
struct CompanionRecord {
  std::uint32_t version = 0;
  std::string id;
  std::string book_id;
  std::string world_id;
  std::optional<std::string> branch_label;
  std::string horizon_label;
  std::optional<std::uint32_t> horizon;
  std::vector<CompanionSection> sections;
  std::vector<CompanionAsset> managed_assets;
  bool operator==(const CompanionRecord&) const = default;
};
SORVEL_JSON_RECORD(CompanionRecord);

}  // namespace sorvel::model
