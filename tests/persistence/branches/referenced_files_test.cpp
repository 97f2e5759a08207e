// The World files a branch copies along: the theme's scenery picture, atlas map pictures, drawn
// maps' flattened pictures, and the image cards, grounds and room scenery of the boards, read
// from the typed records; the pictures a book names, wherever it names them.
#include "src/persistence/branches/referenced_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/record.hpp"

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

TEST(ReferencedFiles, TheThemeAndTheMapsNameTheirPictures) {
  auto world = model::world_from_json_text(R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u",
    "theme":{"version":1,"preset":"paper","bodyFont":"serif","headingFont":"sans",
      "colors":{"background":"#ffffff","surface":"#ffffff","text":"#000000","muted":"#000000","accent":"#000000"},
      "includeInReaderExport":false,
      "atmosphere":{"source":"image","scene":"noir-rain","image":"rain.webp","mode":"quiet","intensity":0,
        "blur":0,"overlay":0,"grain":0,"focalX":0,"focalY":0}},
    "maps":[{"id":"m","name":"n","image":"atlas.png"},{"id":"blank","name":"n","image":""}],
    "drawnMaps":[{"id":"d","name":"n","widthIn":1,"heightIn":1,
                  "flattened":{"image":"flat.png","fingerprint":"f","widthPx":1,"heightPx":1}},
                 {"id":"bare","name":"n","widthIn":1,"heightIn":1}]})");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::vector<ReferencedFile> expected = {
      {"world", "world/rain.webp"}, {"world", "world/atlas.png"}, {"world", "world/flat.png"}};
  EXPECT_EQ(collect_referenced_files(model::Book{}, *world), expected);
}

TEST(ReferencedFiles, BoardsNameTheirCardsGroundsAndRoomScenery) {
  EXPECT_EQ(collect_referenced_files(model::Book{}, fixture_world("boards")),
            (std::vector<ReferencedFile>{{"world", "world/cards/flood.png"},
                                         {"world", "world/grounds/paper.png"}}));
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

// Book entries first, every asset even without a name; then entry images, then the cover;
// equal paths are kept twice, empty ones dropped; at board level only image cards and an image
// ground count.
TEST(ReferencedFiles, BookFirstThenEntriesThenCoverKeepingRepeats) {
  model::Book book;
  book.assets.resize(2);
  book.assets[0].filename = "a.png";
  model::World world;
  world.cover_image = "cover.png";
  world.entities.resize(3);
  world.entities[0].image = "same.png";
  world.entities[2].image = "same.png";
  model::WorldBoard& board = world.boards.emplace_back();
  board.nodes.resize(3);
  board.nodes[0].kind = model::WorldBoardNodeKind::note;
  board.nodes[0].image = "note.png";
  board.nodes[1].kind = model::WorldBoardNodeKind::image;
  board.nodes[2].kind = model::WorldBoardNodeKind::image;
  board.nodes[2].image = "card.png";
  board.ground = model::WorldBoardGround{};
  board.ground->kind = "Image";
  board.ground->image = "ground.png";
  EXPECT_EQ(collect_referenced_files(book, world),
            (std::vector<ReferencedFile>{{"book", "assets/a.png"},
                                         {"book", "assets/"},
                                         {"world", "world/same.png"},
                                         {"world", "world/same.png"},
                                         {"world", "world/cover.png"},
                                         {"world", "world/card.png"}}));
  EXPECT_TRUE(collect_referenced_files(model::Book{}, model::World{}).empty());
}

// Every "assetId" and "…AssetId" member with a text, escapes and all; a text that only looks like
// one, inside a paragraph, names nothing.
TEST(ReferencedFiles, TheBookNamesItsPicturesByEveryAssetIdMember) {
  model::Book book;
  book.metadata.cover_image_asset_id = "cover \"one\"\\";
  book.metadata.back_cover_image_asset_id = "";
  book.export_settings.epub.cover_image_asset_id = "\u00e9-2";
  auto sections = json::read_text<std::vector<model::Section>>(R"([{"kind":"chapter","id":"c","title":"T",
    "headerImageAssetId":"head","nodes":[{"kind":"image","id":"i","assetId":"img\n3","altText":""},
    {"kind":"paragraph","id":"p","runs":[{"text":"\"assetId\":\"fake\", \"x\":"}]}]}])");
  ASSERT_TRUE(sections.ok()) << sections.error();
  book.sections = std::move(*sections);
  EXPECT_EQ(referenced_asset_ids(book),
            (std::set<std::string>{"cover \"one\"\\", "\u00e9-2", "img\n3", "head"}));
  EXPECT_TRUE(referenced_asset_ids(model::Book{}).empty());
}

}  // namespace
}  // namespace sorvel::persistence
