// Small boards for the reader's canvas tests: cards, connectors and groups built in a line each.
#pragma once

#include <string>

#include "model/world/boards/board_records.hpp"
#include "model/world/world_document.hpp"
#include "src/export/world_reader/canvas/world_reader_canvas.hpp"

namespace sorvel::testing {

using model::WorldBoardNodeKind;

// A width or height of 0 means not given: the field then keeps what a new record holds.
inline model::WorldBoardNode node(std::string id, WorldBoardNodeKind kind, double x, double y, double w = 0,
                                  double h = 0) {
  model::WorldBoardNode n;
  n.id = std::move(id);
  n.kind = kind;
  n.x = x;
  n.y = y;
  if (w > 0) n.w = w;
  if (h > 0) n.h = h;
  return n;
}

inline model::WorldBoardNode entry_card(std::string id, std::string entry, double x, double y) {
  model::WorldBoardNode n = node(std::move(id), WorldBoardNodeKind::entity, x, y);
  n.entity_id = std::move(entry);
  return n;
}

// Two edges between the same cards in the same direction get the same id, such as "A-J" twice.
inline model::WorldBoardEdge edge(std::string from, std::string to,
                                  model::WorldBoardEdgeKind kind = model::WorldBoardEdgeKind::reference) {
  model::WorldBoardEdge e;
  // The id has to be built before the two moves below, which may leave from and to empty.
  e.id = from + "-" + to;
  e.from = std::move(from);
  e.to = std::move(to);
  e.kind = kind;
  return e;
}

// Unlike node(), this sets the size as given, even when it is 0. The position is the card's top
// left corner, not its centre.
inline exporting::world_reader::art::CanvasCard card(std::string id, double x, double y, double w, double h,
                                                     WorldBoardNodeKind kind = WorldBoardNodeKind::note) {
  exporting::world_reader::art::CanvasCard c;
  c.id = std::move(id);
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.kind = kind;
  return c;
}

// The kind is fixed to "character"; a test that needs another one has to set it afterwards.
inline model::WorldEntity entity(std::string id, std::string name) {
  model::WorldEntity e;
  e.id = std::move(id);
  e.kind = "character";
  e.name = std::move(name);
  return e;
}

}  // namespace sorvel::testing
