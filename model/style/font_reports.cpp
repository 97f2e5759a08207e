/*
 * Maps four records about fonts onto their JSON keys and defines the named writers of three of
 * them. Each table pairs a member with its camelCase key, and the order of its lines is the order
 * in which the keys are written, so moving a line changes the output. FontFileReport has a table
 * but no named writers here. A coverage row can hold a FontSuggestion, so its JSON nests the shape
 * given by that record's table.
 */
#include "model/style/font_reports.hpp"

namespace sorvel::model {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(FacePreview, "FacePreview", j::RecordOptions{}, j::field<&FacePreview::stem>("stem"),
                         j::field<&FacePreview::data_url>("dataUrl"));
SORVEL_JSON_NAMED_WRITERS(FacePreview, write_face_preview, write_face_preview, write_face_preview)

SORVEL_JSON_RECORD_TABLE(
    FontFileReport, "FontFileReport", j::RecordOptions{}, j::field<&FontFileReport::file_name>("fileName"),
    j::field<&FontFileReport::family>("family"), j::field<&FontFileReport::subfamily>("subfamily"),
    j::field<&FontFileReport::version>("version"), j::field<&FontFileReport::notice>("notice"),
    j::field<&FontFileReport::embedding>("embedding"), j::field<&FontFileReport::bytes>("bytes"),
    j::field<&FontFileReport::problem>("problem"));

SORVEL_JSON_RECORD_TABLE(FontSuggestion, "FontSuggestion", j::RecordOptions{},
                         j::field<&FontSuggestion::family>("family"),
                         j::field<&FontSuggestion::source>("source"),
                         j::field<&FontSuggestion::closeness>("closeness"),
                         j::field<&FontSuggestion::furthest>("furthest"));
SORVEL_JSON_NAMED_WRITERS(FontSuggestion, write_suggestion, write_suggestion, write_suggestion)

SORVEL_JSON_RECORD_TABLE(
    SlotCoverageRow, "SlotCoverageRow", j::RecordOptions{}, j::field<&SlotCoverageRow::slot>("slot"),
    j::field<&SlotCoverageRow::family>("family"), j::field<&SlotCoverageRow::face>("face"),
    j::field<&SlotCoverageRow::missing_chars>("missingChars"),
    j::field<&SlotCoverageRow::missing_count>("missingCount"),
    j::field<&SlotCoverageRow::fallback_families>("fallbackFamilies", j::defaulted, j::omit_empty),
    j::field<&SlotCoverageRow::suggestion>("suggestion"),
    j::field<&SlotCoverageRow::suggestion_curated_id>("suggestionCuratedId"));
// `fallbackFamilies` is the one key of the row with options: an empty list is not written, and
// `j::defaulted` lets a row without the key be read back with an empty list.
SORVEL_JSON_NAMED_WRITERS(SlotCoverageRow, write_coverage_row, write_coverage_row, write_coverage_row)

}  // namespace sorvel::model
