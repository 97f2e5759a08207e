// A board as the World reader may show it: only cards that name something the reader may name
// (an entry with an article here, an event or a pin visible at the horizon) or carry no words
// (pictures, swatches, live junctions); reference connectors between kept cards; the groups that
// still frame something; the drawings when the author chose them. Every card gets a definite size
// and rotation, and a board whose geometry is out of bounds is refused whole.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/world/boards/board_records.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/features/feature_routines.hpp"

namespace sorvel::exporting::world_reader::art {

using model::WorldBoardNodeKind;
using model::WorldBoardShape;

struct CanvasCard {
  std::string label;  // the bound entry's name, event's title or pin's label; empty without one
  std::string id;
  std::string color;
  std::vector<std::string> palette;
  std::string frame;
  std::string image;  // picture cards only
  double x = 0, y = 0, w = 0, h = 0;
  double rotation = 0;              // degrees, clockwise as SVG rotate
  std::optional<std::string> link;  // the entry the card links to
  std::optional<WorldBoardShape> shape;
  WorldBoardNodeKind kind = WorldBoardNodeKind::note;
};

struct CanvasGroup {
  std::vector<std::string> node_ids;   // kept member cards
  std::vector<std::string> group_ids;  // visible child groups
  std::string id;
  std::string name;
  double x = 0, y = 0;
};

struct CanvasConnector {
  std::optional<model::BoardPoint> bend;
  std::string from;
  std::string to;
  std::optional<model::WorldBoardEdgeAppearance> appearance;
  std::optional<model::WorldBoardEdgeRoute> route;
  std::optional<model::WorldBoardPort> from_port;
  std::optional<model::WorldBoardPort> to_port;
  std::string label;  // the link's words, given in the list below the picture
};

struct CanvasStroke {
  std::string color;
  std::vector<model::BoardPoint> points;
  double width = 0;
};

struct PreparedCanvas {
  std::vector<CanvasCard> cards;
  std::vector<CanvasGroup> groups;
  std::vector<CanvasConnector> connectors;
  std::vector<CanvasStroke> strokes;
  std::vector<std::string> excluded;  // cards whose bound item is missing or ambiguous
  std::uint64_t excluded_cards = 0;
  std::uint64_t excluded_connections = 0;
  std::uint64_t excluded_drawings = 0;
};

using EntrySet = std::set<std::string, std::less<>>;

// A prepared canvas, or the refusal text (never shown; the caller reports "canvasGeometry").
Result<PreparedCanvas> prepare_reader_canvas(const model::World& world, const model::WorldBoard& board,
                                             const EntrySet& entries, std::optional<std::uint32_t> horizon,
                                             bool include_drawings);

// Each group's frame on the board, as the storage layer's board box, so that the frames go as
// they are into `collect_board_item_bounds`.
std::map<std::string, persistence::BoardRect, std::less<>> canvas_group_rects(const PreparedCanvas& canvas);

// The `image` of every picture card, the empty name included, in byte order.
std::set<std::string, std::less<>> canvas_picture_names(const std::vector<CanvasCard>& cards);

// Empty, or "#" and exactly 3, 6 or 8 hexadecimal digits.
bool is_canvas_hex_color(std::string_view text);

}  // namespace sorvel::exporting::world_reader::art
