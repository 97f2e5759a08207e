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

}  // namespace
}  // namespace sorvel::exporting::world_reader
