// The files a World's boards name: image cards and grounds of each board, and the scenery of its
// canvas rooms and their moments.
#include "src/persistence/branches/referenced_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace sorvel::persistence {
namespace {

model::World fixture_world(const std::string& family) {
  std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/document/" + family + ".json",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto world = model::world_from_json_text(text.str());
  EXPECT_TRUE(world.ok()) << (world ? "" : world.error());
  return world ? std::move(world).value() : model::World{};
}

TEST(ReferencedFiles, BoardsNameTheirCardsGroundsAndRoomScenery) {
  EXPECT_EQ(collect_referenced_files(model::Book{}, fixture_world("boards")),
            (std::vector<ReferencedFile>{{"world", "world/cards/flood.png"}, {"world", "world/grounds/paper.png"}}));
  model::World rooms = fixture_world("rooms");
  EXPECT_EQ(collect_referenced_files(model::Book{}, rooms),
            (std::vector<ReferencedFile>{{"world", "world/mist.webp"}}));
  // A moment's entries, cards and ground name their pictures whatever their kind.
  model::BoardMoment& dawn = rooms.boards[0].experience->moments[0];
  (*dawn.entities)[0].image = "ada.png";
  dawn.nodes[0].image = "a.png";
  dawn.ground->image = "g.png";
  EXPECT_EQ(board_experience_references(rooms.boards[0]),
            (std::vector<std::string>{"mist.webp", "ada.png", "a.png", "g.png"}));
}

}  // namespace
}  // namespace sorvel::persistence
