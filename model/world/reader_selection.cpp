// Field tables of the World reader selection records.
#include "model/world/reader_selection.hpp"

#include <algorithm>
#include <string_view>

#include "json/field_identifiers.hpp"
#include "model/story/utf.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReferenceChoice, "ReferenceChoice", j::refuse_unknown_keys(),
                         j::field<&ReferenceChoice::entry_id>("entryId"),
                         j::field<&ReferenceChoice::reference_id>("referenceId"));

SORVEL_JSON_RECORD_TABLE(CardSelection, "CardSelection", j::refuse_unknown_keys(),
                         j::field<&CardSelection::column_ids>("columnIds"));

SORVEL_JSON_RECORD_TABLE(MapPresentation, "MapPresentation", j::refuse_unknown_keys(),
                         j::field<&MapPresentation::frame>("frame"),
                         j::field<&MapPresentation::title>("title"),
                         j::field<&MapPresentation::credit>("credit"));

namespace {
constexpr std::string_view kFrames[] = {"none",    "fine",     "folio",    "double",    "corners",
                                        "gallery", "engraved", "nautical", "ornamental"};
constexpr std::size_t kMaxCreditCharacters = 160;
}  // namespace

Result<void> validate_map_presentation(const MapPresentation& presentation) {
  const bool known_frame =
      std::find(std::begin(kFrames), std::end(kFrames), presentation.frame) != std::end(kFrames);
  if (!known_frame || utf::character_count(presentation.credit) > kMaxCreditCharacters)
    return make_error(std::string(kMapPresentationRefused));
  return {};
}

Result<std::optional<MapPresentation>> read_map_presentation(const json::Value& value) {
  if (value.is_null()) return std::optional<MapPresentation>{};
  auto read = j::read_value<MapPresentation>(value);
  if (!read) return std::move(read).take_error();
  return std::optional<MapPresentation>(std::move(read).value());
}

namespace {
// The selection's `mapPresentation` key is read by read_map_presentation; null never reaches it.
Result<void> read_map_presentation_field(const j::Value& in, void* out) {
  auto read = read_map_presentation(in);
  if (!read) return std::move(read).take_error();
  *static_cast<MapPresentation*>(out) = std::move(*read.value());
  return {};
}
j::Value map_presentation_value(const void* in) {
  return j::to_value(*static_cast<const MapPresentation*>(in));
}
constexpr j::CustomInfo kMapPresentationFieldInfo{"struct MapPresentation", &read_map_presentation_field,
                                                  &map_presentation_value, &j::type_ops_v<MapPresentation>};
constexpr j::TypeOps kMapPresentationOps = j::custom_ops(&kMapPresentationFieldInfo);
constexpr j::TypeOps kOptionalMapPresentationOps =
    j::holder_ops<std::optional<MapPresentation>>(&kMapPresentationOps);
}  // namespace

namespace world_reader {
SORVEL_JSON_RECORD_TABLE(Choice, "Choice", j::refuse_unknown_keys(), j::field<&Choice::entry_id>("entryId"),
                         j::field<&Choice::asset>("asset"));

// Written only into the reader's revision: every key but the two empty reference lists, null
// included, so that choosing cards or a frame and clearing it again changes the revision alike.
SORVEL_JSON_RECORD_TABLE(
    Selection, "Selection", j::refuse_unknown_keys(), j::field<&Selection::entry_ids>("entryIds"),
    j::field<&Selection::media_references>("mediaReferences", j::defaulted, j::omit_empty),
    j::field<&Selection::media_playback>("mediaPlayback", j::defaulted),
    j::field<&Selection::model_references>("modelReferences", j::defaulted, j::omit_empty),
    j::field<&Selection::image_names>("imageNames"),
    j::field<&Selection::horizon>("horizon", j::required, j::null_when_absent),
    j::field<&Selection::allow_external_links>("allowExternalLinks"),
    j::field<&Selection::include_canvas_drawings>("includeCanvasDrawings", j::defaulted),
    j::field<&Selection::cards>("cards", j::optional_defaulted, j::null_when_absent),
    j::field<&Selection::map_presentation>("mapPresentation", j::optional_defaulted, j::null_when_absent,
                                           &kOptionalMapPresentationOps));

// Every key keeps its own kind: null is refused for the lists and switches as for any list or
// boolean, and is none only for `horizon`, `cards` and `mapPresentation`.
Result<Selection> read_reader_selection(const json::Value& value) { return j::read_value<Selection>(value); }

Result<std::size_t> selection_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_Selection, key);
}
[[maybe_unused]] const bool kSelectionKeys =
    j::identify_fields_by(sorvel_json_record_info_Selection, selection_field_from_key);
}  // namespace world_reader

}  // namespace sorvel::model
