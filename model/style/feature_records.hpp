// Small records that the features around the book read with the same rules as the design
// records: the drafts list, the proofing sweep's settings, a change chosen for acceptance from
// a branch, a message of an imported comment, an export entered in the editions ledger, and the
// font catalogue records the program carries as JSON texts of its own. Field order is positional
// and written order; the tables live in feature_records.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

// One alternative draft of the manuscript (an element of `drafts` in `drafts.json`). Every
// field has a default, so no form of it fails for a missing key; the times are kept as text.
struct DraftMeta {
  std::string id;
  std::string name;
  std::string created_at;
  std::string updated_at;
  std::uint64_t word_count = 0;
  std::string content_file;
  bool operator==(const DraftMeta&) const = default;
};
SORVEL_JSON_RECORD(DraftMeta);

enum class SpellingPreference : std::uint8_t { auto_, uk, us };
SORVEL_JSON_ENUM(SpellingPreference);

// The `settings` of a proofing sweep; an empty object gives no rule list and `auto`.
struct ProofSweepSettings {
  std::optional<std::vector<std::string>> enabled_rules;
  SpellingPreference spelling_preference = SpellingPreference::auto_;
  bool operator==(const ProofSweepSettings&) const = default;
};
SORVEL_JSON_RECORD(ProofSweepSettings);

// One change chosen for acceptance from an experimental branch; `resolve_conflict` is the
// author's explicit decision on a change that conflicts with the canon. Unknown keys refused.
struct Selection {
  std::string id;
  bool resolve_conflict = false;
  bool operator==(const Selection&) const = default;
};
SORVEL_JSON_RECORD(Selection);

// One message of a comment taken over from an imported manuscript.
struct ImportedCommentMessage {
  std::string author;
  std::string text;
  std::optional<std::string> at;  // as the source gave it
  bool operator==(const ImportedCommentMessage&) const = default;
};
SORVEL_JSON_RECORD(ImportedCommentMessage);

// The export that `editions_record` adds to the editions ledger; no text is checked here.
struct EditionRecordInput {
  std::string export_id;
  std::string at;
  std::string style_profile_id;
  std::string style_profile_name;
  std::string target;
  std::string engine_version;
  bool operator==(const EditionRecordInput&) const = default;
};
SORVEL_JSON_RECORD(EditionRecordInput);

// The curated font list and the web-font catalogue.
struct CuratedFace {
  std::string token;
  std::string file;
  bool operator==(const CuratedFace&) const = default;
};
SORVEL_JSON_RECORD(CuratedFace);

struct CuratedFamily {
  std::string id;
  std::string family;
  std::string category;
  std::vector<CuratedFace> faces;
  bool operator==(const CuratedFamily&) const = default;
};
SORVEL_JSON_RECORD(CuratedFamily);

struct GoogleFontEntry {
  std::string family;
  std::string category;
  std::vector<std::string> variants;
  bool operator==(const GoogleFontEntry&) const = default;
};
SORVEL_JSON_RECORD(GoogleFontEntry);

}  // namespace sorvel::model
