// Board, canvas-room and theme records of a World: a board node's binding to a World item, a
// freehand stroke, the look of an edge, a room's scene and visual identity and the theme's
// atmosphere.
// Field order is the positional order and the written key order; the tables live in board.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

enum class EdgeArrows : std::uint8_t { none, end, both };
SORVEL_JSON_ENUM(EdgeArrows);
enum class EdgePattern : std::uint8_t { solid, dashed, dotted };
SORVEL_JSON_ENUM(EdgePattern);
// `auto` is a C++ keyword: its enumerator takes an underscore.
enum class EdgeTone : std::uint8_t { auto_, teal, blue, violet, rose, amber };
SORVEL_JSON_ENUM(EdgeTone);
enum class EdgeWeight : std::uint8_t { fine, regular, bold };
SORVEL_JSON_ENUM(EdgeWeight);

// A point on a board: x, then y. Read from a parsed value, a point of more than two numbers
// expects "fewer elements in array" (the description every board point is read by).
using BoardPoint = std::array<double, 2>;
inline constexpr json::TypeOps kBoardPointOps = [] {
  json::TypeOps t = json::type_ops_v<BoardPoint>;
  t.too_long_expects_fewer = true;
  return t;
}();
inline constexpr json::TypeOps kBoardPointsOps = json::holder_ops<std::vector<BoardPoint>>(&kBoardPointOps);
inline constexpr json::TypeOps kOptionalBoardPointOps =
    json::holder_ops<std::optional<BoardPoint>>(&kBoardPointOps);
// A stroke's `points` from a parsed value handed over: an array of board points.
Result<std::vector<BoardPoint>> deserialize_seq_from_json_value_b(json::Value&& value);

// A board node bound to an entity, pin, event or section; unknown keys skipped.
struct WorldBoardBinding {
  WorldBindingKind kind = WorldBindingKind::entity;
  std::string id;
  std::string map_id;
  std::string book_id;
  bool operator==(const WorldBoardBinding&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardBinding);

// A freehand stroke; each point is two coordinates. Unknown keys skipped.
struct WorldBoardStroke {
  std::string id;
  std::string name;
  std::string color;
  double width = 0.0;
  std::vector<BoardPoint> points;
  bool operator==(const WorldBoardStroke&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardStroke);

// The ground of a board or a board moment; the three texts may be left out (empty), not given
// as null.
struct WorldBoardGround {
  std::string kind;
  std::string color;
  std::string color2;
  std::string image;
  bool operator==(const WorldBoardGround&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardGround);

// The look of a board edge. Unknown keys refused.
struct WorldBoardEdgeAppearance {
  EdgeArrows arrows = EdgeArrows::none;
  EdgePattern pattern = EdgePattern::solid;
  EdgeTone tone = EdgeTone::auto_;
  EdgeWeight weight = EdgeWeight::regular;
  bool operator==(const WorldBoardEdgeAppearance&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardEdgeAppearance);

// The book scene a canvas room belongs to. Both keys required, unknown keys refused; the
// array form holds exactly the two texts. Blank or overlong identifiers are judged by the room
// check, not here.
struct BoardScene {
  std::string book_id;
  std::string section_id;
  bool operator==(const BoardScene&) const = default;
};
SORVEL_JSON_RECORD(BoardScene);

// A canvas room's visual identity; the texts are judged by the canvas, not here. Unknown keys
// refused.
struct BoardVisualIdentity {
  std::string font;
  std::string accent;
  std::vector<std::string> palette;
  std::string texture;
  std::optional<std::string> ambience_url;
  bool operator==(const BoardVisualIdentity&) const = default;
};
SORVEL_JSON_RECORD(BoardVisualIdentity);
// The number of an identity key's field: font 0, accent 1, palette 2, texture 3, ambienceUrl 4;
// any other key is refused with the readers' unknown-field error listing the five keys.
Result<std::size_t> board_visual_identity_field_from_key(std::string_view key);

// The atmosphere scenery of the World's theme; `source`, `scene` and `mode` are judged by the
// theme, not here. Unknown keys refused.
struct WorldAtmosphere {
  std::string source;
  std::string scene;
  std::optional<std::string> image;
  std::string mode;
  double intensity = 0.0;
  double blur = 0.0;
  double overlay = 0.0;
  double grain = 0.0;
  double focal_x = 0.0;
  double focal_y = 0.0;
  bool operator==(const WorldAtmosphere&) const = default;
};
SORVEL_JSON_RECORD(WorldAtmosphere);

}  // namespace sorvel::model
