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
#include <string_view>
#include <vector>

#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "model/bible/bible.hpp"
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

inline constexpr std::string_view kCompanionOwnerRefused =
    "This companion belongs to a different World or branch, or needs a compatible Sorvel.";
inline constexpr std::string_view kCompanionSectionsDamaged =
    "The companion generation record is damaged. Restore its original project before rebuilding.";
inline constexpr std::string_view kCompanionImagesDamaged =
    "The companion image record is damaged. Restore its original project before rebuilding.";

// The chapter a companion makes of a bible source: "wc-" and the SHA-256 of the record id, a
// colon and the source id. Stable across rebuilds, different between two companions.
std::string companion_chapter_id(std::string_view record_id, std::string_view source_id);

// The digest of a bible section as a rebuild compares it: the section's written value without
// its picture's Base64 text (the picture's own digest stays), as compact JSON with keys in byte
// order, hashed with SHA-256.
std::string bible_section_source_hash(const SeriesBibleSection& section);

// Whether the record may be rebuilt for this book, World and branch: version 1, a non-blank id,
// and the same book, World and branch label (both absent or equal).
Result<void> check_companion_owner(const CompanionRecord& record, std::string_view book_id,
                                   std::string_view world_id, const std::optional<std::string>& branch_label);

// The identity rules a rebuild trusts, sections first: each section has a non-blank, unique
// source, the chapter id its source gives (also its baseline's id, unique), a digest of 64
// lower-case hexadecimal digits or "removed", and pictures with a non-blank id and such a
// digest; then every managed picture has an id starting "wc-", unique, and such a digest.
Result<void> check_companion_record(const CompanionRecord& record);

// Their writers: every writer of these types, a holder's included, writes them through these.
SORVEL_JSON_WRITERS(CompanionRecord, write_companion_record, write_companion_record, write_companion_record);

}  // namespace sorvel::model
