// Field tables of the companion records, and the rules a rebuild trusts them by.
#include "model/bible/companion.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/text.hpp"
#include "model/book/book_readers.hpp"
#include "model/hash/sha256.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Upper-case digits fail, so a digest has one spelling and two digests can be compared as plain
// text.
bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The lambda states its return type so that the id comes back as a reference into the section.
// With a deduced type it would return a copy, and the reference handed out would dangle.
const std::string& section_id(const Section& section) {
  return std::visit([](const auto& s) -> const std::string& { return s.id; }, section);
}

bool section_is_sound(const CompanionSection& s, std::string_view record_id) {
  if (is_white_space_only(s.source_id)) return false;
  // The chapter id is computed again from the record and source ids, so an entry copied in from
  // another companion's record fails even when its own two ids agree.
  if (s.chapter_id != companion_chapter_id(record_id, s.source_id) ||
      section_id(s.baseline) != s.chapter_id) {
    return false;
  }
  if (s.source_hash != "removed" && !is_hex_digest(s.source_hash)) return false;
  return std::all_of(s.assets.begin(), s.assets.end(), [](const CompanionAsset& a) {
    return !is_white_space_only(a.asset.id) && is_hex_digest(a.sha256);
  });
}

}  // namespace

namespace {
// A companion's image is read from a parsed value through the image reader.
constexpr j::TypeOps kCompanionImageOps = j::type_ops_v<ImageAsset>;
[[maybe_unused]] const bool kCompanionImageReaderNamed = j::read_through(
    kCompanionImageOps,
    j::value_and_text_readers_v<ImageAsset, &read_image_asset_from_value_2, &read_image_asset>);
}  // namespace

SORVEL_JSON_RECORD_TABLE(CompanionAsset, "CompanionAsset", j::refuse_unknown_keys(),
                         j::field<&CompanionAsset::asset>("asset", j::required, {}, &kCompanionImageOps),
                         j::field<&CompanionAsset::sha256>("sha256"));

SORVEL_JSON_RECORD_TABLE(CompanionSection, "CompanionSection", j::refuse_unknown_keys(),
                         j::field<&CompanionSection::source_id>("sourceId"),
                         j::field<&CompanionSection::chapter_id>("chapterId"),
                         j::field<&CompanionSection::source_hash>("sourceHash"),
                         j::field<&CompanionSection::baseline>("baseline"),
                         j::field<&CompanionSection::assets>("assets"),
                         j::field<&CompanionSection::author_owned>("authorOwned"),
                         j::field<&CompanionSection::author_deleted>("authorDeleted"));

SORVEL_JSON_RECORD_TABLE(CompanionRecord, "CompanionRecord", j::refuse_unknown_keys(),
                         j::field<&CompanionRecord::version>("version"), j::field<&CompanionRecord::id>("id"),
                         j::field<&CompanionRecord::book_id>("bookId"),
                         j::field<&CompanionRecord::world_id>("worldId"),
                         j::field<&CompanionRecord::branch_label>("branchLabel"),
                         j::field<&CompanionRecord::horizon_label>("horizonLabel"),
                         j::field<&CompanionRecord::horizon>("horizon", j::null_when_absent),
                         j::field<&CompanionRecord::sections>("sections"),
                         j::field<&CompanionRecord::managed_assets>("managedAssets"));

// The colon keeps the two ids apart: "ab" with "c" hashes "ab:c", while "a" with "bc" hashes
// "a:bc". Joined without it, both would hash "abc" and share a chapter id.
std::string companion_chapter_id(std::string_view record_id, std::string_view source_id) {
  std::string text(record_id);
  text += ':';
  text += source_id;
  return "wc-" + sha256_hex(text);
}

std::string bible_section_source_hash(const SeriesBibleSection& section) {
  // The Base64 text is erased from this written value, not from the section, which stays as it
  // was. The pointer is null when no `illustration` key was written, and a value that is not an
  // object is left alone.
  j::Value value = j::to_value(section);
  if (j::Value* picture = value.as_object().find("illustration"); picture && picture->is_object()) {
    picture->as_object().erase("pngBase64");
  }
  return sha256_hex(j::write_compact(value));
}

Result<void> check_companion_owner(const CompanionRecord& record, std::string_view book_id,
                                   std::string_view world_id,
                                   const std::optional<std::string>& branch_label) {
  // The horizon and its label are not compared, so a record made at another horizon still passes.
  if (record.version != 1 || is_white_space_only(record.id) || record.book_id != book_id ||
      record.world_id != world_id || record.branch_label != branch_label) {
    return make_error(std::string(kCompanionOwnerRefused));
  }
  return {};
}

Result<void> check_companion_record(const CompanionRecord& record) {
  // The sets hold views of the record's own strings, which outlive them because the record is not
  // changed during the call.
  std::set<std::string_view> sources;
  std::set<std::string_view> chapters;
  for (const CompanionSection& s : record.sections) {
    // Soundness is tested before the ids enter the sets; an insert that reports false means the id
    // was seen in an earlier section. A record with no sections passes.
    if (!section_is_sound(s, record.id) || !sources.insert(s.source_id).second ||
        !chapters.insert(s.chapter_id).second) {
      return make_error(std::string(kCompanionSectionsDamaged));
    }
  }
  // Managed pictures are compared among themselves only, so one that a section also lists is no
  // duplicate.
  std::set<std::string_view> managed;
  for (const CompanionAsset& a : record.managed_assets) {
    if (!a.asset.id.starts_with("wc-") || !is_hex_digest(a.sha256) || !managed.insert(a.asset.id).second) {
      return make_error(std::string(kCompanionImagesDamaged));
    }
  }
  return {};
}

SORVEL_JSON_NAMED_WRITERS(CompanionRecord, write_companion_record, write_companion_record,
                          write_companion_record)

}  // namespace sorvel::model
