// The reader driver on World folders made here: anchors and sections, findings, the revision,
// the staleness and selection checks, the pictures it loads, the theme style and the write.
#include "src/export/world_reader/reader_driver.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <type_traits>

#include "json/text.hpp"
#include "src/appconfig/csp.hpp"
#include "src/export/world_reader/pages/reader_articles.hpp"
#include "src/export/world_reader/pages/reader_styles.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_seams.hpp"
#include "tests/support/files.hpp"
#include "tests/world/reader/reader_fixture.hpp"

namespace sorvel::exporting::world_reader {
namespace {

namespace fs = std::filesystem;

// Each test gets its own World folder, labels and selection, all in a state that renders without
// error. A test then changes the part it is about. The World is held twice, in `folder.world` and
// in the saved file, and a render is given both, so a test that changes the content of
// `folder.world` calls `folder.save()` before it renders.
struct DriverFixture : ::testing::Test {
  test_support::ReaderWorldFolder folder;
  Labels labels = test_support::reader_labels();
  Selection selection;

  // The ids and picture names chosen here are those the rich World is expected to hold. Their
  // order matters: the first test compares `included_entries` with this list as it stands, and the
  // articles are numbered from `entry-1` to `entry-4`.
  void SetUp() override {
    test_support::fill_rich_world(folder);
    folder.save();
    selection.entry_ids = {"ada", "bren", "cyl", "cove"};
    selection.image_names = {"ada.png", "coast.png"};
  }
  // Reads the members at the moment of the call, so a test can change `selection` or save the
  // World again and render a second time. The empty optional stands for a World without a branch
  // label, and a label given here instead is refused.
  Result<ReaderPreflight> render() {
    return render_world_reader(folder.world_file, folder.world, std::nullopt, selection, labels);
  }
  // An empty `reference` matches an issue with any reference, so this helper cannot ask for an
  // issue whose reference is itself empty. It does not compare the page either; tests that care
  // about the page go through the issues themselves.
  static bool has_issue(const ReaderPreflight& p, const std::string& code,
                        const std::string& reference = "") {
    for (const auto& issue : p.issues)
      if (issue.code == code && (reference.empty() || issue.reference == reference)) return true;
    return false;
  }
};

TEST_F(DriverFixture, RendersEveryArticleWithItsSectionsAndAStableRevision) {
  auto p = render();
  ASSERT_TRUE(p) << p.error();
  EXPECT_TRUE(p->content_ready);
  EXPECT_EQ(p->included_entries, selection.entry_ids);
  EXPECT_EQ(p->included_images, (std::vector<std::string>{"ada.png", "coast.png"}));
  for (const char* anchor :
       {"id=\"entry-1\"", "id=\"entry-2\"", "id=\"entry-3\"", "id=\"entry-4\"", "id=\"map-1\""})
    EXPECT_NE(p->html.find(anchor), std::string::npos) << anchor;
  // The timeline on the World's calendar, sorted by day, with the duration's end date.
  const auto storm = p->html.find("The great storm"), lit = p->html.find("The lamp is lit");
  ASSERT_NE(storm, std::string::npos);
  EXPECT_LT(storm, lit);
  // The bytes between the two dates are an en dash in UTF-8. An event with a duration shows both
  // its first and its last day, here the 11th and the 14th, in the words of the World's own
  // calendar.
  EXPECT_NE(p->html.find("the 11th of Thaw, 400 \xE2\x80\x93 the 14th of Thaw, 400"), std::string::npos);
  ASSERT_EQ(p->included_timelines.size(), 1u);
  EXPECT_EQ(p->included_timelines[0].included_events, 2u);
  ASSERT_EQ(p->included_lineages.size(), 1u);
  EXPECT_EQ(p->included_lineages[0].included_entries, 3u);
  EXPECT_EQ(p->included_lineages[0].included_relations, 2u);
  ASSERT_EQ(p->included_canvases.size(), 1u);
  // Only a lower bound is held for the cards and connections of the board, where the timeline,
  // lineage and map counts above and below are exact.
  EXPECT_GE(p->included_canvases[0].cards, 2u);
  EXPECT_GE(p->included_canvases[0].connections, 2u);
  ASSERT_EQ(p->included_maps.size(), 1u);
  EXPECT_EQ(p->included_maps[0].pins, 1u);
  // The pin of a 640 by 480 picture at (0.5, 0.25).
  EXPECT_NE(p->html.find("<circle cx=\"320\" cy=\"120\" r=\"7\""), std::string::npos);
  // Relations are written as links to the article anchors, so they depend on the numbering: Gull
  // Cove is the last of the four chosen entries and Ada Marrow the first. A change in the
  // numbering breaks these two lines as well as the anchors checked above.
  EXPECT_NE(p->html.find("<li>contains <a href=\"#entry-4\">Gull Cove</a></li>"), std::string::npos);
  EXPECT_NE(p->html.find("<li>child of <a href=\"#entry-1\">Ada Marrow</a></li>"), std::string::npos);
  EXPECT_NE(p->html.find("<p>#north \xC2\xB7 #sea</p>"), std::string::npos);
  // Raw HTML in a World text is reported and shown as text. The finding must be there, and the
  // opening tag must not reach the page as markup, which is what the next line looks for.
  EXPECT_TRUE(has_issue(*p, "rawHtmlAsText"));
  EXPECT_EQ(p->html.find("<b>full"), std::string::npos);

  // The same World, pictures and choices must give the same bytes and the same revision. The write
  // depends on this: it is handed a revision rather than the page, so any varying content, such as
  // a time of day, would make every write look stale.
  auto again = render();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->revision, p->revision);
  EXPECT_EQ(again->html, p->html);
  // Only the picture file changes here; the World and its saved file stay as they were. The new
  // revision shows that it covers the pictures as well as the World.
  folder.write_picture("ada.png", test_support::png_picture(40, 30, 201));
  auto touched = render();
  ASSERT_TRUE(touched);
  EXPECT_NE(touched->revision, p->revision);
}

// The World the reader export leaves: its map, timeline and board are on the front page, drawn
// before the first article, and the map's picture counts as shown.
// The preflight's timelines, lineages and issues are the World operation records, each written
// by its own record in its key order.
TEST(ReaderPreflightSummary, WritesItsSummariesAndIssuesByTheirRecords) {
  // The reader's names and the model's names must be one type, not two alike. The lines below put
  // model records straight into the preflight and expect them to be written by the model's own
  // writer.
  static_assert(std::is_same_v<ReaderIssue, model::ReaderIssue>);
  static_assert(std::is_same_v<ReaderPreflight, model::ReaderPreflight>);
  ReaderPreflight p;
  // The numbers within each record differ from one another, so two counts written under each
  // other's key would show. The records are filled by position, which means that a member moved in
  // the model also changes what these lines say.
  p.included_timelines = {model::ReaderTimelineSummary{"Ages", 3, 1}};
  p.included_lineages = {model::ReaderLineageSummary{"House", "ada", 4, 2, true}};
  p.issues = {model::ReaderIssue{"entryUnavailable", "landing", "zed", true}};
  p.included_maps = {model::ReaderMapSummary{"Coast", 1, 2, 3, 4}};
  p.included_canvases = {model::ReaderCanvasSummary{"Plot", 1, 2, 3, 4, 5, 6, 7}};
  const std::string summary = reader_preflight_summary(p);
  for (
      const char* part :
      {R"("includedTimelines":[{"title":"Ages","includedEvents":3,"excludedEvents":1}])",
       R"("includedLineages":[{"title":"House","subjectId":"ada","includedEntries":4,"includedRelations":2,"circular":true}])",
       R"("includedMaps":[{"title":"Coast","layers":1,"pins":2,"regions":3,"routes":4}])",
       R"("includedCanvases":[{"title":"Plot","cards":1,"groups":2,"connections":3,"drawings":4,)"
       R"("excludedCards":5,"excludedConnections":6,"excludedDrawings":7}])",
       R"("issues":[{"code":"entryUnavailable","page":"landing","reference":"zed","blocking":true}])"})
    EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
  // The whole answer is the record's own compact form, keys in the record's order.
  EXPECT_EQ(summary, json::write_compact(p));
  // An empty preflight still writes every key: a missing horizon is `null` and the lists are `[]`.
  // Three defaults are easy to miss: the private categories are already filled in,
  // `searchAvailable` starts as true and `contentReady` as false.
  EXPECT_EQ(reader_preflight_summary(ReaderPreflight{}),
            R"({"horizon":null,"includedEntries":[],"includedImages":[],"includedTimelines":[],)"
            R"("includedLineages":[],"includedMaps":[],"includedCanvases":[],"excludedEntries":0,)"
            R"("excludedFacts":0,"excludedBlocks":0,"excludedPrivateCategories":["knowledge",)"
            R"("changeReviews","changeReviewDrafts","assistanceDecisions","writingLinks","canvasNotes",)"
            R"("manuscript","branchData","propertyDefaults"],"issues":[],"contentReady":false,)"
            R"("searchAvailable":true,"themeIncluded":false,"revision":"","html":""})");
}

// The front-page World, changed by `change` before it is saved, read with Ada, the cove and the
// map's picture chosen.
auto front_page_reader(const std::function<void(model::World&)>& change = {}) {
  // The folder is local to this call, so the tests see only the returned result and must make
  // their changes through `change`. It runs after the World is filled and before it is saved,
  // which keeps the World in memory equal to the file. The default argument is an empty function,
  // and calling that would throw, hence the check.
  test_support::ReaderWorldFolder folder;
  test_support::fill_front_page_world(folder);
  if (change) change(folder.world);
  folder.save();
  Selection selection;
  selection.entry_ids = {"ada", "cove"};
  selection.image_names = {"map.png"};
  return render_world_reader(folder.world_file, folder.world, std::nullopt, selection,
                             test_support::reader_labels());
}

// Besides the drawings this holds that a well-formed front page raises no issue at all. A new
// finding that fires on ordinary content therefore fails here first.
TEST(ReaderFrontPage, HoldsTheMapWithItsPinsAndRouteTheTimelineAndTheBoard) {
  auto p = front_page_reader();
  ASSERT_TRUE(p) << p.error();
  EXPECT_TRUE(p->content_ready);
  EXPECT_TRUE(p->issues.empty()) << p->issues.size() << " " << (p->issues.empty() ? "" : p->issues[0].code);
  EXPECT_EQ(p->included_images, (std::vector<std::string>{"map.png"}));
  ASSERT_EQ(p->included_maps.size(), 1u);
  EXPECT_EQ(p->included_maps[0].title, "The coast");
  EXPECT_EQ(p->included_maps[0].pins, 2u);
  EXPECT_EQ(p->included_maps[0].routes, 1u);
  ASSERT_EQ(p->included_timelines.size(), 1u);
  EXPECT_EQ(p->included_timelines[0].title, "Timeline");
  EXPECT_EQ(p->included_timelines[0].included_events, 1u);
  ASSERT_EQ(p->included_canvases.size(), 1u);
  EXPECT_EQ(p->included_canvases[0].title, "The lamp plot");
  EXPECT_EQ(p->included_canvases[0].cards, 2u);
  EXPECT_EQ(p->included_canvases[0].connections, 1u);
  // The board has a card that does not reach the reader. It is counted as excluded and left out of
  // the two above, so the counts do not overlap.
  EXPECT_EQ(p->included_canvases[0].excluded_cards, 1u);

  // The position of the first article is the boundary for the loop below: each drawing must be
  // found, and found before it.
  const auto first_article = p->html.find("id=\"entry-1\"");
  ASSERT_NE(first_article, std::string::npos);
  // The route's line starts at the centre of one pin (120,300) and ends at the centre of the other
  // (300,100), with one bend at (210,200). Pins and route must therefore be scaled by the same
  // picture size, or the line would miss its pins.
  for (const char* drawn :
       {"id=\"map-1\"", "<circle cx=\"300\" cy=\"100\" r=\"7\"", "<circle cx=\"120\" cy=\"300\" r=\"7\"",
        "<polyline points=\"120,300 210,200 300,100\"", "stroke-dasharray=\"2 6\"",
        "<ol class=\"reader-timeline\"><li><p><strong>The lamp is lit</strong>",
        "<figure class=\"reader-canvas\""}) {
    const auto at = p->html.find(drawn);
    EXPECT_NE(at, std::string::npos) << drawn;
    EXPECT_LT(at, first_article) << drawn;
  }
}

// A map's list of features says something of each numbered one: a route without a name is
// called by the entry it stands for, and one with neither gets no number and no empty line.
TEST(ReaderFrontPage, AnUnnamedRouteIsNeverAnEmptyLineOfTheMapsList) {
  for (const bool linked : {false, true}) {
    auto p = front_page_reader([&](model::World& world) {
      // `at` throws if the fixture World has lost its map or route, so the test stops with an
      // error instead of reading past the end.
      auto& route = world.maps.at(0).routes.at(0);
      // A single space, not an empty string: a name of white space alone must count as no name, or
      // the list would show a line with nothing to read.
      route.name = " ";
      route.entity = linked ? std::optional<std::string>("cove") : std::nullopt;
    });
    ASSERT_TRUE(p) << p.error();
    const auto list = p->html.find("<ol class=\"reader-map-features\">");
    ASSERT_NE(list, std::string::npos);
    // Cuts out this one list up to its own closing tag. The page has other lists, and their `<li>`
    // items would spoil the count below.
    const std::string features = p->html.substr(list, p->html.find("</ol>", list) - list);
    EXPECT_EQ(features.find("<li> </li>"), std::string::npos) << features;
    EXPECT_EQ(features.find("<li></li>"), std::string::npos) << features;
    const auto items = [&] {
      std::size_t n = 0;
      for (auto at = features.find("<li>"); at != std::string::npos; at = features.find("<li>", at + 1)) ++n;
      return n;
    };
    // The two pins always have their line. The route adds a third only when an entry can lend it a
    // name, so the count is 3 when linked and 2 when not.
    EXPECT_EQ(items(), linked ? 3u : 2u) << features;
    if (linked) {
      EXPECT_NE(features.find("<li><a href=\"#entry-"), std::string::npos) << features;
    }
  }
}

TEST_F(DriverFixture, ThePolicyAdmitsTheSearchScriptByItsDigestAndNothingElse) {
  auto p = render();
  ASSERT_TRUE(p);
  // The digest is worked out from the script itself, so the script can be edited without touching
  // this test. `script-src-attr 'none'` belongs to the expected text because it is what turns away
  // handlers written in attributes.
  const std::string policy =
      "script-src 'sha256-" + csp_digest(reader_search_script()) + "'; script-src-attr 'none'";
  EXPECT_NE(p->html.find(policy), std::string::npos);
  EXPECT_NE(p->html.find("connect-src 'none'"), std::string::npos);
  EXPECT_EQ(p->html.find("blob:"), std::string::npos);
  // The first and the last match are the same position only when the page holds no second plain
  // `<script>` tag. World content that slipped in a script would move the last one.
  EXPECT_EQ(p->html.find("<script>"), p->html.rfind("<script>"));
  // The application's own policy names the same digest, so that the script also runs where a
  // page shows the reader in an inline frame.
  const std::string app_policy(appconfig::release_policy());
  // The space after `script-src` is needed: without it the search could stop at a longer directive
  // such as `script-src-attr`.
  const std::size_t script_src = app_policy.find("script-src ");
  ASSERT_NE(script_src, std::string::npos);
  // Takes the directive from its name to the next semicolon. If it were the last one without a
  // semicolon, `find` would give `npos`, and the oversized length would simply run to the end of
  // the policy.
  const std::string app_scripts =
      app_policy.substr(script_src, app_policy.find(';', script_src) - script_src);
  // Compared as a whole, so a further source added to the application's script rule fails here.
  EXPECT_EQ(app_scripts, "script-src 'self' 'sha256-" + csp_digest(reader_search_script()) + "'");
}

TEST_F(DriverFixture, FindingsOfTheHorizonPicturesAndFacts) {
  // Cyl is present from book 3 on, so a horizon of 2 hides the entry although it is selected.
  folder.world.entities[2].series_presence = model::WorldSeriesPresence{3, std::nullopt, {}};
  // `mood` is a field with a value but no term, which gives the blocking finding. `blank` holds
  // only spaces.
  folder.world.entities[1].fields = {{"mood", "calm"}, {"blank", "   "}};
  folder.save();
  selection.horizon = 2;
  // A picture that is selected but shown on none of the pages gives a finding and does not stop
  // the render.
  selection.image_names.push_back("unused.png");
  auto p = render();
  ASSERT_TRUE(p) << p.error();
  EXPECT_FALSE(p->content_ready);  // the fact without a term blocks
  EXPECT_TRUE(has_issue(*p, "unclassifiedFact", "mood"));
  EXPECT_TRUE(has_issue(*p, "imageNotReferenced", "unused.png"));
  // Here the entry is named in the issue's page, which `has_issue` does not compare, so the issues
  // are searched directly.
  bool horizon_issue = false;
  for (const auto& issue : p->issues)
    horizon_issue |= issue.code == "entryHorizonExcluded" && issue.page == "cyl";
  EXPECT_TRUE(horizon_issue);
  EXPECT_EQ(p->excluded_entries, 1u);
  EXPECT_NE(p->html.find("Reading horizon: 2"), std::string::npos);

  // The horizon is still 2, so the only selected entry is hidden. With nothing left to show the
  // render answers an error, not an empty reader. Above, with three entries left, the same
  // exclusion was only a finding.
  selection.entry_ids = {"cyl"};
  auto none = render();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No selected entries are visible at this reading horizon.");
}

TEST_F(DriverFixture, RefusesAChangedWorldOrBranch) {
  model::World stale = folder.world;
  // The save time and the schema version are left out of the comparison with the file, so a World
  // that differs only in these still renders. The name counts as content, and changing it on top
  // of them is refused.
  stale.updated_at = "2030-01-01T00:00:00Z";
  stale.schema_version = 12;
  EXPECT_TRUE(render_world_reader(folder.world_file, stale, std::nullopt, selection, labels));
  stale.name = "Another name";
  auto changed = render_world_reader(folder.world_file, stale, std::nullopt, selection, labels);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "The World changed. Save and review the reader selection again.");
  // The World matches its file here, so the branch label alone causes the refusal: the caller
  // expects a branch and the folder has none.
  auto branch =
      render_world_reader(folder.world_file, folder.world, std::string("Branch: x"), selection, labels);
  ASSERT_FALSE(branch);
  EXPECT_EQ(branch.error(), "The World branch changed. Review the reader selection again.");
}

TEST_F(DriverFixture, SelectionAndLabelChecksRefuseInTheirOrder) {
  const std::string shape = "Select unique entries, local images and a positive book horizon or Everything.";
  // An entry whose id is only Unicode white space (an em space) is never a selectable entry.
  folder.world.entities.push_back(test_support::reader_entity("\u2003", "place", "Blank"));
  folder.save();
  // `change` spoils one copy of the good selection and labels, and `message` is the whole error
  // text expected for it. Several cases share a message because one check covers them all.
  struct Case {
    std::function<void(Selection&, Labels&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](Selection& s, Labels&) { s.horizon = 0; }, shape},
      {[](Selection& s, Labels&) { s.entry_ids.push_back("ada"); }, shape},
      {[](Selection& s, Labels&) { s.image_names = {"."}; }, shape},
      {[](Selection& s, Labels&) { s.image_names = {"a/b.png"}; }, shape},
      {[](Selection& s, Labels&) {
         // All 129 names are made different, so it is their number that is refused and not a
         // repeated name.
         s.image_names.assign(129, "");
         for (int i = 0; i < 129; ++i) s.image_names[i] = std::to_string(i);
       },
       shape},
      {[](Selection&, Labels& l) { l.language = "en_GB"; }, "The reader language or labels are invalid."},
      {[](Selection&, Labels& l) { l.language = std::string(33, 'a'); },
       "The reader language or labels are invalid."},
      {[](Selection&, Labels& l) { l.day = "Day"; }, "The reader language or labels are invalid."},
      {[](Selection&, Labels& l) { l.facts = std::string(64'000, 'x'); },
       "The reader language or labels are invalid."},
      {[](Selection& s, Labels&) {
         // The credit is empty and so within its limit, which leaves the unknown frame as the only
         // thing wrong.
         s.map_presentation = model::MapPresentation{"baroque", false, ""};
       },
       "Choose a supported map frame and a credit up to 160 characters."},
      {[](Selection& s, Labels&) {
         s.cards = model::CardSelection{{"a", "a"}};
       },
       "Choose up to six unique card statistics."},
      {[](Selection& s, Labels&) { s.entry_ids = {"nobody"}; },
       "A selected reader entry is missing or ambiguous."},
      {[](Selection& s, Labels&) { s.entry_ids = {"\u2003"}; },
       "A selected reader entry is missing or ambiguous."},
      {[](Selection& s, Labels&) { s.media_playback = true; },
       "Enable external links and select references before allowing Wiki playback."},
      {[](Selection& s, Labels&) {
         // `zed` is not among the included entries, while `ada` in the next case is. The two
         // therefore stop at different checks: the first for the entry, the second for the
         // reference itself.
         s.media_references = {{"zed", "m"}};
       },
       "Select unique media references from included entries."},
      {[](Selection& s, Labels&) {
         s.media_references = {{"ada", "m"}};
       },
       "A selected media reference changed. Review the selection again."},
  };
  for (const auto& test : cases) {
    // Fresh copies for each case: a change left behind by one case would otherwise decide the
    // message of the next.
    Selection s = selection;
    Labels l = labels;
    test.change(s, l);
    auto p = render_world_reader(folder.world_file, folder.world, std::nullopt, s, l);
    ASSERT_FALSE(p) << test.message;
    EXPECT_EQ(p.error(), test.message);
  }
  // A region after a hyphen is accepted, in contrast to `en_GB` with its underscore in the cases
  // above.
  Labels pt = labels;
  pt.language = "pt-BR";
  EXPECT_TRUE(render_world_reader(folder.world_file, folder.world, std::nullopt, selection, pt));
}

// The selection at its limits, and the horizon by series presence.
TEST_F(DriverFixture, TheSelectionAtItsLimitsAndTheHorizonBySeriesPresence) {
  const std::string shape = "Select unique entries, local images and a positive book horizon or Everything.";
  const std::string missing = "A selected reader entry is missing or ambiguous.";
  // Builds `n` different ids, `e0`, `e1` and so on, none of them in the World. It reads the error
  // without looking whether there is one, so it is only for selections that are bound to be
  // refused.
  auto entries = [&](std::size_t n) {
    Selection s = selection;
    s.entry_ids.clear();
    for (std::size_t i = 0; i < n; ++i) s.entry_ids.push_back("e" + std::to_string(i));
    return render_world_reader(folder.world_file, folder.world, std::nullopt, s, labels).error();
  };
  EXPECT_EQ(entries(10'000), missing);  // past the shape check, to the first unknown id
  // One id more than the limit of 10,000. The message changes from the missing entry to the shape,
  // which shows that the count is checked before the ids are looked up.
  EXPECT_EQ(entries(10'001), shape);
  // A picture name needs no known picture ending to pass the selection check; a plain file name
  // with a dot inside is enough.
  Selection named = selection;
  named.image_names = {"a.b"};
  EXPECT_TRUE(render_world_reader(folder.world_file, folder.world, std::nullopt, named, labels));

  // One id shared by two entries is ambiguous even when one of them is hidden at the horizon.
  folder.world.entities.push_back(test_support::reader_entity("ada", "character", "Ada Again"));
  // The second `ada` appears only from book 9 and the horizon is 1, so just one of the two would
  // be visible. The id is still refused, because entries are matched by id before the horizon
  // hides any.
  folder.world.entities.back().series_presence = model::WorldSeriesPresence{9, std::nullopt, {}};
  folder.save();
  selection.horizon = 1;
  auto shared = render();
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error(), missing);

  // An entry without any series presence is visible at every horizon asked for here.
  model::WorldEntity entry = test_support::reader_entity("x", "place", "X");
  EXPECT_TRUE(entity_visible_at_horizon(entry, true, 1));
  entry.series_presence = model::WorldSeriesPresence{3, std::nullopt, {4}};
  // The entry is present from book 3 and absent in book 4. It is hidden at 2, appears at 3, is
  // hidden again at 4 and is back at 5, so an absence counts for its own book and not for the
  // later ones.
  const std::pair<std::uint32_t, bool> rows[] = {{2, false}, {3, true}, {4, false}, {5, true}};
  for (const auto& [horizon, visible] : rows)
    EXPECT_EQ(entity_visible_at_horizon(entry, true, horizon), visible);
  // With the second argument false the presence is not applied: 0 lies before book 3 and the entry
  // is visible all the same.
  EXPECT_TRUE(entity_visible_at_horizon(entry, false, 0));
}

// The theme's font finding and its absence from a reader that leaves the theme out.
TEST_F(DriverFixture, TheThemeEntersOnlyWhenIncluded) {
  model::WorldTheme theme;
  theme.version = 1;
  theme.preset = "paper";
  theme.body_font = "system";
  theme.heading_font = "serif";
  theme.colors = {"#fefefe", "#ffffff", "#112233", "#112233", "#112233"};
  theme.include_in_reader_export = true;
  folder.world.theme = theme;
  folder.save();
  auto included = render();
  ASSERT_TRUE(included) << included.error();
  EXPECT_TRUE(included->theme_included);
  EXPECT_TRUE(has_issue(*included, "themeFontFallback"));
  EXPECT_NE(included->html.find("--heading:Georgia,serif}"), std::string::npos);
  // The World holds its own copy of the theme, so the switch is changed there; changing the local
  // `theme` would have no effect on the render.
  folder.world.theme->include_in_reader_export = false;
  folder.save();
  auto left_out = render();
  ASSERT_TRUE(left_out) << left_out.error();
  EXPECT_FALSE(left_out->theme_included);
  EXPECT_FALSE(has_issue(*left_out, "themeFontFallback"));
  // Looks for the theme's own background colour and not just for `--background`, since the reader
  // has default colours that can stand under the same name.
  EXPECT_EQ(left_out->html.find("--background:#fefefe"), std::string::npos);
}

TEST_F(DriverFixture, PicturesLoadOnlyAsRegularFilesWithinTheLimit) {
  const fs::path images = folder.root / "world";
  // Both begin as a PNG: only the read limit tells them apart.
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // The signature is 8 bytes, so 31,999,993 filler bytes bring the file to 32,000,001, one over
  // the limit. The next file has exactly 32,000,000: it is let through to be read and then refused
  // as no real picture.
  folder.write_picture("big.png", signature + std::string(32'000'001 - signature.size(), 'x'));
  folder.write_picture("whole.png",
                       signature + std::string(32'000'000 - signature.size(), 'x'));  // read, then refused
  ASSERT_EQ(::mkfifo((images / "pipe.png").c_str(), 0600), 0);  // never read: it would block
  folder.write_picture("text.png", "not a picture");
  fs::create_directory(images / "folder.png");
  // The link lies inside the images folder but leads out of it. It is refused as unavailable,
  // although its target exists and can be read.
  fs::create_symlink(folder.root / "world.json", images / "outside.png");
  // The pipe and the folder share the code of the oversized file: whatever is not a regular file
  // within the limit gets `imageTooLarge`.
  const std::pair<const char*, const char*> cases[] = {
      {"big.png", "imageTooLarge"},        {"text.png", "imageUnsupported"},
      {"whole.png", "imageUnsupported"},   {"pipe.png", "imageTooLarge"},
      {"folder.png", "imageTooLarge"},     {"outside.png", "imageUnavailable"},
      {"missing.png", "imageUnavailable"}, {"../world.json", "unsafeImage"},
      {"a:b.png", "unsafeImage"},
  };
  // The name is judged before the disk is looked at. `a:b.png` was never made, yet it answers
  // `unsafeImage` and not `imageUnavailable` as `missing.png` does.
  for (const auto& [name, code] : cases) {
    auto loaded = load_reader_image(folder.world_file, name);
    ASSERT_FALSE(loaded) << name;
    EXPECT_EQ(loaded.error(), code) << name;
  }
  auto good = load_reader_image(folder.world_file, "ada.png");
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->width, 40u);
  // `iVBOR` is how the first bytes of every PNG look in base64, so the data URL is known to carry
  // the picture itself.
  EXPECT_TRUE(good->data_url.starts_with("data:image/png;base64,iVBOR"));
}

TEST_F(DriverFixture, ThemeColoursReachTheStyleOnlyInTheSixDigitForm) {
  model::WorldTheme theme;
  theme.body_font = "serif";
  theme.heading_font = "system";
  // The five colours are background, surface, text, muted and accent, in that order. The second
  // would close the style element and the fourth has only five digits, so both are replaced by the
  // defaults in the expected text. The others are written as given, capitals included.
  theme.colors = {"#112233", "red;}</style><script>alert(1)</script>", "#abcdef", "#12345", "#ABCDEF"};
  theme.include_in_reader_export = true;
  model::World world = folder.world;
  ReaderRenderContext context(world, selection, labels);
  const std::string css = render_reader_theme_css(&theme, context);
  EXPECT_EQ(css,
            ":root{--background:#112233;--surface:#fbf7ee;--text:#abcdef;--muted:#574d40;--accent:#ABCDEF;"
            "--body:Georgia,serif;--heading:system-ui,sans-serif}");
  model::WorldAtmosphere atmosphere;
  atmosphere.source = "cover";
  atmosphere.mode = "quiet";
  atmosphere.intensity = 0.6;
  // Deliberately above 1. Unlimited, 1.2 times 255 would be 306, which does not fit in two hex
  // digits; the expected gradient ends in `ff`, so the value is held at full.
  atmosphere.overlay = 1.2;
  theme.atmosphere = atmosphere;
  world.cover_image = "ada.png";
  world.theme = theme;
  // The context was made by hand, without the driver that normally loads the pictures, so the
  // cover is entered here under the name the World gives it.
  context.pictures.loaded["ada.png"] = {"data:image/png;base64,AAAA", 1, 1};
  const std::string layered = render_reader_theme_css(&theme, context);
  EXPECT_NE(layered.find("opacity:0.21}"), std::string::npos) << layered;
  EXPECT_NE(layered.find("linear-gradient(#112233ff,#112233ff)"), std::string::npos);
  // Only the theme passed as the argument is switched off; the copy in `world` keeps its quiet
  // mode. The layer is gone even though the cover is still loaded.
  theme.atmosphere->mode = "off";
  EXPECT_EQ(render_reader_theme_css(&theme, context).find("html::before"), std::string::npos);
}

TEST_F(DriverFixture, WritesOnlyTheReaderThePreflightShowed) {
  auto p = render();
  ASSERT_TRUE(p);
  const fs::path out = folder.root / "reader.html";
  // Hands over the same World, selection and labels each time, so a refusal can come only from the
  // revision or the path.
  auto write = [&](const std::string& revision, const fs::path& path) {
    return write_reader_file(folder.world_file, folder.world, std::nullopt, selection, labels, revision,
                             path);
  };
  // A revision that no render gave. The path is a good one, so the mismatch alone stops the write.
  auto stale = write(std::string(64, '0'), out);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), "The World, assets or reader choices changed. Run the preflight again.");
  EXPECT_EQ(write(p->revision, folder.root / "reader.txt").error(),
            "Choose an HTML file for the local reader.");
  // Only `.html` is taken as the ending, not the shorter form, but in any case of letters:
  // `Reader.HTML` further down is accepted.
  EXPECT_EQ(write(p->revision, folder.root / "reader.htm").error(),
            "Choose an HTML file for the local reader.");
  // A folder that is not there: the system's own words, as every other failure of the write.
  EXPECT_EQ(write(p->revision, folder.root / "gone" / "reader.html").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(write(p->revision, folder.root / "world" / "reader.html").error(),
            "Save the reader outside the source World's image folder.");
  // A folder with a fitting name passes the check of the ending and has to be caught by the check
  // for a regular file.
  fs::create_directory(folder.root / "dir.html");
  EXPECT_EQ(write(p->revision, folder.root / "dir.html").error(),
            "The reader output must be a regular file.");
  ASSERT_TRUE(write(p->revision, folder.root / "Reader.HTML"));
  ASSERT_TRUE(write(p->revision, out));
  // The write never received the page, only the choices and the revision. Equal bytes show that it
  // made the same page again from them.
  EXPECT_EQ(test_support::slurp(out), p->html);
}

// A World whose images folder is a link: the reader is kept out of the folder it leads to.
TEST(ReaderFile, ALinkedImagesFolderIsGuardedWhereItLeads) {
  test_support::ReaderWorldFolder plain;
  plain.world.description.clear();
  plain.world.entities = {test_support::reader_entity("ada", "character", "Ada Marrow")};
  plain.save();
  const fs::path elsewhere = plain.root / "pictures";
  fs::create_directory(elsewhere);
  // `fs::remove` takes away a folder only when it is empty and throws otherwise. This is why the
  // plain World, with one entry and no description, is used here: no picture may have been put
  // into the folder.
  fs::remove(plain.root / "world");
  fs::create_directory_symlink(elsewhere, plain.root / "world");
  Selection chosen;
  chosen.entry_ids = {"ada"};
  const Labels labels = test_support::reader_labels();
  auto p = render_world_reader(plain.world_file, plain.world, std::nullopt, chosen, labels);
  ASSERT_TRUE(p) << p.error();
  ASSERT_TRUE(p->content_ready);
  // The path names the real folder and not the link, so comparing it with the path of `world` as
  // text would find nothing. The link must be followed before the two are compared.
  auto into = write_reader_file(plain.world_file, plain.world, std::nullopt, chosen, labels, p->revision,
                                elsewhere / "reader.html");
  ASSERT_FALSE(into);
  EXPECT_EQ(into.error(), "Save the reader outside the source World's image folder.");
  // The refusal has to come before the file is opened, or an empty reader would be left among the
  // pictures.
  EXPECT_FALSE(fs::exists(elsewhere / "reader.html"));
  // The same call with a path beside the folder succeeds, so the refusal above was about the place
  // alone.
  EXPECT_TRUE(write_reader_file(plain.world_file, plain.world, std::nullopt, chosen, labels, p->revision,
                                plain.root / "reader.html"));
}

// A text rendered once is reused, its findings raised again on every page that shows it: two
// entries with one body each report the missing entry on their own page, in both passes' findings.
TEST_F(DriverFixture, ATextSharedByTwoPagesReportsOnEach) {
  folder.world.entities[1].body = folder.world.entities[2].body = "See [[nobody]] and <i>this</i>.";
  folder.save();
  auto p = render();
  ASSERT_TRUE(p) << p.error();
  for (const char* page : {"bren", "cyl"}) {
    // Counts issues equal in every member, so unlike `has_issue` an empty reference here means
    // exactly an empty one.
    const auto on_page = [&](const char* code, const char* reference) {
      return std::count(p->issues.begin(), p->issues.end(), ReaderIssue{code, page, reference, false});
    };
    // Exactly one on each page: none would mean that the reused text lost its findings, two that
    // the findings of both passes were added up.
    EXPECT_EQ(on_page("entryUnavailable", "nobody"), 1) << page;
    EXPECT_EQ(on_page("rawHtmlAsText", ""), 1) << page;
  }
}

// Between the passes every collection the renderers keep is emptied; what the driver set stays.
TEST_F(DriverFixture, TheSecondPassStartsFromEmptyRendererCollections) {
  ReaderRenderContext context(folder.world, selection, labels);
  context.included.entry_ids = {"ada"};
  // Does by hand what the articles need from the driver: the chosen id, its entity and its anchor.
  // The entry points into the World's vector, so no entity may be added or removed while the
  // context is in use.
  context.entries["ada"] = IncludedEntry{&folder.world.entities[0], "entry-1"};
  render_reader_articles(context);
  // These two must hold first. If the articles had filled nothing, the checks for empty
  // collections below would pass without a reset.
  ASSERT_FALSE(context.rendered_texts.empty());
  ASSERT_TRUE(context.relations_indexed);
  context.start_second_pass();
  EXPECT_TRUE(context.rendered_texts.empty());
  EXPECT_TRUE(context.relations_by_entry.empty());
  EXPECT_FALSE(context.relations_indexed);
  EXPECT_TRUE(context.issues.empty() && context.excluded_fact_keys.empty() && context.drawn_maps.empty());
  EXPECT_EQ(context.entries.size(), 1u);
}

// Stat cards: the first live design record of the entry, whole or not at all, then the table's
// default, then the built-in look; a row only for a value that reads as a finite number once
// Unicode white space is trimmed, written as stored.
TEST_F(DriverFixture, StatCardsTakeTheirDesignWholeAndShowOnlyNumericStatistics) {
  model::WorldBuilding building;
  building.entry_table = json::parse(R"({
    "columns": [{"id": "str", "label": "Strength", "type": "number"},
                {"id": "wit", "label": "Wit", "type": "number"},
                {"id": "age", "label": "Age", "type": "number"}],
    "cardDesigns": [
      {"version": 1, "entryId": "ada", "archived": true,
       "design": {"version": 1, "palette": "ember", "frame": "ink", "finish": "matte"}},
      {"version": 1, "entryId": "ada", "design": {"version": 1, "palette": "frost", "frame": "silver", "finish": "shimmer"}},
      {"version": 1.0, "entryId": "bren", "design": {"version": 1, "palette": "ember", "frame": "ink", "finish": "matte"}},
      {"version": 1, "entryId": "cyl", "design": {"version": 1, "palette": "gilded", "frame": "ink", "finish": "matte"}},
      {"version": 1, "entryId": "cyl", "design": {"version": 1, "palette": "ember", "frame": "ink", "finish": "matte"}}],
    "cardDesign": {"version": 1, "palette": "obsidian", "frame": "ink", "finish": "matte"}})")
                             .value();
  folder.world.world_building = building;
  auto& ada = folder.world.entities[0];
  // The literal is split because a hex escape takes in every hex digit that follows it: written in
  // one piece, `\xA0` would swallow the `12`.
  ada.fields["str"] =
      "\xC2\xA0"
      "12\xE2\x80\x83";  // no-break space before, em space after
  // A number with a unit behind it is not a number as a whole, so it gets no row.
  ada.fields["wit"] = "3 m";
  // Many number readers accept `inf`, but it is not finite, so it must be left out as well.
  ada.fields["age"] = "inf";
  // The two edges of the number form: `5.` counts and is shown just so, while the lone `.` given
  // to Cyl has no digit and does not count.
  folder.world.entities[1].fields["str"] = "5.";
  folder.world.entities[2].fields["age"] = ".";
  folder.save();
  selection.cards = model::CardSelection{{"str", "wit", "age"}};
  auto p = render();
  ASSERT_TRUE(p) << p.error();
  // Goes through the card sections one by one and returns the one whose label is exactly `name`,
  // cut at its closing tag so that a match cannot come from a neighbour's card. When there is no
  // such card the answer is empty, and every search for a class in it then fails.
  const auto card_of = [&](const std::string& name) {
    const auto at = p->html.find("<section class=\"world-stat-card ");
    for (auto from = at; from != std::string::npos;
         from = p->html.find("<section class=\"world-stat-card ", from + 1)) {
      const auto end = p->html.find("</section>", from);
      const std::string card = p->html.substr(from, end - from);
      if (card.find("aria-label=\"" + name + "\"") != std::string::npos) return card;
    }
    return std::string();
  };
  const std::string a = card_of("Ada Marrow"), b = card_of("Bren Marrow"), c = card_of("Cyl Marrow");
  // Ada: the archived record passed over, the next one used; one row, its value untrimmed.
  EXPECT_NE(a.find("card-palette-frost card-frame-silver card-finish-shimmer"), std::string::npos) << a;
  EXPECT_NE(a.find("<div><dt>Strength</dt><dd>\xC2\xA0"
                   "12\xE2\x80\x83</dd></div>"),
            std::string::npos)
      << a;
  EXPECT_EQ(a.find("<dt>Wit</dt>"), std::string::npos) << a;
  EXPECT_EQ(a.find("<dt>Age</dt>"), std::string::npos) << a;
  // Bren: a record of version 1.0 is no record: the table's default design.
  EXPECT_NE(b.find("card-palette-obsidian card-frame-ink"), std::string::npos) << b;
  EXPECT_NE(b.find("<dd>5.</dd>"), std::string::npos) << b;
  // Cyl: the first record's design is not valid, so the table's default, not the later record.
  EXPECT_NE(c.find("card-palette-obsidian"), std::string::npos) << c;
  // An entry with no numeric value still gets its card, with an empty list of statistics.
  EXPECT_NE(c.find("<dl class=\"entry-card-stats\"></dl>"), std::string::npos) << c;
}

// The card itself from what the article hands it: the entry's own design record in the table,
// the texts escaped, the portrait as given, and only the rows whose value is a finite number.
TEST(StatCard, IsWrittenFromTheTableAndTheTextsItIsGiven) {
  // The design has a member the card does not know, `extra`, and is used all the same: unknown
  // members do not make a design invalid.
  const json::Value table = json::parse(R"({"cardDesigns": [
      {"version": 1, "entryId": "ada", "design": {"version": 1, "palette": "ember", "frame": "ink", "finish": "shimmer", "extra": 3}}],
    "cardDesign": {"version": 1, "palette": "frost", "frame": "silver", "finish": "matte"}})")
                                .value();
  const std::vector<std::pair<std::string, std::string>> rows{{"Str", " 12 "}, {"Wit", "a lot"}};
  // The whole text is compared, so any change of the card's markup shows here. The portrait
  // argument is ready markup and is written as it is, while the name is escaped in both places; a
  // caller must pass finished HTML for the one and plain text for the other.
  EXPECT_EQ(render_entry_stat_card(&table, "ada", "Ada & <Co>", "Person", "<img>", rows),
            "<section class=\"world-stat-card card-palette-ember card-frame-ink card-finish-shimmer\" "
            "tabindex=\"0\" "
            "aria-label=\"Ada &amp; &lt;Co&gt;\"><div class=\"entry-card-portrait\"><img><span "
            "class=\"entry-card-category\">Person</span><strong class=\"entry-card-name\">Ada &amp; "
            "&lt;Co&gt;</strong></div><div class=\"entry-card-details\"><dl "
            "class=\"entry-card-stats\"><div><dt>Str</dt>"
            "<dd> 12 </dd></div></dl></div></section>");
  const std::string other = render_entry_stat_card(&table, "bren", "Bren", "Person", "", {});
  EXPECT_NE(other.find("card-palette-frost card-frame-silver card-finish-matte"), std::string::npos) << other;
  // Without a table there is neither a record nor a default to take, which leaves the built-in
  // look of verdant, gilded and matte.
  const std::string plain = render_entry_stat_card(nullptr, "ada", "Ada", "Person", "", {});
  EXPECT_NE(plain.find("card-palette-verdant card-frame-gilded card-finish-matte"), std::string::npos)
      << plain;

  // A valid design is handed back as the value itself; a word of the wrong member is none.
  EXPECT_EQ(valid_card_design(table.find("cardDesign")), table.find("cardDesign"));
  // `gilded` is a word for the frame, as the built-in look above shows. Used as the palette it
  // spoils the whole design, although the other members are good.
  const json::Value crossed =
      json::parse(R"({"version": 1, "palette": "gilded", "frame": "ink", "finish": "matte"})").value();
  EXPECT_EQ(valid_card_design(&crossed), nullptr);
  // Null is allowed as the argument and answers null, so a design that is absent and one that is
  // not valid look the same to the caller.
  EXPECT_EQ(valid_card_design(nullptr), nullptr);
}

}  // namespace
}  // namespace sorvel::exporting::world_reader
