// The boards of a World: free canvases of cards (nodes) joined by edges, groups of cards,
// freehand strokes and a ground, with the saved view (pan, zoom) and an optional canvas-room
// layer (its scene, parent room, look and saved moments).
//
// A board is read as `BoardWire` (the positional order: experience, id, name, nodes, edges,
// groups, strokes, pan, zoom, ground, entityId) and kept and written as `WorldBoard` (the stored
// key order: experience, strokes, groups, id, name, nodes, ...); both are the one table of
// `WorldBoard`. Every board passes the board checks (board_checks.hpp) as soon as it is read, on
// every road, and the World's list of boards the room nesting check once it is whole.
// The tables live in board_records.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/boards/note_origin.hpp"
#include "model/world/building/theme.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/knowledge/knowledge_basis.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

enum class WorldBoardEdgeRoute : std::uint8_t { curved, straight, elbow };
SORVEL_JSON_ENUM(WorldBoardEdgeRoute);
enum class WorldBoardEdgeKind : std::uint8_t { reference, story };
SORVEL_JSON_ENUM(WorldBoardEdgeKind);
enum class WorldBoardShape : std::uint8_t { rectangle, ellipse, diamond };
SORVEL_JSON_ENUM(WorldBoardShape);

// One card of a board. Unknown keys skipped; which kinds may carry which content is judged by
// the board checks, not here.
struct WorldBoardNode {
  std::optional<CanvasNodeExperience> experience;
  std::string id;
  WorldBoardNodeKind kind = WorldBoardNodeKind::note;
  double x = 0.0;
  double y = 0.0;
  std::string text;
  std::string entity_id;
  std::string color;
  std::optional<WorldBoardShape> shape;
  std::optional<double> w;
  std::optional<double> h;
  std::string image;
  std::optional<std::string> studio_map_id;
  std::vector<std::string> palette;
  std::string sampled_from;
  std::string frame;
  std::string caption;
  std::optional<double> rotation;
  std::optional<WorldBoardBinding> binding;
  std::optional<WorldNoteOrigin> origin;
  bool inbox = false;
  bool orphaned = false;
  bool operator==(const WorldBoardNode&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardNode);

// A link between two cards. Unknown keys skipped; `kind` "reference" is left out when written.
struct WorldBoardEdge {
  std::optional<WorldBoardEdgeAppearance> appearance;
  std::optional<WorldBoardEdgeRoute> route;
  std::optional<WorldBoardPort> from_port;
  std::optional<WorldBoardPort> to_port;
  std::optional<BoardPoint> bend;
  std::string id;
  std::string from;
  std::string to;
  std::string label;
  WorldBoardEdgeKind kind = WorldBoardEdgeKind::reference;
  std::string relation;
  std::string intent;
  bool operator==(const WorldBoardEdge&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardEdge);

// A named group of cards; it names its members and the groups directly inside it, never its
// parent. Unknown keys skipped.
struct WorldBoardGroup {
  std::string id;
  std::string name;
  double x = 0.0;
  double y = 0.0;
  std::vector<std::string> node_ids;
  std::vector<std::string> group_ids;
  bool collapsed = false;
  std::string note;
  bool operator==(const WorldBoardGroup&) const = default;
};
SORVEL_JSON_RECORD(WorldBoardGroup);

// A saved state of a canvas room: board content and a look of its own, tied to a point of the
// story. `entities` absent and `entities` empty are two states. Unknown keys refused.
struct BoardMoment {
  std::optional<BoardVisualIdentity> identity;
  std::optional<std::vector<WorldEntity>> entities;
  std::string id;
  std::string name;
  KnowledgeBasis basis;
  std::vector<WorldBoardNode> nodes;
  std::vector<WorldBoardEdge> edges;
  std::vector<WorldBoardGroup> groups;
  std::vector<WorldBoardStroke> strokes;
  std::optional<WorldBoardGround> ground;
  std::optional<WorldTheme> atmosphere;  // a whole theme, checked as it is read
  bool operator==(const BoardMoment&) const = default;
};
SORVEL_JSON_RECORD(BoardMoment);
// The number of a moment key's field: identity 0, entities 1, id 2, name 3, … atmosphere 10; any
// other key is refused with the readers' unknown-field error listing the eleven keys.
Result<std::size_t> board_moment_field_from_key(std::string_view key);

// The canvas-room layer of a board. Nothing required; unknown keys refused.
struct CanvasBoardExperience {
  std::optional<std::string> variant_group_id;
  std::optional<std::string> parent_board_id;
  std::optional<BoardScene> scene;
  std::optional<WorldTheme> atmosphere;  // a whole theme, checked as it is read
  std::optional<BoardVisualIdentity> identity;
  std::vector<BoardMoment> moments;
  bool operator==(const CanvasBoardExperience&) const = default;
};
SORVEL_JSON_RECORD(CanvasBoardExperience);
// The number of a room layer key's field: variantGroupId 0, parentBoardId 1, scene 2,
// atmosphere 3, identity 4, moments 5; any other key is refused with the readers' unknown-field
// error listing the six keys.
Result<std::size_t> canvas_board_experience_field_from_key(std::string_view key);

// One board of a World, members in stored key order. A board whose `entityId` names an entry is
// that entry's Canvas shelf; an empty one is an ordinary board.
struct WorldBoard {
  std::optional<CanvasBoardExperience> experience;
  std::vector<WorldBoardStroke> strokes;
  std::vector<WorldBoardGroup> groups;
  std::string id;
  std::string name;
  std::vector<WorldBoardNode> nodes;
  std::vector<WorldBoardEdge> edges;
  std::optional<BoardPoint> pan;
  std::optional<double> zoom;
  std::optional<WorldBoardGround> ground;
  std::string entity_id;
  bool operator==(const WorldBoard&) const = default;
};
SORVEL_JSON_RECORD(WorldBoard);

// A board just read as `BoardWire` becomes the `WorldBoard` kept, unchanged, once the board
// checks accept it; else the read fails with the check's message and the board is dropped.
// Every road's board reader ends in it.
Result<WorldBoard> world_board_from_wire(WorldBoard&& wire);

// The World's `boards`: an array of boards, each read and checked as a board (reading errors pass
// on unchanged), then the rooms' parent links over the whole list. From JSON text where the reader
// stands, from a parsed value handed over, borrowed, and borrowed with the skipped keys reported.
Result<std::vector<WorldBoard>> read_world_boards(json::TextCursor& text);
Result<std::vector<WorldBoard>> read_world_boards(json::Value&& value);
Result<std::vector<WorldBoard>> read_world_boards(const json::Value& value);
Result<std::vector<WorldBoard>> read_world_boards(const json::Value& value,
                                                  json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
