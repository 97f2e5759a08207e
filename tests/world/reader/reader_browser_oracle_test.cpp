// Outside judge: the reader of a rich World opened in headless Chromium with no network. No
// console message and no policy refusal; the search script runs (admitted by its digest); every
// article is reached by following the page's links; nothing outside the file is addressed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "json/text.hpp"
#include "src/export/world_reader/reader_driver.hpp"
#include "tests/world/reader/reader_fixture.hpp"

namespace sorvel::exporting::world_reader {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(ReaderInChromium, OpensCleanlyAndEveryArticleIsReachable) {
  test_support::ReaderWorldFolder folder;
  test_support::fill_rich_world(folder, 40);
  folder.save();
  Selection selection;
  for (const auto& entity : folder.world.entities) selection.entry_ids.push_back(entity.id);
  selection.image_names = {"ada.png", "coast.png"};
  selection.allow_external_links = true;
  selection.map_presentation = model::MapPresentation{"nautical", true, "Drawn by the lamp keepers"};
  auto preflight = render_world_reader(folder.world_file, folder.world, std::nullopt, selection,
                                       test_support::reader_labels());
  ASSERT_TRUE(preflight) << preflight.error();
  const auto reader = folder.root / "reader.html";
  std::ofstream(reader, std::ios::binary) << preflight->html;
  // For a look by hand: a copy of the reader where the variable says.
  if (const char* copy = std::getenv("SORVEL_READER_COPY"))
    std::ofstream(copy, std::ios::binary) << preflight->html;

  std::string command = "python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_in_chromium.py '" +
                        reader.string() + "'";
  if (const char* shot = std::getenv("SORVEL_READER_SCREENSHOT")) command += std::string(" '") + shot + "'";
  const std::string verdict_text = run(command);
  auto verdict = json::parse(verdict_text);
  ASSERT_TRUE(verdict) << verdict_text;
  const json::Value& v = *verdict;
  EXPECT_EQ(v.find("chromium")->as_int(), 0) << verdict_text;
  EXPECT_GT(v.find("domBytes")->as_uint(), 1000u) << verdict_text;
  EXPECT_TRUE(v.find("console")->as_array().empty()) << verdict_text;
  EXPECT_TRUE(v.find("searchRan")->as_bool()) << verdict_text;
  EXPECT_EQ(v.find("articles")->as_uint(), selection.entry_ids.size()) << verdict_text;
  EXPECT_TRUE(v.find("unreachable")->as_array().empty()) << verdict_text;
  EXPECT_TRUE(v.find("brokenLinks")->as_array().empty()) << verdict_text;
  EXPECT_TRUE(v.find("outside")->as_array().empty()) << verdict_text;
}

// The World as the reader export leaves it: Chromium draws the front page's map with both pins
// and its route, the timeline's event and the board, and logs nothing.
TEST(ReaderInChromium, DrawsTheFrontPagesMapTimelineAndBoard) {
  test_support::ReaderWorldFolder folder;
  test_support::fill_front_page_world(folder);
  folder.save();
  Selection selection;
  selection.entry_ids = {"ada", "cove"};
  selection.image_names = {"map.png"};
  selection.map_presentation = model::MapPresentation{"fine", true, "Drawn by the lamp keepers"};
  auto preflight = render_world_reader(folder.world_file, folder.world, std::nullopt, selection,
                                       test_support::reader_labels());
  ASSERT_TRUE(preflight) << preflight.error();
  ASSERT_TRUE(preflight->content_ready);
  const auto reader = folder.root / "reader.html";
  std::ofstream(reader, std::ios::binary) << preflight->html;
  std::string command = "python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_in_chromium.py '" +
                        reader.string() + "'";
  if (const char* shot = std::getenv("SORVEL_FRONT_PAGE_SCREENSHOT"))
    command += std::string(" '") + shot + "'";
  const std::string verdict_text = run(command);
  auto verdict = json::parse(verdict_text);
  ASSERT_TRUE(verdict) << verdict_text;
  const json::Value& v = *verdict;
  EXPECT_EQ(v.find("chromium")->as_int(), 0) << verdict_text;
  EXPECT_TRUE(v.find("console")->as_array().empty()) << verdict_text;
  EXPECT_EQ(v.find("articles")->as_uint(), 2u) << verdict_text;
  EXPECT_TRUE(v.find("brokenLinks")->as_array().empty()) << verdict_text;
  const json::Value& drawn = *v.find("drawn");
  EXPECT_EQ(drawn.find("maps")->as_uint(), 1u) << verdict_text;
  EXPECT_EQ(drawn.find("pins")->as_uint(), 2u) << verdict_text;
  EXPECT_EQ(drawn.find("routes")->as_uint(), 1u) << verdict_text;
  EXPECT_EQ(drawn.find("timelineEvents")->as_uint(), 1u) << verdict_text;
  EXPECT_EQ(drawn.find("boards")->as_uint(), 1u) << verdict_text;

  // Driven over the DevTools protocol: no policy violation, every link followed, html5lib finds
  // no error, and the framed map's title and credit stand on lines of their own although the map
  // is on the front page, outside the articles.
  const std::string devtools_text =
      run("/usr/bin/python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_devtools.py '" +
          reader.string() + "' '" + (folder.root / "devtools.png").string() + "'");
  auto devtools = json::parse(devtools_text);
  ASSERT_TRUE(devtools) << devtools_text;
  EXPECT_TRUE(devtools->find("console")->as_array().empty()) << devtools_text;
  EXPECT_TRUE(devtools->find("violations")->as_array().empty()) << devtools_text;
  EXPECT_TRUE(devtools->find("notFollowed")->as_array().empty()) << devtools_text;
  EXPECT_TRUE(devtools->find("html5lib")->as_array().empty()) << devtools_text;
  const auto& captions = devtools->find("mapCaptions")->as_array();
  ASSERT_EQ(captions.size(), 1u) << devtools_text;
  EXPECT_EQ(captions[0].find("display")->as_string(), "grid") << devtools_text;
  EXPECT_GE(captions[0].find("apart")->as_double(), 0.0) << devtools_text;
}

// The atlas presentation a preview may add: the contents become cards with a kind filter, 36 at a
// time. When each article has exactly one card the directory also searches the articles' text,
// shows where a term was found and hides the full-text search; otherwise it matches titles only.
TEST(ReaderInChromium, AtlasContentsBecomeAFilteredDirectory) {
  test_support::ReaderWorldFolder folder;
  test_support::fill_rich_world(folder, 40);
  std::string lantern_body, wide_body, wide_excerpt;
  for (int i = 1; i <= 60; ++i)
    lantern_body += (i == 30 ? std::string("Lantern") : "word" + std::to_string(i)) + " ";
  std::vector<std::string> wide_words;
  for (int i = 10; i < 40; ++i) wide_words.push_back("longwindedphrase" + std::to_string(i));
  wide_words.insert(wide_words.begin() + 10, "beacon");
  for (const auto& word : wide_words) wide_body += word + " ";
  for (std::size_t i = 4; i < 28; ++i) wide_excerpt += (i > 4 ? " " : "") + wide_words[i];
  auto lantern = test_support::reader_entity("long", "place", "Long Shore");
  lantern.body = lantern_body;
  auto wide = test_support::reader_entity("wide", "place", "Wide Reach");
  wide.body = wide_body;
  folder.world.entities.push_back(lantern);
  folder.world.entities.push_back(wide);
  folder.world.entities.push_back(test_support::reader_entity("crown", "relic", "Salt Crown"));
  folder.save();
  Selection selection;
  for (const auto& entity : folder.world.entities) selection.entry_ids.push_back(entity.id);
  selection.image_names = {"ada.png", "coast.png"};
  auto labels = test_support::reader_labels();
  labels.kinds["relic"] = "Éclat";
  auto preflight = render_world_reader(folder.world_file, folder.world, std::nullopt, selection, labels);
  ASSERT_TRUE(preflight) << preflight.error();
  std::string atlas = preflight->html;
  atlas.insert(
      atlas.find("</head>"),
      "<style data-reader-template=\"atlas\" data-filter=\"Find a card\" data-title=\"Browse the atlas\" "
      "data-kind=\"Kind\" data-all=\"All kinds\" data-reset=\"Start again\" "
      "data-count=\"{shown} of {total} cards\" data-more=\"More cards\"></style>");
  // A second link to the first article: the articles no longer have one card each.
  std::string twice = atlas;
  twice.insert(twice.find("</ul></nav></header>"), "<li><a href=\"#entry-1\">Ada again</a></li>");
  auto walk = [&](const std::string& html, const char* name) {
    const auto reader = folder.root / name;
    std::ofstream(reader, std::ios::binary) << html;
    const std::string text =
        run("/usr/bin/python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_scenario.py '" +
            reader.string() + "' " SORVEL_SOURCE_DIR "/tests/world/reader/tools/directory_scenario.js");
    auto verdict = json::parse(text);
    EXPECT_TRUE(verdict) << text;
    if (verdict) {
      EXPECT_TRUE(verdict->find("console")->as_array().empty()) << text;
    }
    return std::make_pair(verdict && verdict->find("result")->is_string()
                              ? std::string(verdict->find("result")->as_string())
                              : text,
                          text);
  };

  const auto [one, one_text] = walk(atlas, "atlas.html");
  auto has = [](const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
  };
  // 47 cards; Ada's carries her sprite picture and her kind.
  EXPECT_TRUE(has(one, "\"ready\":true")) << one_text;
  EXPECT_TRUE(has(one, "{\"title\":\"Ada Marrow\",\"kind\":\"Character\",\"image\":true}")) << one_text;
  EXPECT_TRUE(has(one, "{\"title\":\"Salt Crown\",\"kind\":\"Éclat\",\"image\":false}")) << one_text;
  EXPECT_TRUE(has(one, "\"searchShown\":false")) << one_text;
  EXPECT_TRUE(has(one, "\"heading\":\"Browse the atlas\"")) << one_text;
  // Kinds with their counts in the order of the page's language, not of their bytes.
  EXPECT_TRUE(has(one, "\"kinds\":[\"All kinds\",\"Character (3)\",\"Éclat (1)\",\"Place (43)\"]"))
      << one_text;
  EXPECT_TRUE(has(one, "\"start\":{\"status\":\"36 of 47 cards\"")) << one_text;
  EXPECT_TRUE(has(one, "\"more\":true")) << one_text;
  EXPECT_TRUE(has(one, "\"afterMore\":{\"status\":\"47 of 47 cards\"")) << one_text;
  EXPECT_TRUE(has(one, "\"moreFocusedCard\":36")) << one_text;
  EXPECT_TRUE(has(one,
                  "\"character\":{\"status\":\"3 of 3 cards\",\"titles\":[\"Ada Marrow\",\"Bren "
                  "Marrow\",\"Cyl Marrow\"],\"more\":false"))
      << one_text;
  EXPECT_TRUE(has(one, "\"reset\":{\"status\":\"36 of 47 cards\"")) << one_text;
  // Found in the text: 24 words from 6 before the hit, cut at 240 characters.
  EXPECT_TRUE(
      has(one,
          "\"lantern\":{\"status\":\"1 of 1 cards\",\"titles\":[\"Long Shore\"],\"more\":false,"
          "\"excerpts\":[\"… word24 word25 word26 word27 word28 word29 Lantern word31 word32 "
          "word33 word34 word35 word36 word37 word38 word39 word40 word41 word42 word43 word44 word45 "
          "word46 word47 …\"]}"))
      << one_text;
  EXPECT_TRUE(has(one,
                  "\"beacon\":{\"status\":\"1 of 1 cards\",\"titles\":[\"Wide Reach\"],\"more\":false,"
                  "\"excerpts\":[\"… " +
                      wide_excerpt.substr(0, 240) + " …\"]}"))
      << one_text;
  // A hit among the first words: the excerpt starts with the article and ends with it.
  EXPECT_TRUE(has(one,
                  "\"crown\":{\"status\":\"1 of 1 cards\",\"titles\":[\"Salt Crown\"],\"more\":false,"
                  "\"excerpts\":[\"Éclat Salt Crown Back to contents\"]}"))
      << one_text;
  EXPECT_TRUE(has(one, "\"titles\":[\"Long Shore\"]")) << one_text;
  EXPECT_TRUE(has(one, "\"enterFocused\":true")) << one_text;
  EXPECT_TRUE(has(one, "\"escaped\":{\"query\":\"\",\"status\":\"36 of 47 cards\"}")) << one_text;
  EXPECT_TRUE(has(one, "\"returnedTo\":2")) << one_text;

  // Ada has two cards: the page keeps its full-text search and the directory matches titles.
  const auto [two, two_text] = walk(twice, "twice.html");
  EXPECT_TRUE(has(two, "\"searchShown\":true")) << two_text;
  EXPECT_TRUE(has(two, "\"kinds\":[\"All kinds\",\"Character (4)\",\"Éclat (1)\",\"Place (43)\"]"))
      << two_text;
  EXPECT_TRUE(
      has(two, "\"lantern\":{\"status\":\"0 of 0 cards\",\"titles\":[],\"more\":false,\"excerpts\":[]}"))
      << two_text;
  EXPECT_TRUE(has(two,
                  "\"shore\":{\"status\":\"1 of 1 cards\",\"titles\":[\"Long Shore\"],\"more\":false,"
                  "\"excerpts\":[null]}"))
      << two_text;
  EXPECT_TRUE(has(two, "\"returnedTo\":2")) << two_text;

  // Without the filter the contents are cards only, and the full-text search stays.
  std::string plain = atlas;
  const std::string filter = " data-filter=\"Find a card\"";
  plain.erase(plain.find(filter), filter.size());
  const auto [three, three_text] = walk(plain, "plain.html");
  EXPECT_TRUE(has(three, "\"ready\":true")) << three_text;
  EXPECT_TRUE(has(three, "{\"title\":\"Ada Marrow\",\"kind\":\"Character\",\"image\":true}")) << three_text;
  EXPECT_TRUE(has(three, "\"searchShown\":true}")) << three_text;
}

// The full-text search drops the marks of every script, not only the accents of Latin letters:
// vowel points of Arabic and Hebrew words are found without them, and the other way round.
TEST(ReaderInChromium, SearchFindsWordsWithoutTheirMarksInAnyScript) {
  test_support::ReaderWorldFolder folder;
  test_support::fill_rich_world(folder);
  auto scribe = test_support::reader_entity("scribe", "character", "Scribe");
  scribe.body = "\u0643\u064e\u062a\u064e\u0628\u064e and \u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd";
  auto cafe = test_support::reader_entity("cafe", "place", "Corner");
  cafe.body = "The Caf\u00e9 by the harbour";
  folder.world.entities.push_back(scribe);
  folder.world.entities.push_back(cafe);
  folder.save();
  Selection selection;
  for (const auto& entity : folder.world.entities) selection.entry_ids.push_back(entity.id);
  auto preflight = render_world_reader(folder.world_file, folder.world, std::nullopt, selection,
                                       test_support::reader_labels());
  ASSERT_TRUE(preflight) << preflight.error();
  const auto reader = folder.root / "marks.html";
  std::ofstream(reader, std::ios::binary) << preflight->html;
  const std::string text =
      run("/usr/bin/python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_scenario.py '" +
          reader.string() + "' " SORVEL_SOURCE_DIR "/tests/world/reader/tools/search_scenario.js");
  auto verdict = json::parse(text);
  ASSERT_TRUE(verdict) << text;
  EXPECT_TRUE(verdict->find("console")->as_array().empty()) << text;
  ASSERT_TRUE(verdict->find("result")->is_string()) << text;
  EXPECT_EQ(verdict->find("result")->as_string(),
            "{\"arabic\":[\"Scribe\"],\"arabicMarked\":[\"Scribe\"],\"hebrew\":[\"Scribe\"],"
            "\"latin\":[\"Corner\"],\"latinMarked\":[\"Corner\"]}")
      << text;
}

}  // namespace
}  // namespace sorvel::exporting::world_reader
