// Escaping, entry links, the Markdown of World texts under the link policy, day texts, numbers
// and the marker labels of maps.
#include "src/export/world_reader/pages/reader_text.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/maps/reader_map_labels.hpp"
#include "src/export/world_reader/pages/reader_labels.hpp"
#include "src/export/world_reader/pages/reader_sections.hpp"
#include "src/export/world_reader/reader_seams.hpp"
#include "tests/world/reader/reader_fixture.hpp"

namespace sorvel::exporting::world_reader {
namespace {

// Holds the data that a render context is made from. A test changes the world, the selection or
// the labels first and then calls context(). The entry table points at the ada member itself, so a
// context must not outlive its fixture.
struct TextFixture : ::testing::Test {
  model::World world = model::new_world("w", "W", "2026-01-01T00:00:00Z");
  Selection selection;
  Labels labels = test_support::reader_labels();
  model::WorldEntity ada = test_support::reader_entity("ada", "character", "Ada <Marrow>");

  // Each call gives a fresh context with an empty issue list. Only "ada" is registered, so an id
  // such as "zed" counts as not in the reader. The page name "landing" comes back in the issues
  // raised.
  ReaderRenderContext context() {
    ReaderRenderContext c(world, selection, labels);
    c.entries["ada"] = {&ada, "entry-1"};
    c.page = "landing";
    return c;
  }
};

TEST(ReaderEscaping, EscapesTheFiveCharactersOnceAndJsonForScripts) {
  // The "&amp;" at the end of the input is not recognised as already escaped. Its ampersand is
  // escaped like the first one and gives "&amp;amp;".
  EXPECT_EQ(html_escape("a&b\"c<d>e'f &amp;"), "a&amp;b&quot;c&lt;d&gt;e&#39;f &amp;amp;");
  // The three characters <, > and & become JSON escapes, so "</script>" in a text can't end the
  // script element, and a JSON parser still reads the same string. Quotes and the slash stay as
  // they are.
  EXPECT_EQ(escape_script_json(R"({"t":"</script><b>&"})"),
            R"({"t":"\u003c/script\u003e\u003cb\u003e\u0026"})");
}

TEST_F(TextFixture, EntryLinksPointAtArticlesOrMarkTheEntryUnavailableOncePerPage) {
  auto c = context();
  EXPECT_EQ(render_entry_link(c, "ada"), "<a href=\"#entry-1\">Ada &lt;Marrow&gt;</a>");
  EXPECT_EQ(render_entry_link(c, "ada", std::string("her")), "<a href=\"#entry-1\">her</a>");
  EXPECT_EQ(render_entry_link(c, "zed"), "<span class=\"unavailable\">Unavailable</span>");
  // A given text replaces the word "Unavailable" too. This is the second miss of "zed" on the same
  // context, yet one issue is expected below, so a repeated miss is not reported again.
  EXPECT_EQ(render_entry_link(c, "zed", std::string("Zed")), "<span class=\"unavailable\">Zed</span>");
  ASSERT_EQ(c.issues.size(), 1u);
  EXPECT_EQ(c.issues[0], (ReaderIssue{"entryUnavailable", "landing", "zed", false}));
}

// The featured block's items: every id in order, repeats kept, an id not in the reader marked
// unavailable with its issue, and nothing for no ids.
TEST_F(TextFixture, FeaturedItemsLinkEveryIdInOrder) {
  auto c = context();
  EXPECT_EQ(featured_entry_items({"ada", "zed", "ada"}, c),
            "<li><a href=\"#entry-1\">Ada &lt;Marrow&gt;</a></li>"
            "<li><span class=\"unavailable\">Unavailable</span></li>"
            "<li><a href=\"#entry-1\">Ada &lt;Marrow&gt;</a></li>");
  // This runs on the context that has already reported "zed", so the count of one below also shows
  // that an empty list raises nothing.
  EXPECT_EQ(featured_entry_items({}, c), "");
  ASSERT_EQ(c.issues.size(), 1u);
  EXPECT_EQ(c.issues[0], (ReaderIssue{"entryUnavailable", "landing", "zed", false}));
}

// One row of the Markdown table. The expected text is a part of the HTML, not the whole output,
// and the flag becomes the selection's permission for external links.
struct TextCase {
  const char* markdown;
  bool external;
  const char* contains;
  const char* issue;  // the one issue expected, or ""
};

TEST_F(TextFixture, MarkdownFollowsTheLinkPolicy) {
  // Kept addresses are normalised: the scheme and host go to lower case, "<1>" becomes "%3C1%3E",
  // and an existing "%20" is not encoded twice. An excluded link leaves its text behind, but an
  // autolink, whose text is the address itself, leaves "Unavailable". Raw HTML in running text is
  // escaped and reported, while inside a link text its tags are dropped with no issue. A task list
  // marker stays as plain "[ ]", and "&#0;" becomes the replacement character U+FFFD.
  const TextCase cases[] = {
      {"[[ada]]", false, "<a href=\"#entry-1\">Ada &lt;Marrow&gt;</a>", ""},
      {"[[ada|the keeper]]", false, "<a href=\"#entry-1\">the keeper</a>", ""},
      {"[[nobody]]", false, "<span class=\"unavailable\">Unavailable</span>", "entryUnavailable"},
      {"[site](https://example.org)", true,
       "<a href=\"https://example.org/\" rel=\"noreferrer noopener\">site</a>", ""},
      {"[site](HTTPS://Example.ORG/a%20b?q=<1>)", true, "href=\"https://example.org/a%20b?q=%3C1%3E\"", ""},
      {"[site](https://example.org)", false, "<p>site</p>", "linkExcluded"},
      {"[files](ftp://example.org/x)", true, "<p>files</p>", "linkExcluded"},
      {"[here](notes/page.md)", true, "<p>here</p>", "linkExcluded"},
      {"<https://example.org>", false, "<p>Unavailable</p>", "linkExcluded"},
      {"[**bold** `code`](mailto:a@b.org)", true,
       "<a href=\"mailto:a@b.org\" rel=\"noreferrer noopener\">bold code</a>", ""},
      {"Some <b>bold</b> text", false, "Some &lt;b&gt;bold&lt;/b&gt; text", "rawHtmlAsText"},
      {"[a <i>b</i>](https://x.org)", true, ">a b</a>", ""},
      {"| A | B |\n|---|---|\n| 1 | ~~2~~ |", false, "<td><del>2</del></td>", ""},
      {"Note[^1]\n\n- [ ] task", false, "<li>[ ] task</li>", ""},
      {"<script>alert(1)</script>", false, "&lt;script&gt;alert(1)&lt;/script&gt;", "rawHtmlAsText"},
      // Every named reference of HTML is the character it names, in text and in link texts.
      {"caf&eacute; &amp; &#x41;&#66;", false, "<p>caf\xC3\xA9 &amp; AB</p>", ""},
      {"[[ada|&Eacute;lise&hellip;]]", false, "<a href=\"#entry-1\">\xC3\x89lise\xE2\x80\xA6</a>", ""},
      {"&notaname; &#0;", false, "<p>&amp;notaname; \xEF\xBF\xBD</p>", ""},
  };
  for (const auto& test : cases) {
    selection.allow_external_links = test.external;
    // Made anew after the link permission is set, so the issues counted below come from this row's
    // Markdown alone.
    auto c = context();
    const std::string html = render_reader_text(c, test.markdown);
    EXPECT_NE(html.find(test.contains), std::string::npos) << test.markdown << " gave " << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << test.markdown;
    // Looks at the first character: an empty string starts with its terminator, which means that
    // no issue is expected.
    if (*test.issue) {
      ASSERT_EQ(c.issues.size(), 1u) << test.markdown;
      EXPECT_EQ(c.issues[0].code, test.issue) << test.markdown;
    } else {
      // The message reads the first issue only when the check fails, and then the list is not
      // empty, so the index is valid.
      EXPECT_TRUE(c.issues.empty()) << test.markdown << " raised " << c.issues[0].code;
    }
  }
}

// The text of a link or picture is collected from the event stream up to the end of the element
// just opened: nested ones of its kind included, formatting and raw HTML dropped, breaks as spaces.
TEST(ReaderLinkText, IsCollectedUpToTheEndOfTheOpenedElement) {
  // The third case holds a picture within a picture. Stopping at the first picture end would give
  // "a inner" and lose the " b". The second case has a soft and a hard line break, and each
  // becomes one space.
  const std::pair<const char*, const char*> cases[] = {
      {"[**bold** `code`](x) after", "bold code"},
      {"[one\ntwo  \nthree](x)", "one two three"},
      {"![a ![inner](i) b](p.png) after", "a inner b"},
      {"[a <i>b</i>](x)", "a b"},
  };
  for (const auto& [markdown, expected] : cases) {
    MarkdownEventStream stream = parse_reader_markdown(markdown);
    // Stays at -1 when no suitable span is found, so the assertion below stops the test before the
    // collector gets a kind that was never seen.
    int kind = -1;
    // Moves the stream to just past the event that opens the outer link or picture, which is where
    // the collector has to start. The outer element opens before anything nested in it, so the
    // first span that carries a text is the right one.
    while (stream.next < stream.events.size()) {
      const MarkdownEvent& event = stream.events[stream.next++];
      if (event.kind == MarkdownEvent::Kind::enter_span && !event.text.empty()) {
        kind = event.type;
        break;
      }
    }
    ASSERT_NE(kind, -1) << markdown;
    EXPECT_EQ(collect_link_text(stream, kind), expected) << markdown;
    // The element's end is consumed; what follows it is left in the stream.
    std::string rest;
    // Joins the text events that the collector left. If it stopped too early, part of the link's
    // own text would show up here; if it read too far, " after" would be missing.
    for (std::size_t i = stream.next; i < stream.events.size(); ++i)
      if (stream.events[i].kind == MarkdownEvent::Kind::text) rest += stream.events[i].text;
    EXPECT_EQ(rest, std::string(markdown).find(" after") != std::string::npos ? " after" : "") << markdown;
  }
}

TEST_F(TextFixture, ExcludedLinkNamesItsDestinationAsWritten) {
  auto c = context();
  render_reader_text(c, "[site](https://example.org)");
  ASSERT_EQ(c.issues.size(), 1u);
  EXPECT_EQ(c.issues[0].reference, "https://example.org");
}

TEST(ReaderDayText, ReplacesEveryPlaceholderWithTheSignedDay) {
  EXPECT_EQ(format_day_text("Day {day}", 12), "Day 12");
  EXPECT_EQ(format_day_text("Day {day}", -3), "Day -3");
  EXPECT_EQ(format_day_text("Day {day}", 0), "Day 0");
  EXPECT_EQ(format_day_text("{day}/{day}", 5), "5/5");
  // The day is wider than 64 bits. INT64_MIN ends in 808, so taking off 5 ends in 813. The cast
  // has to come before the subtraction, which would otherwise overflow.
  EXPECT_EQ(format_day_text("{day}", static_cast<__int128>(INT64_MIN) - 5), "-9223372036854775813");
}

TEST(ReaderNumbers, AreShortestDecimalsWithoutExponent) {
  EXPECT_EQ(art::number(320), "320");
  EXPECT_EQ(art::number(0.1), "0.1");
  EXPECT_EQ(art::number(12.5), "12.5");
  // General number formatting tends to switch to an exponent at this size, and at 0.000001 as
  // well, so both ends of the range are pinned to plain digits.
  EXPECT_EQ(art::number(1e21), "1000000000000000000000");
  EXPECT_EQ(art::number(0.000001), "0.000001");
  // Negative zero compares equal to zero but carries a sign, which must not appear as "-0".
  EXPECT_EQ(art::number(-0.0), "0");
}

TEST(ReaderMarkerLabels, PlaceLabelsClearOfEachOtherInsideThePicture) {
  // The grid remembers the labels already placed, so each call depends on the earlier ones on the
  // same grid. The first label gets the preferred spot, 14 above the marker: 240 - 14 = 226.
  MapLabelGrid grid;
  EXPECT_EQ(place_map_marker_label(grid, 1, 320, 240, 640, 480, 1),
            "<text x=\"320\" y=\"226\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"24\" "
            "fill=\"#fff\" "
            "stroke=\"#111\" stroke-width=\"3\" paint-order=\"stroke\" opacity=\"1\">1</text>");
  // The marker is the same as before, so the preferred spot is taken. The label moves aside, and a
  // leader from the marker at 320,240 to 350,228 is written ahead of the text.
  const std::string second = place_map_marker_label(grid, 2, 320, 240, 640, 480, 1);
  EXPECT_EQ(
      second.substr(0, second.find("<text")),
      "<path d=\"M320 240 L350 228\" fill=\"none\" stroke=\"#111\" stroke-width=\"1.2\" opacity=\"1\"/>");
  MapLabelGrid edge;
  // A marker at x 2 would push half of its label out of the picture, so the label is centred at
  // 12.64 instead.
  EXPECT_NE(place_map_marker_label(edge, 1, 2, 240, 640, 480, 1).find("<text x=\"12.64\""),
            std::string::npos);
  // The usual 14 above y 5 would be -9, outside the picture, so the text is set at y 24.
  EXPECT_NE(place_map_marker_label(edge, 2, 300, 5, 640, 480, 1).find("y=\"24\""), std::string::npos);
  MapLabelGrid crowded;
  // Sixty labels on one marker can't all find room in a picture of 64 by 48, which sets the
  // crowded flag.
  for (int n = 1; n <= 60; ++n) place_map_marker_label(crowded, n, 30, 30, 64, 48, 1);
  EXPECT_TRUE(crowded.crowded);
  MapLabelGrid wide;
  // Sizes follow the picture: at 1280 wide the font is 48, twice the 24 used at 640.
  EXPECT_NE(place_map_marker_label(wide, 10, 600, 600, 1280, 960, 1).find("font-size=\"48\""),
            std::string::npos);
}

TEST(ReaderMarkerLabels, CrowdingTwoDigitsAndScale) {
  MapLabelGrid crowded;
  for (int n = 1; n <= 60; ++n) place_map_marker_label(crowded, n, 30, 30, 64, 48, 1);
  ASSERT_TRUE(crowded.crowded);
  // Far from the crowd a later label still takes its own spot, with no leader.
  MapLabelGrid grid;
  // The picture is ten times as wide and high as the one above and has free room far from the
  // marker, yet sixty labels on one point still crowd it.
  for (int n = 1; n <= 60; ++n) place_map_marker_label(grid, n, 30, 30, 640, 480, 1);
  EXPECT_TRUE(grid.crowded);
  // A leader would come before the text, so output that starts with the text element proves there
  // is none. The label has its preferred spot: 400 - 14 = 386.
  EXPECT_TRUE(place_map_marker_label(grid, 61, 500, 400, 640, 480, 1).starts_with("<text x=\"500\" y=\"386\""));
  MapLabelGrid edge;
  // Two digits need more room at the edge than one: 21.28 here against 12.64 for a single digit,
  // which is 8.64 more.
  EXPECT_NE(place_map_marker_label(edge, 10, 2, 240, 640, 480, 1).find("<text x=\"21.28\""), std::string::npos);
  MapLabelGrid wide;
  // The offset above the marker doubles with the picture, from 14 to 28: 600 - 28 = 572. The
  // leader below doubles in the same way, from 1.2 to 2.4.
  EXPECT_NE(place_map_marker_label(wide, 1, 600, 600, 1280, 960, 1).find("<text x=\"600\" y=\"572\""),
            std::string::npos);
  EXPECT_NE(place_map_marker_label(wide, 2, 600, 600, 1280, 960, 1).find("stroke-width=\"2.4\""),
            std::string::npos);
}

TEST(ReaderLabelRules, LanguageDayAndSize) {
  const Labels base = test_support::reader_labels();
  // Applies one change to a fresh copy of valid labels, so a refusal can come from that change
  // alone and cases don't affect each other.
  auto passes = [&](auto change) {
    Labels l = base;
    change(l);
    return check_labels(l).ok();
  };
  // Covers both ends of the allowed length, 1 and 32, and the hyphen between parts. The list below
  // goes one past each end, to 0 and 33, and tries an underscore and a space as separators.
  for (const std::string& tag : {std::string("a"), std::string(32, 'a'), std::string("pt-BR"), std::string("sr-Latn")})
    EXPECT_TRUE(passes([&](Labels& l) { l.language = tag; })) << tag;
  for (const std::string& tag : {std::string(), std::string(33, 'a'), std::string("en_GB"), std::string("sr Latn")})
    EXPECT_FALSE(passes([&](Labels& l) { l.language = tag; })) << tag;
  // The text lacks the "{day}" placeholder, so no number could be put into it.
  EXPECT_FALSE(passes([](Labels& l) { l.day = "Day"; }));
  const std::size_t size = write_labels_json(base).size();
  // The padding below is 64,000 minus this size in unsigned arithmetic. A larger size would wrap
  // round to a huge string length, so the test stops here first.
  ASSERT_LT(size, 64'000u);
  // Each "x" adds one byte to the JSON, so the labels come to exactly 64,000 bytes and pass. One
  // more byte, in the next check, is refused.
  EXPECT_TRUE(passes([&](Labels& l) { l.facts += std::string(64'000 - size, 'x'); }));
  EXPECT_FALSE(passes([&](Labels& l) { l.facts += std::string(64'001 - size, 'x'); }));
}

TEST_F(TextFixture, ACanvasCardLinkKeepsAnEmptyLabelAsItsText) {
  model::WorldMap map;
  map.id = "m";
  model::MapPin pin;
  pin.id = "p";
  pin.entity = "ada";
  map.pins = {pin};
  world.maps = {map};
  model::WorldBoard board;
  board.id = "b";
  model::WorldBoardNode card;
  card.id = "n";
  // The card names no entry of its own. The link is found through pin "p" of map "m", whose entity
  // is "ada", and so leads to "entry-1".
  card.binding = model::WorldBoardBinding{model::WorldBindingKind::pin, "p", "m", ""};
  board.nodes = {card};
  world.boards = {board};
  // An empty label counts as a chosen text. The anchor is expected with nothing between its tags,
  // not with the entry's name or "Unavailable".
  labels.canvas_cards = "";
  model::WikiPageBlock block;
  block.kind = "canvas";
  block.source_id = "b";
  block.title = "Board";
  auto c = context();
  const std::string html = render_reader_canvases(c, block);
  EXPECT_NE(html.find("<ol><li><a href=\"#entry-1\"></a></li></ol>"), std::string::npos) << html;
}

TEST_F(TextFixture, ATimelineWithABlankEventIdIsUnavailable) {
  model::WikiPageBlock block;
  block.id = "tl";
  block.kind = "timeline";
  world.wiki_pages.push_back({std::nullopt, {block}});
  // Each case: the one event's id, and whether the timeline is refused.
  const std::vector<std::pair<std::string, bool>> cases{
      {"e1", false}, {"", true}, {" \t", true}, {"\u00a0", true}, {"\u3000 ", true}, {"\u00a0x", false}};
  for (const auto& [id, refused] : cases) {
    // The world is shared by all cases, so the event of the previous one has to go before the next
    // is added.
    world.events.clear();
    model::WorldEvent event;
    event.id = id;
    event.title = "Flood";
    world.events.push_back(event);
    auto c = context();
    const std::string html = render_reader_page_blocks(c, nullptr);
    // The check for an empty list comes first because front() on an empty vector is undefined. An
    // issue counts only if its code, the block's id and the blocking flag all match.
    const bool unavailable = !c.issues.empty() && c.issues.front().code == "timelineUnavailable" &&
                             c.issues.front().reference == "tl" && c.issues.front().blocking;
    EXPECT_EQ(unavailable, refused) << "id \"" << id << "\": " << html;
  }
}

TEST(ReaderLineage, JoinsTheConnectedFamilyAndFindsCycles) {
  auto relation = [](std::string from, std::string to, std::string kind) {
    model::WorldRelation r;
    r.from = std::move(from);
    r.to = std::move(to);
    r.kind = std::move(kind);
    return r;
  };
  const std::set<std::string> included{"a", "b", "c", "d", "e"};
  // From "a" the family reaches "b" as a child, "c" through marriage to "b", and "d" as a parent
  // of "c". The first two relations state the same parenthood from both sides. "zed" is not in the
  // included set, and "e" is married only to itself, so neither joins.
  auto lineage = compute_reader_lineage(
      "a", included,
      {relation("a", "b", "parent_of"), relation("b", "a", "child_of"), relation("c", "b", "married_to"),
       relation("d", "c", "parent_of"), relation("a", "zed", "parent_of"), relation("e", "e", "married_to")});
  EXPECT_EQ(lineage.people, (std::set<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(lineage.parents.size(), 2u);  // (a, b) once, and (d, c)
  ASSERT_EQ(lineage.spouses.size(), 1u);
  // The relation runs from "c" to "b", but the pair is expected as (b, c).
  EXPECT_EQ(lineage.spouses[0], std::make_pair(std::string("b"), std::string("c")));
  EXPECT_FALSE(lineage.circular);
  // A person who is their own parent is the smallest possible cycle.
  EXPECT_TRUE(compute_reader_lineage("a", included, {relation("a", "a", "parent_of")}).circular);
}

}  // namespace
}  // namespace sorvel::exporting::world_reader

namespace sorvel::exporting::world_reader {
namespace {

TEST(ReaderLabels, ReadByPositionAndWrittenCompactInTableOrder) {
  const Labels labels = test_support::reader_labels();
  const std::string text = write_labels_json(labels);
  EXPECT_TRUE(text.starts_with(R"({"language":"en","contents":"Contents","search":"Search",)"));
  auto object = json::parse(text);
  ASSERT_TRUE(object);
  // The positional form: the same 36 values in table order.
  std::string positional = "[";
  bool first = true;
  // The positional form carries no names, so the order of these keys decides which field gets
  // which value. Two keys swapped here would make the comparison with the original labels fail.
  for (const char* key :
       {"language",    "contents",    "search",        "searchHint",     "searchResults", "searchEmpty",
        "searchMore",  "searchClear", "skipToContent", "localReader",    "horizon",       "everything",
        "unavailable", "facts",       "related",       "backToContents", "day",           "noEvents",
        "timeline",    "lineage",     "lineageEmpty",  "lineageCycle",   "mapFeatures",   "mapLabelsCrowded",
        "opensInto",   "canvasCards", "canvasGroups",  "canvasEmpty",    "canvasImage",   "canvasSwatch",
        "media",       "playback",    "models",        "prompts",        "kinds",         "relations"}) {
    if (!first) positional += ',';
    first = false;
    positional += json::write_compact(*object->find(key));
  }
  auto whole = json::parse(positional + "]");
  ASSERT_TRUE(whole);
  auto read = read_labels(*whole);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, labels);
  // Cuts a copy of the full array to n values and returns the reader's error, or an empty string
  // if the reading succeeds.
  auto shorter = [&](std::size_t n) {
    json::Value cut = *whole;
    cut.as_array().resize(n);
    auto r = read_labels(cut);
    return r ? std::string() : std::string(r.error());
  };
  EXPECT_EQ(shorter(35), "invalid length 35, expected struct Labels with 36 elements");
  // Counting from zero, the cut removes "playback" at 31, "models" at 32 and everything after
  // them. The error gives 33, the position of "prompts", so the two before it may be missing
  // without stopping the reader.
  EXPECT_EQ(shorter(31), "invalid length 33, expected struct Labels with 36 elements");  // names `prompts`
  json::Value longer = *whole;
  longer.as_array().push_back(json::Value(std::string("x")));
  EXPECT_EQ(read_labels(longer).error(), "invalid length 37, expected fewer elements in array");
  EXPECT_EQ(read_labels(json::Value(5)).error(), "invalid type: integer `5`, expected struct Labels");
}

}  // namespace
}  // namespace sorvel::exporting::world_reader
