// Records of the part of a World chosen for its HTML reader (the `selection` argument of the
// reader commands). Field order is the positional order and the written key order; the tables
// live in reader_selection.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::model {

// One chosen media reference of a World entry. Both keys required, unknown keys refused; the
// array form holds exactly the two texts.
struct ReferenceChoice {
  std::string entry_id;
  std::string reference_id;
  bool operator==(const ReferenceChoice&) const = default;
};
SORVEL_JSON_RECORD(ReferenceChoice);

// The card columns chosen for the reader; unknown keys refused.
struct CardSelection {
  std::vector<std::string> column_ids;
  bool operator==(const CardSelection&) const = default;
};
SORVEL_JSON_RECORD(CardSelection);

// How the reader frames its maps; the texts are judged by the reader export. All keys required,
// unknown keys refused.
struct MapPresentation {
  std::string frame;
  bool title = false;
  std::string credit;
  bool operator==(const MapPresentation&) const = default;
};
SORVEL_JSON_RECORD(MapPresentation);

inline constexpr const char* kMapPresentationRefused =
    "Choose a supported map frame and a credit up to 160 characters.";

// The reader export's test of a map presentation before it prepares or writes the reader: the
// frame one of its nine names, spelled exactly, and a credit of at most 160 characters.
Result<void> validate_map_presentation(const MapPresentation& presentation);

// The `mapPresentation` of a reader selection: null gives none; an object is read by key, an
// array by position.
Result<std::optional<MapPresentation>> read_map_presentation(const json::Value& value);

namespace world_reader {
// One element of `modelReferences` of the World reader's selection: the 3-D model asset chosen
// for an entry. Both keys required, unknown keys refused.
struct Choice {
  std::string entry_id;
  std::string asset;
  bool operator==(const Choice&) const = default;
};
SORVEL_JSON_RECORD(Choice);

// The part of a World chosen for its HTML reader (the `selection` argument). `entryIds`,
// `imageNames`, `horizon` (null for none, but never missing) and `allowExternalLinks` are
// required; unknown keys refused.
struct Selection {
  std::vector<std::string> entry_ids;
  std::vector<ReferenceChoice> media_references;
  bool media_playback = false;
  std::vector<Choice> model_references;
  std::vector<std::string> image_names;
  std::optional<std::uint32_t> horizon;
  bool allow_external_links = false;
  bool include_canvas_drawings = false;
  std::optional<CardSelection> cards;
  std::optional<MapPresentation> map_presentation;
  bool operator==(const Selection&) const = default;
};
SORVEL_JSON_RECORD(Selection);

// The `selection` argument of the reader commands: an object by key, an array by position; its
// `mapPresentation` through read_map_presentation.
Result<Selection> read_reader_selection(const json::Value& value);
}  // namespace world_reader

}  // namespace sorvel::model
