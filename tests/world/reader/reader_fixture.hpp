// A World folder made for the reader tests: a World with people, places and an event line on a
// calendar of its own, a landing page with a map, a timeline and text, an entry page with a
// lineage and facts, and pictures in the World's picture folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/world/world_document.hpp"
#include "src/domain/layout/pictures/ornament.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/world_reader/pages/reader_labels.hpp"
#include "tests/world/reader_art/board_fixtures.hpp"

namespace sorvel::test_support {

namespace wr = sorvel::exporting::world_reader;

// English texts for the labels the fixtures call on. The keys must match strings in the Worlds, so
// a fixture that brings in another kind of entry adds its label itself, as reader_labels_json does
// in the invoke test, where the labels of the 3-D model are filled in too.
inline wr::Labels reader_labels() {
  wr::Labels l;
  l.language = "en";
  l.contents = "Contents";
  l.search = "Search";
  l.search_hint = "Type words to find articles.";
  // The words in braces are stored as they stand; nothing in this function puts numbers in their
  // place.
  l.search_results = "Showing {shown} of {total}";
  l.search_empty = "Nothing found";
  l.search_more = "More";
  l.search_clear = "Clear";
  l.skip_to_content = "Skip to content";
  l.local_reader = "Local reader";
  l.horizon = "Reading horizon";
  l.everything = "Everything";
  l.unavailable = "Unavailable";
  l.facts = "Facts";
  l.related = "Related";
  l.back_to_contents = "Back to contents";
  l.day = "Day {day}";
  l.no_events = "No events";
  l.timeline = "Timeline";
  l.lineage = "Lineage";
  l.lineage_empty = "No family recorded";
  l.lineage_cycle = "The family links form a loop";
  l.map_features = "On this map";
  l.map_labels_crowded = "Some labels overlap";
  l.opens_into = "opens into";
  l.canvas_cards = "Cards";
  l.canvas_groups = "Groups";
  l.canvas_empty = "Empty board";
  l.canvas_image = "Picture";
  l.canvas_swatch = "Swatch";
  l.kinds = {{"character", "Character"}, {"place", "Place"}};
  l.relations = {{"parent_of", "parent of"}, {"child_of", "child of"}, {"married_to", "married to"}};
  // Keyed first by entry kind, then by field name: "character" and "eyes" lead to the label of the
  // field that fill_rich_world gives Ada.
  l.prompts = {{"character", {{"eyes", "Eyes"}}}};
  return l;
}

// Encodes a patterned picture as PNG bytes. The tone decides the bytes, so two pictures of one
// size but different tones differ as files; the invoke test replaces a picture that way.
inline std::string png_picture(std::uint32_t width, std::uint32_t height, std::uint8_t tone) {
  // Width is widened to size_t before the multiplication, so the byte count is not worked out in
  // 32 bits. Each byte starts at 255, and since the loop sets just red and green, blue and the
  // opaque alpha keep that value.
  domain::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255)};
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
    picture.pixels[i] = tone;
    // i / 4 is the pixel's index, so green climbs through 97 steps and starts again. With tone 200
    // it runs from 100 to 196; the largest possible sum, 127 + 96 = 223, still fits a byte.
    picture.pixels[i + 1] = static_cast<std::uint8_t>(tone / 2 + (i / 4) % 97);
  }
  return *domain::encode_png(picture);
}

// Sets what the fixtures need in common and leaves the rest at its defaults for the caller to
// fill. The fixed time keeps the World the same from run to run.
inline model::WorldEntity reader_entity(std::string id, std::string kind, std::string name) {
  model::WorldEntity e;
  e.id = std::move(id);
  e.kind = std::move(kind);
  e.name = std::move(name);
  e.created_at = e.updated_at = "2026-01-01T00:00:00Z";
  return e;
}

// A temporary World folder with `world.json` and its picture folder, removed at the end.
struct ReaderWorldFolder {
  std::filesystem::path root;
  std::filesystem::path world_file;
  // The World in memory. Changes to it reach world_file when save() is called, not before.
  model::World world;

  // Makes the folder and an empty picture folder inside it, but writes no world.json. The random
  // number in the name keeps tests that run side by side out of each other's folders.
  ReaderWorldFolder() {
    std::random_device device;
    root = std::filesystem::temp_directory_path() / ("sorvel-reader-" + std::to_string(device()));
    std::filesystem::create_directories(root / "world");
    world_file = root / "world.json";
    world = model::new_world("w-reader", "The Salt Coast", "2026-01-01T00:00:00Z");
    // The link points at the id "ada", so a function that fills this World has to add an entry of
    // that id; both below do.
    world.description = "A coast of **salt** and [[ada|old songs]].";
  }
  ~ReaderWorldFolder() {
    // With an error code remove_all reports a failed removal instead of throwing, and an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void write_picture(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, closed at the end of the statement, so the bytes are handed over
    // before the next step reads the file. An existing picture of that name is replaced.
    std::ofstream(root / "world" / name, std::ios::binary) << bytes;
  }
  // Writes the whole World over the old file. The fill functions do not call it, so a test that
  // has the reader open world_file must save after its last change.
  void save() const { std::ofstream(world_file, std::ios::binary) << model::world_to_pretty_json(world); }
};

// A World that shows every section the reader draws.
inline void fill_rich_world(ReaderWorldFolder& folder, std::size_t extra_entries = 0) {
  model::World& w = folder.world;
  auto ada = reader_entity("ada", "character", "Ada Marrow");
  ada.summary = "Keeper of the *north* light.";
  // One text holds a link by id, a link with words of its own, a table and struck-out words.
  ada.body =
      "Ada keeps the lamp. See [[bren]] and [[cove|the cove]].\n\n| Year | Deed |\n|---|---|\n| 3 | ~~lost~~ "
      "found |";
  ada.tags = {"north", "sea"};
  ada.aliases = {"The Keeper"};
  ada.image = "ada.png";
  ada.fields = {{"eyes", "grey"}};
  auto bren = reader_entity("bren", "character", "Bren Marrow");
  bren.body = "Ada's son.";
  auto cyl = reader_entity("cyl", "character", "Cyl Marrow");
  cyl.body = "Bren's wife.";
  auto cove = reader_entity("cove", "place", "Gull Cove");
  cove.body = "A cove <b>full</b> of gulls.";
  // Ada stays first: the invoke test edits entities[0] and expects her. This assignment also
  // replaces whatever the list held, so further entries are appended after it.
  w.entities = {ada, bren, cyl, cove};
  for (std::size_t i = 0; i < extra_entries; ++i) {
    auto e = reader_entity("x" + std::to_string(i), "place", "Isle " + std::to_string(i));
    e.body = "Isle number " + std::to_string(i) + ", near [[cove]].";
    w.entities.push_back(std::move(e));
  }
  auto relation = [](std::string id, std::string from, std::string to, std::string kind) {
    model::WorldRelation r;
    r.id = std::move(id);
    r.from = std::move(from);
    r.to = std::move(to);
    r.kind = std::move(kind);
    return r;
  };
  // The first two relations join the three characters into one family for the lineage; the third
  // is of another kind and ties the place to Ada.
  w.relations = {relation("r1", "ada", "bren", "parent_of"), relation("r2", "bren", "cyl", "married_to"),
                 relation("r3", "cove", "ada", "located_in")};

  model::WorldCalendar calendar;
  calendar.name = "Tide reckoning";
  // The months add up to a year of 90 days. Day 40 of the first event lies beyond the 30 days of
  // Frost, day 5 of the second within them.
  calendar.months = {{"Frost", 30}, {"Thaw", 31}, {"Gale", 29}};
  calendar.epoch_year = 400;
  w.calendar = calendar;
  w.tracks = {{"t1", "The lamp years", std::nullopt}};
  model::WorldEvent lit;
  lit.id = "e1";
  lit.title = "The lamp is lit";
  lit.day = 40;
  lit.duration_days = 3;
  lit.track = "t1";
  // Ada is named twice, so code that reads this list meets a repeated entry.
  lit.entities = {"ada", "ada", "bren"};
  lit.note = "Bright as [[cove]].";
  // A copy, so the storm keeps the track and the entries of the first event. A field added to lit
  // above this line passes to the storm as well unless it is set again below.
  model::WorldEvent storm = lit;
  storm.id = "e2";
  storm.title = "The great storm";
  // Earlier than day 40 although this event comes second in the list, so list order and day order
  // differ.
  storm.day = 5;
  storm.duration_days = 0;
  storm.note.reset();
  w.events = {lit, storm};

  model::WorldMap map;
  map.id = "m1";
  map.name = "The coast";
  map.image = "coast.png";
  map.width = 640;
  map.height = 480;
  model::MapPin pin;
  pin.id = "p1";
  // Places are fractions of the map's width and height: on 640 by 480 this pin stands at 320, 120.
  pin.x = 0.5;
  pin.y = 0.25;
  pin.label = "The lamp";
  pin.entity = "ada";
  map.pins = {pin};
  model::MapRegion region;
  region.id = "g1";
  region.name = "Gull Cove";
  region.points = {{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.4}};
  region.entity = "cove";
  map.regions = {region};
  model::MapRoute route;
  route.id = "q1";
  route.name = "Shore road";
  route.points = {{0.1, 0.9}, {0.5, 0.7}, {0.9, 0.8}};
  route.line_style = "dashed";
  map.routes = {route};
  w.maps = {map};

  auto block = [](std::string id, std::string kind, std::string title, std::string source) {
    model::WikiPageBlock b;
    b.id = std::move(id);
    b.kind = std::move(kind);
    b.title = std::move(title);
    b.source_id = std::move(source);
    return b;
  };
  model::WorldBoard board;
  board.id = "plot";
  board.name = "The lamp plot";
  auto note = testing::node("n1", model::WorldBoardNodeKind::note, 420, 40, 180, 90);
  note.text = "The storm comes first.";
  board.nodes = {testing::entry_card("c1", "ada", 0, 0), testing::entry_card("c2", "bren", 0, 220),
                 testing::node("j1", model::WorldBoardNodeKind::junction, 260, 140), note};
  // The edges name nodes by id and meet in the junction: one comes in from Ada's card, two leave
  // for Bren's card and the note.
  board.edges = {testing::edge("c1", "j1"), testing::edge("j1", "c2"), testing::edge("j1", "n1")};
  w.boards = {board};

  model::WikiPageLayout landing;
  // Blocks find what they show by id, here map "m1" and track "t1". The maps test changes the
  // source of blocks[1] on the first page, so the map block has to stay second.
  landing.blocks = {block("b1", "article", "", ""), block("b2", "map", "", "m1"),
                    block("b3", "timeline", "", "t1")};
  model::WikiPageLayout ada_page;
  ada_page.entry_id = "ada";
  ada_page.blocks = {block("a1", "article", "", ""), block("a2", "facts", "Facts", ""),
                     block("a3", "lineage", "", "")};
  model::WikiPageLayout cove_page;
  cove_page.entry_id = "cove";
  cove_page.blocks = {block("c1", "article", "", ""), block("c2", "canvas", "The plot", "plot")};
  w.wiki_pages = {landing, ada_page, cove_page};

  // The names must equal ada.image and map.image, and the second picture has the size the map
  // states. These files are on disk at once, while the World still waits for save().
  folder.write_picture("ada.png", png_picture(40, 30, 200));
  folder.write_picture("coast.png", png_picture(640, 480, 90));
}

// A small World as the reader export leaves it: a map with its picture, two pins and a route, an
// event on no line and a board (an entry's card, the event's card and a loose note), all on the front page after the World's description (blocks
// naming only their kind and what they show), and two entries without layouts of their own.
inline void fill_front_page_world(ReaderWorldFolder& folder) {
  model::World& w = folder.world;
  auto ada = reader_entity("ada", "character", "Ada Marrow");
  ada.body = "Ada keeps the lamp.";
  auto cove = reader_entity("cove", "place", "Gull Cove");
  cove.body = "A cove full of gulls.";
  w.entities = {ada, cove};

  model::WorldEvent lit;
  lit.id = "e1";
  lit.title = "The lamp is lit";
  lit.day = 12;
  lit.entities = {"ada"};
  w.events = {lit};

  model::WorldMap map;
  map.id = "m1";
  map.name = "The coast";
  map.image = "map.png";
  map.width = 600;
  map.height = 400;
  model::MapPin lamp;
  lamp.id = "p1";
  lamp.x = 0.5;
  lamp.y = 0.25;
  lamp.label = "The lamp";
  lamp.entity = "ada";
  // Starts as a copy of the first pin, so its id, place, label and entry all have to be set anew;
  // a repeated id would have the map refused.
  model::MapPin gulls = lamp;
  gulls.id = "p2";
  gulls.x = 0.2;
  gulls.y = 0.75;
  gulls.label = "Gull Cove";
  gulls.entity = "cove";
  map.pins = {lamp, gulls};
  model::MapRoute road;
  road.id = "q1";
  road.name = "Shore road";
  // The road starts at the pin of Gull Cove, ends at the lamp's pin and passes the point midway
  // between them: (0.2 + 0.5) / 2 = 0.35 and (0.75 + 0.25) / 2 = 0.5.
  road.points = {{0.2, 0.75}, {0.35, 0.5}, {0.5, 0.25}};
  road.line_style = "dotted";
  map.routes = {road};
  w.maps = {map};

  model::WorldBoard board;
  board.id = "plot";
  board.name = "The lamp plot";
  // A loose note is the author's own and never reaches a reader; a card bound to the event does.
  auto event_card = testing::node("n1", model::WorldBoardNodeKind::note, 260, 0, 180, 90);
  // The node's kind is note, like the loose one; the binding to "e1", the id of the event above,
  // is what sets the two apart.
  event_card.binding = model::WorldBoardBinding{model::WorldBindingKind::event, "e1", "", ""};
  auto loose = testing::node("n2", model::WorldBoardNodeKind::note, 260, 160, 180, 90);
  loose.text = "Ask the editor about the storm.";
  board.nodes = {testing::entry_card("c1", "ada", 0, 0), event_card, loose};
  // Joins Ada's card to the event's card. No edge touches the loose note, so leaving that note out
  // leaves no edge without an end.
  board.edges = {testing::edge("c1", "n1")};
  w.boards = {board};

  auto block = [](std::string id, std::string kind, std::string source) {
    model::WikiPageBlock b;
    b.id = std::move(id);
    b.kind = std::move(kind);
    b.source_id = std::move(source);
    return b;
  };
  model::WikiPageLayout front;
  // The timeline block names no track, as the event has none; the map and canvas blocks name
  // theirs by id.
  front.blocks = {block("b1", "article", ""), block("b2", "map", "m1"), block("b3", "timeline", ""),
                  block("b4", "canvas", "plot")};
  w.wiki_pages = {front};

  folder.write_picture("map.png", png_picture(600, 400, 120));
}

}  // namespace sorvel::test_support
