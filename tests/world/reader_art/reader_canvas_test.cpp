// What a board becomes in the World reader: the cards it may show and their sizes, its groups
// and connectors, and the canvas block's HTML with its issues and summary.
#include <gtest/gtest.h>

#include "src/export/world_reader/canvas/reader_canvases.hpp"
#include "tests/world/reader_art/board_fixtures.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

using namespace sorvel::testing;

// Holds one call of the issue callback as owned strings, since the callback receives views. The
// defaulted equality serves both the duplicate check and the expectations.
struct Issue {
  std::string code, reference;
  bool blocking;
  bool operator==(const Issue&) const = default;
};

// Everything a render reads or writes lives here, so a test can render, change something and
// render again. Issues, summaries and referenced pictures pile up across calls, which is why tests
// look at the last issue or count the summaries.
struct CanvasFixture {
  model::World world;
  // Bryn exists in the world but is not admitted to the reader, so cards for e2 are dropped until
  // a test inserts that id.
  EntrySet entries{"e1"};
  std::vector<std::string> image_names;
  ReaderPictures pictures;
  std::vector<Issue> issues;
  std::vector<ReaderCanvasSummary> summaries;
  bool drawings = false;

  CanvasFixture() { world.entities = {entity("e1", "Ada"), entity("e2", "Bryn")}; }

  std::string render(const model::WikiPageBlock& block) {
    ReaderImageScope images{image_names, pictures, "Unavailable",
                            [&](std::string_view c, std::string_view r, bool b) {
                              Issue issue{std::string(c), std::string(r), b};
                              // An issue equal to an earlier one is not stored again, nor moved to
                              // the end. A check on the last issue therefore works only when that
                              // issue is new to the fixture.
                              if (std::find(issues.begin(), issues.end(), issue) == issues.end())
                                issues.push_back(issue);
                            }};
    CanvasScope scope{
        world,
        entries,
        std::nullopt,
        drawings,
        {"Unavailable", "Empty board", "Cards", "Groups", "Picture", "Swatch", "Back", "Related"},
        images,
        summaries,
        [](std::string_view id, std::string_view text) {
          return "<a href=\"#" + std::string(id) + "\">" + std::string(text) + "</a>";
        }};
    return render_reader_canvases(scope, block);
  }
};

// The title decides who writes the heading: with an empty one the canvas writes the board's name,
// with a given one it leaves the heading to the page.
model::WikiPageBlock canvas_block(std::string source, std::string title = {}) {
  model::WikiPageBlock block;
  block.kind = "canvas";
  block.source_id = std::move(source);
  block.title = std::move(title);
  return block;
}

model::WorldBoard board(std::string id) {
  model::WorldBoard b;
  b.id = std::move(id);
  b.name = "Plot";
  return b;
}

// Twelve nodes go in and seven stay. The five left out are the event card, the loose note, n3
// whose entity is not admitted, n4 whose entity does not exist and the inbox card.
TEST(ReaderCanvasPreparation, WhatStaysAndHowBig) {
  model::World world;
  world.entities = {entity("e1", "Ada"), entity("e2", "Bryn")};
  model::WorldEvent event;
  event.id = "ev";
  event.title = "Siege";
  // Visible from 3 on, so the card bound to this event is dropped at horizon 2 and present at
  // horizon 3 or with no horizon.
  event.first_visible_in = 3;
  world.events = {event};
  model::WorldBoard b = board("b");
  model::WorldBoardNode ellipse = entry_card("n1", "e1", 0, 0);
  ellipse.kind = WorldBoardNodeKind::note;
  ellipse.shape = WorldBoardShape::ellipse;
  model::WorldBoardNode narrow = entry_card("n2", "e1", 0, 300);
  // Sizes out of range are pulled to a limit instead of refusing the board: this width of 10
  // becomes 64, and the picture's height of 5000 becomes 1200. A junction ignores its stored size,
  // and 500 becomes 16.
  narrow.w = 10;
  model::WorldBoardNode tall = node("pic", WorldBoardNodeKind::image, 0, 600, 0, 5000);
  model::WorldBoardNode junction = node("j", WorldBoardNodeKind::junction, 500, 0, 500, 500);
  // No rotation is set here, so the tilt of a pinned picture comes from the card's id: "a" gives
  // -2.1 and "card-1", otherwise identical, gives 0.6. A stored rotation of 0 is a real value and
  // keeps the third card upright.
  model::WorldBoardNode tilted = node("a", WorldBoardNodeKind::image, 900, 0);
  tilted.frame = "pinned";
  model::WorldBoardNode tilted2 = tilted;
  tilted2.id = "card-1";
  model::WorldBoardNode upright = tilted;
  upright.id = "card-2";
  upright.rotation = 0;
  model::WorldBoardNode bound_event = node("ev-card", WorldBoardNodeKind::note, 0, 900);
  bound_event.binding = model::WorldBoardBinding{model::WorldBindingKind::event, "ev", "", ""};
  model::WorldBoardNode loose = node("note", WorldBoardNodeKind::note, 0, 1200);
  model::WorldBoardNode no_article = entry_card("n3", "e2", 0, 1500);
  model::WorldBoardNode missing = entry_card("n4", "gone", 0, 1800);
  model::WorldBoardNode inbox = entry_card("n5", "e1", 0, 2100);
  inbox.inbox = true;
  b.nodes = {ellipse, narrow,      tall,  junction,   tilted,  tilted2,
             upright, bound_event, loose, no_article, missing, inbox};
  b.edges = {edge("n1", "j"), edge("j", "n2"), edge("n1", "n2", model::WorldBoardEdgeKind::story),
             edge("n1", "note")};

  // Gives nullptr for a card that was left out, so absence is tested on the pointer itself. The
  // pointer refers into the prepared canvas and is valid only as long as that lives.
  auto at = [](const PreparedCanvas& c, std::string_view id) -> const CanvasCard* {
    for (const CanvasCard& card : c.cards)
      if (card.id == id) return &card;
    return nullptr;
  };
  auto prepared = prepare_reader_canvas(world, b, {"e1"}, 2, false);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(at(*prepared, "n1")->w, 240);
  EXPECT_EQ(at(*prepared, "n1")->h, 160);
  EXPECT_EQ(at(*prepared, "n1")->label, "Ada");
  EXPECT_EQ(at(*prepared, "n2")->w, 64);
  EXPECT_EQ(at(*prepared, "pic")->h, 1200);
  EXPECT_EQ(at(*prepared, "j")->w, 16);
  EXPECT_DOUBLE_EQ(at(*prepared, "a")->rotation, -2.1);
  EXPECT_DOUBLE_EQ(at(*prepared, "card-1")->rotation, 0.6);
  EXPECT_EQ(at(*prepared, "card-2")->rotation, 0);
  EXPECT_FALSE(at(*prepared, "ev-card"));  // beyond the horizon
  EXPECT_FALSE(at(*prepared, "note"));
  EXPECT_FALSE(at(*prepared, "n3"));
  // Only the card whose entity is nowhere in the world is named; cards held back by selection,
  // horizon or inbox are just counted.
  EXPECT_EQ(prepared->excluded, std::vector<std::string>{"n4"});
  EXPECT_EQ(prepared->excluded_cards, 5u);
  ASSERT_EQ(prepared->connectors.size(), 2u);  // the story link and the link to a dropped note go
  EXPECT_EQ(prepared->excluded_connections, 2u);
  EXPECT_TRUE(at(*prepare_reader_canvas(world, b, {"e1"}, 3, false), "ev-card"));
  EXPECT_TRUE(at(*prepare_reader_canvas(world, b, {"e1"}, std::nullopt, false), "ev-card"));
}

TEST(ReaderCanvasPreparation, RefusedBoards) {
  model::World world;
  // An accepted board gives an empty string, so one comparison covers both outcomes and the
  // message says which limit refused it.
  auto refusal = [&](const model::WorldBoard& b) {
    auto r = prepare_reader_canvas(world, b, {}, std::nullopt, false);
    return r ? std::string() : r.error();
  };
  model::WorldBoard twins = board("b");
  model::WorldBoardNode a = node("x", WorldBoardNodeKind::image, 0, 0);
  model::WorldBoardNode hidden = a;
  // The twin sits in the inbox and would not be shown, yet the board is still refused: ids are
  // compared before inbox cards are set aside.
  hidden.inbox = true;
  twins.nodes = {a, hidden};
  EXPECT_EQ(refusal(twins), "Ambiguous Canvas card");

  for (const char* colour : {"#abcde", "red"}) {
    model::WorldBoard coloured = board("b");
    a.color = colour;
    coloured.nodes = {a};
    EXPECT_EQ(refusal(coloured), "Invalid Canvas card geometry or color") << colour;
  }
  // No colour, or three, six or eight hex digits in either case, is accepted; five digits and a
  // colour name are not.
  for (const char* colour : {"", "#abc", "#A1B2C3", "#a1b2c3d4"})
    EXPECT_TRUE(is_canvas_hex_color(colour)) << colour;

  model::WorldBoard crowded = board("b");
  // One card over the limit. Removing a single card afterwards leaves exactly 10,000, which is
  // accepted, so the limit is inclusive.
  for (int k = 0; k < 10'001; ++k)
    crowded.nodes.push_back(node("n" + std::to_string(k), WorldBoardNodeKind::image, k, 0));
  EXPECT_EQ(refusal(crowded), "Canvas exceeds reader geometry limits");
  crowded.nodes.pop_back();
  EXPECT_EQ(refusal(crowded), "");
}

TEST(ReaderCanvasPreparation, GroupRectanglesMakeRoomForLongNames) {
  PreparedCanvas canvas;
  // The card ends at 100 + 216 = 316 across and 100 + 112 = 212 down. The frame adds 16 beyond
  // each, giving the 332 and 228 expected below.
  canvas.cards = {card("c", 100, 100, 216, 112)};
  canvas.groups = {CanvasGroup{{"c"}, {}, "g", "Ten chars.", 0, 0}};
  auto rects = canvas_group_rects(canvas);
  EXPECT_EQ(rects["g"].x, 0);
  EXPECT_EQ(rects["g"].y, 0);
  EXPECT_EQ(rects["g"].width, 332);
  EXPECT_EQ(rects["g"].height, 228);
  // A name too long for one line raises the top by 18 and leaves the bottom where it was: -18 +
  // 246 is still 228, so the cards keep their place in the frame.
  canvas.groups[0].name = std::string(30, 'x');
  rects = canvas_group_rects(canvas);
  EXPECT_EQ(rects["g"].y, -18);
  EXPECT_EQ(rects["g"].height, 246);
}

TEST(ReaderCanvases, UnavailableBoardsAreBlocking) {
  CanvasFixture f;
  f.world.boards = {board("__b"), board("twin"), board("twin")};
  // Four ways to have no usable board: an id starting with two underscores, an id shared by two
  // boards, an id no board has, and no id. Each is refused before a summary is recorded.
  for (const char* source : {"__b", "twin", "none", ""}) {
    EXPECT_EQ(f.render(canvas_block(source)), "<p class=\"unavailable\">Unavailable</p>");
    EXPECT_EQ(f.issues.back(), (Issue{"canvasUnavailable", source, true}));
  }
  EXPECT_TRUE(f.summaries.empty());
}

// The groups are stored small first, and two orders come out of that: the list keeps the stored
// order and numbers, while the drawing puts the bigger frame first so that it does not cover the
// smaller one.
TEST(ReaderCanvases, DrawnBoardWithGroupsConnectorsAndLists) {
  CanvasFixture f;
  model::WorldBoard b = board("b");
  b.ground = model::WorldBoardGround{"tint", "#abc", "#112233", ""};
  model::WorldBoardNode ada = entry_card("n1", "e1", 100, 40);
  model::WorldBoardNode swatch = node("s", WorldBoardNodeKind::swatch, 400, 40, 104);
  swatch.color = "#ff0000";
  swatch.palette = {"#00ff00", "", "#0000ff"};
  model::WorldBoardNode j = node("j", WorldBoardNodeKind::junction, 300, 300);
  // Bound to an entity that does not exist, so the card is reported by its own id without
  // blocking, and the rest of the board is still drawn.
  model::WorldBoardNode gone = entry_card("n9", "missing", 0, 600);
  b.nodes = {ada, swatch, j, gone};
  b.edges = {edge("n1", "j"), edge("j", "s")};
  b.edges[0].route = model::WorldBoardEdgeRoute::elbow;
  b.groups = {model::WorldBoardGroup{"g1", "Small", 100, 40, {"n1"}, {}, false, ""},
              model::WorldBoardGroup{"g2", "Big", 0, 0, {"s"}, {}, false, ""}};
  f.world.boards = {b};
  const std::string html = f.render(canvas_block("b"));
  EXPECT_EQ(f.issues, (std::vector<Issue>{{"canvasUnavailable", "n9", false}}));
  ASSERT_EQ(f.summaries.size(), 1u);
  // Ada and the swatch; the junction is drawn but is not counted as a card.
  EXPECT_EQ(f.summaries[0].cards, 2u);
  EXPECT_EQ(f.summaries[0].connections, 2u);
  EXPECT_EQ(f.summaries[0].excluded_cards, 1u);
  EXPECT_TRUE(html.starts_with("<h2>Plot</h2><figure class=\"reader-canvas\"><svg")) << html;
  EXPECT_NE(html.find("<linearGradient id=\"canvas-ground-1\""), std::string::npos);
  EXPECT_NE(html.find("stop-color=\"#abc\"/><stop offset=\"1\" stop-color=\"#112233\""), std::string::npos);
  // The swatch is 104 wide, and 104 / 3 gives the width of each stripe.
  EXPECT_NE(html.find("width=\"34.666666666666664\""), std::string::npos);   // three stripes
  // The number sits 12 right of and 28 below the card's corner at 100, 40. The junction's circle
  // is centred 8 in from its corner at 300, 300, half its fixed size of 16.
  EXPECT_NE(html.find("<text x=\"112\" y=\"68\""), std::string::npos);       // entity card number
  EXPECT_NE(html.find("<circle cx=\"308\" cy=\"308\""), std::string::npos);  // live junction
  EXPECT_LT(html.find(">G2</text>"), html.find(">G1</text>"));               // bigger frame first
  EXPECT_NE(html.find("<ol><li><a href=\"#e1\">Ada</a></li><li>Swatch</li></ol>"), std::string::npos);
  EXPECT_NE(html.find("<ul><li>G1 \u2014 Small</li><li>G2 \u2014 Big</li></ul>"), std::string::npos);
  EXPECT_TRUE(html.ends_with("<p><a href=\"#contents\">Back</a></p>"));
}

// Words inside the picture would be cut off at its edges and read by no screen reader.
TEST(ReaderCanvases, ALinksWordsAreListedInFullBelowThePictureAndNotDrawnInIt) {
  CanvasFixture f;
  model::WorldBoard b = board("b");
  b.nodes = {entry_card("n1", "e1", 0, 0), entry_card("n2", "e2", 400, 0)};
  b.edges = {edge("n1", "n2"), edge("n2", "n1")};
  const std::string words =
      "keeps <the> lamp of the harbour through every storm of the long winter, "
      "and the keeper of the salt tower knows it";
  b.edges[0].label = words;
  // Without this, Bryn's card would be dropped and the link would go with it.
  f.entries.insert("e2");
  f.world.boards = {b};
  const std::string html = f.render(canvas_block("b"));
  const std::string picture = html.substr(0, html.find("</svg>"));
  EXPECT_EQ(picture.find("keeps"), std::string::npos) << html;
  // The first text of the picture must be the number of the card at x = 0, which is written at 12.
  // A link's words drawn ahead of the cards would be found first and break the equality.
  EXPECT_EQ(picture.find("<text"), picture.find("<text x=\"12\"")) << "only the cards' numbers are text";
  std::string listed = words;
  listed.replace(listed.find("<the>"), 5, "&lt;the&gt;");
  // The list is matched from its opening to its closing tag with one item in it, so the second
  // link, which has no label, must not be listed.
  EXPECT_NE(html.find("</ol><h3>Related</h3><ul><li>Ada \u2014 " + listed + " \u2014 Bryn</li></ul>"),
            std::string::npos)
      << html;
}

TEST(ReaderCanvases, PicturesMustHaveLoaded) {
  CanvasFixture f;
  model::WorldBoard b = board("b");
  model::WorldBoardNode picture = node("p", WorldBoardNodeKind::image, 0, 0);
  picture.image = "map.png";
  picture.frame = "polaroid";
  picture.rotation = 0;
  b.nodes = {picture};
  f.world.boards = {b};
  // The picture is known by name but has not been loaded, so the whole block becomes unavailable
  // with a blocking issue. The render still records a summary and marks the picture as referenced,
  // which tells the caller what to load before rendering again.
  f.image_names = {"map.png"};
  EXPECT_EQ(f.render(canvas_block("b", "Titled")), "<p class=\"unavailable\">Unavailable</p>");
  EXPECT_EQ(f.issues.back(), (Issue{"canvasImagesRequired", "b", true}));
  EXPECT_EQ(f.summaries.size(), 1u);
  EXPECT_TRUE(f.pictures.referenced.contains("map.png"));

  f.pictures.loaded["map.png"] = {"data:image/png;base64,AA==", 40, 30};
  const std::string html = f.render(canvas_block("b", "Titled"));
  EXPECT_TRUE(html.starts_with("<figure")) << html;  // the page wrote the title
  EXPECT_NE(html.find("<rect x=\"0\" y=\"0\" width=\"260\" height=\"200\" fill=\"#FCFBF7\""),
            std::string::npos);
  // The polaroid window is 260 - 2 * 10 = 240 wide and 148 high, leaving 42 below it. Slicing
  // fills the window: the 40 by 30 picture is scaled by 6 to 240 by 180 and loses 32 of its
  // height.
  EXPECT_NE(html.find("<svg x=\"10\" y=\"10\" width=\"240\" height=\"148\" viewBox=\"0 0 40 30\" "
                      "preserveAspectRatio=\"xMidYMid slice\""),
            std::string::npos)
      << html;
}

TEST(ReaderCanvases, EmptyBoardSaysSoWithoutBackLink) {
  CanvasFixture f;
  model::WorldBoard b = board("b");
  // The board has a ground picture but no card that stays, so nothing is drawn and the picture
  // must not be referenced either.
  b.ground = model::WorldBoardGround{"image", "", "", "ground.png"};
  b.nodes = {node("loose", WorldBoardNodeKind::note, 0, 0)};
  f.world.boards = {b};
  EXPECT_EQ(f.render(canvas_block("b")), "<h2>Plot</h2><p>Empty board</p>");
  EXPECT_EQ(f.summaries.at(0).excluded_cards, 1u);
  EXPECT_TRUE(f.pictures.referenced.empty());
}

TEST(ReaderCanvasPreparation, PinsLayersEdgeLimitAndGroupVisibility) {
  model::World world;
  model::WorldMap map;
  map.id = "m";
  for (const char* id : {"clear", "none", "faint"}) {
    model::MapLayer layer;
    layer.id = id;
    // Only an opacity of exactly 0 hides the pins of a layer: the layer left at its default and
    // the one at 0.01 both keep their cards.
    if (std::string(id) == "clear") layer.opacity = 0;
    if (std::string(id) == "faint") layer.opacity = 0.01;
    map.layers.push_back(layer);
  }
  for (const char* layer : {"clear", "none", "faint"}) {
    model::MapPin pin;
    pin.id = std::string("p-") + layer;
    pin.label = layer;
    pin.layer = layer;
    map.pins.push_back(pin);
  }
  world.maps = {map};
  model::WorldBoard b = board("b");
  for (const char* layer : {"clear", "none", "faint"}) {
    model::WorldBoardNode n = node(std::string("n-") + layer, WorldBoardNodeKind::note, 0, 0);
    n.binding = model::WorldBoardBinding{model::WorldBindingKind::pin, std::string("p-") + layer, "m", ""};
    b.nodes.push_back(n);
  }
  b.nodes.push_back(node("j", WorldBoardNodeKind::junction, 0, 0));
  b.nodes.push_back(node("dropped", WorldBoardNodeKind::note, 0, 0));
  b.edges = {edge("n-none", "j")};
  // A group that never had members stays, while one whose members were all dropped goes. The
  // parent stays because one child is left, and the dropped child is removed from its list, so the
  // parent ends up at index 1.
  b.groups = {model::WorldBoardGroup{"empty", "Empty", 0, 0, {}, {}, false, ""},
              model::WorldBoardGroup{"gone", "Gone", 0, 0, {"dropped"}, {}, false, ""},
              model::WorldBoardGroup{"parent", "Parent", 0, 0, {}, {"gone", "kept"}, false, ""},
              model::WorldBoardGroup{"kept", "Kept", 0, 0, {"n-none"}, {}, false, ""}};
  auto prepared = prepare_reader_canvas(world, b, {}, std::nullopt, false);
  ASSERT_TRUE(prepared) << prepared.error();
  std::vector<std::string> cards, groups;
  for (const CanvasCard& c : prepared->cards) cards.push_back(c.id);
  for (const CanvasGroup& g : prepared->groups) groups.push_back(g.id);
  EXPECT_EQ(cards, (std::vector<std::string>{"n-none", "n-faint"}));  // the dangling junction goes too
  EXPECT_EQ(groups, (std::vector<std::string>{"empty", "parent", "kept"}));
  EXPECT_EQ(prepared->groups[1].group_ids, std::vector<std::string>{"kept"});
  EXPECT_TRUE(prepared->connectors.empty());  // its other end was a dropped junction
  EXPECT_EQ(prepared->excluded_connections, 1u);

  model::WorldBoard linked = board("b");
  linked.nodes = {node("a", WorldBoardNodeKind::image, 0, 0), node("c", WorldBoardNodeKind::image, 300, 0)};
  // Exactly 50,000 links are accepted and one more is refused. The ids are made distinct so that
  // the number of links is the only thing being tried.
  linked.edges.assign(50'000, edge("a", "c"));
  for (std::size_t k = 0; k < linked.edges.size(); ++k) linked.edges[k].id = "e" + std::to_string(k);
  EXPECT_TRUE(prepare_reader_canvas(world, linked, {}, std::nullopt, false));
  linked.edges.push_back(edge("a", "c"));
  auto refused = prepare_reader_canvas(world, linked, {}, std::nullopt, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Canvas exceeds reader geometry limits");
}

TEST(ReaderCanvases, PaperStrokesGroupOrderAndNumbers) {
  // Reads the paper colour as the fill of the first rectangle in the picture. If nothing was drawn
  // it returns the whole HTML, so the failed comparison shows what came out instead.
  auto fill_of = [](const std::optional<model::WorldBoardGround>& ground) {
    CanvasFixture f;
    model::WorldBoard b = board("_b");  // one underscore is an ordinary id
    b.ground = ground;
    b.nodes = {node("s", WorldBoardNodeKind::swatch, 0, 0)};
    f.world.boards = {b};
    const std::string html = f.render(canvas_block("_b"));
    const auto at = html.find("<rect");
    if (at == std::string::npos) return html;
    const auto fill = html.find("fill=\"", at) + 6;
    return html.substr(fill, html.find('"', fill) - fill);
  };
  EXPECT_EQ(fill_of(std::nullopt), "#F4F2ED");
  // An unusable second colour turns the gradient into a flat fill of the first. An unusable only
  // colour falls back to the default paper, and slate has a fixed colour that ignores the one
  // stored with it.
  EXPECT_EQ(fill_of(model::WorldBoardGround{"tint", "#abc", "#12", ""}), "#abc");
  EXPECT_EQ(fill_of(model::WorldBoardGround{"colour", "red", "", ""}), "#F4F2ED");
  EXPECT_EQ(fill_of(model::WorldBoardGround{"slate", "#abc", "", ""}), "#2E3338");

  CanvasFixture f;
  f.drawings = true;
  model::WorldBoard b = board("b");
  model::WorldBoardNode shaped = entry_card("n1", "e1", 100, 40);
  shaped.kind = WorldBoardNodeKind::note;
  shaped.shape = WorldBoardShape::rectangle;
  model::WorldBoardNode plain = node("pic", WorldBoardNodeKind::image, 0, 0);
  plain.image = "map.png";
  b.nodes = {shaped, plain};
  // A stroke of one point is written as a line from the point to itself, because a path with only
  // a move would draw nothing.
  b.strokes = {model::WorldBoardStroke{"s1", "Dot", "#123456", 3, {{5, 5}}}};
  // Two empty groups have equal areas, so sorting by size must leave them in their stored order.
  b.groups = {model::WorldBoardGroup{"g1", "G1", 0, 0, {}, {}, false, ""},
              model::WorldBoardGroup{"g2", "G2", 500, 500, {}, {}, false, ""}};
  f.world.boards = {b};
  f.image_names = {"map.png"};
  f.pictures.loaded["map.png"] = {"data:image/png;base64,AA==", 40, 30};
  const std::string html = f.render(canvas_block("b"));
  EXPECT_TRUE(f.issues.empty());
  EXPECT_NE(html.find("<path d=\"M5 5 L5 5\" fill=\"none\" stroke=\"#123456\" stroke-width=\"3\""),
            std::string::npos)
      << html;
  EXPECT_LT(html.find(">G1</text>"), html.find(">G2</text>"));           // equal areas: prepared order
  EXPECT_NE(html.find("<text x=\"202\" y=\"103\""), std::string::npos);  // a shaped card's number
  // Without a frame the picture gets the full 260 by 200 and is fitted, not cropped: 40 by 30 is
  // scaled by 6.5 to 260 by 195.
  EXPECT_NE(html.find("<svg x=\"0\" y=\"0\" width=\"260\" height=\"200\" viewBox=\"0 0 40 30\" "
                      "preserveAspectRatio=\"xMidYMid meet\""),
            std::string::npos);
}

}  // namespace
}  // namespace sorvel::exporting::world_reader::art
