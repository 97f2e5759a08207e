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
  if (const char* shot = std::getenv("SORVEL_FRONT_PAGE_SCREENSHOT")) command += std::string(" '") + shot + "'";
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
  const std::string devtools_text = run("/usr/bin/python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_devtools.py '" +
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

}  // namespace
}  // namespace sorvel::exporting::world_reader
