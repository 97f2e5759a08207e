// Field tables of the screen-reader preview.
#include "model/reading/screen_reader.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Words follow the enumerators' order, so unlabelled_image, the fourth, is written
// "unlabelledImage". Adding or moving a kind means the same change in both lists.
SORVEL_JSON_ENUM_WORDS(SpokenItemKind, "heading", "paragraph", "image", "unlabelledImage", "skippedImage",
                       "link", "unhelpfulLink", "listStart", "listItem", "tableStart", "tableWithoutHeaders",
                       "quote", "noteReference", "languageChange");

// A level 2 heading "Dawn" in the book's language gives
// {"kind":"heading","text":"Dawn","level":2}, with no `lang` key.
SORVEL_JSON_RECORD_TABLE(SpokenItem, "SpokenItem", j::RecordOptions{}, j::field<&SpokenItem::kind>("kind"),
                         j::field<&SpokenItem::text>("text"), j::field<&SpokenItem::level>("level"),
                         j::field<&SpokenItem::lang>("lang"));

// null_when_absent keeps the last two keys in the output as null, where SpokenItem drops its unset
// ones.
SORVEL_JSON_RECORD_TABLE(AccessibilityMetadata, "AccessibilityMetadata", j::RecordOptions{},
                         j::field<&AccessibilityMetadata::access_mode>("accessMode"),
                         j::field<&AccessibilityMetadata::access_mode_sufficient>("accessModeSufficient"),
                         j::field<&AccessibilityMetadata::accessibility_feature>("accessibilityFeature"),
                         j::field<&AccessibilityMetadata::accessibility_hazard>("accessibilityHazard"),
                         j::field<&AccessibilityMetadata::accessibility_summary>("accessibilitySummary",
                                                                                 j::optional,
                                                                                 j::null_when_absent),
                         j::field<&AccessibilityMetadata::conforms_to>("conformsTo", j::optional,
                                                                       j::null_when_absent));

// write_screen_reader_script_json spells these two keys out itself, so a change of key or order
// here has to be repeated there.
SORVEL_JSON_RECORD_TABLE(ScreenReaderScript, "ScreenReaderScript", j::RecordOptions{},
                         j::field<&ScreenReaderScript::announcements>("announcements"),
                         j::field<&ScreenReaderScript::metadata>("metadata"));

Result<std::string> write_screen_reader_announcement(const SpokenItem& item) {
  return json::write_compact(item);
}

Result<std::string> write_accessibility_metadata(const AccessibilityMetadata& metadata) {
  return json::write_compact(metadata);
}

// Builds the outer object by hand so that each part passes through its own writer. No
// announcements gives {"announcements":[],"metadata":...}.
Result<std::string> write_screen_reader_script_json(ScreenReaderScript script) {
  std::string out = "{\"announcements\":[";
  for (std::size_t i = 0; i < script.announcements.size(); ++i) {
    auto item = write_screen_reader_announcement(script.announcements[i]);
    // The text built so far is dropped on failure, so a caller gets a whole script or an error.
    if (!item) return std::move(item).take_error();
    // The comma goes before each item but the first, which leaves none trailing.
    if (i > 0) out += ',';
    out += *item;
  }
  // Written after the list, so a failing announcement is reported before failing metadata.
  auto metadata = write_accessibility_metadata(script.metadata);
  if (!metadata) return std::move(metadata).take_error();
  out += "],\"metadata\":";
  out += *metadata;
  out += '}';
  return out;
}

}  // namespace sorvel::model
