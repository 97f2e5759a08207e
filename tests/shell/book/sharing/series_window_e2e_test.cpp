// The series panel of the shelf in the real window under a virtual display, driven by real key
// events from an empty home: a series of two new books is started, put in reading order, given
// its "Also by" lists, and a companion book is built from the series World after its review, in a
// folder shown by its name and chosen with the folder dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "json/text.hpp"
#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace json = sorvel::json;
namespace model = sorvel::model;

namespace {

class SeriesWindow : public WritingRoom {
 protected:
  model::Book book_at(const fs::path& project) {
    auto book = model::deserialize_book(slurp(project / "book.json"));
    EXPECT_TRUE(book) << (book ? "" : book.error());
    return book ? *book : model::Book{};
  }
  // The series World: the first book's own World, with a saved Bible at a chosen horizon.
  void give_the_series_a_world(const std::string& series_id, const fs::path& first_book) {
    auto world =
        json::parse(invoke("world_create_for_book",
                           R"({"projectPath":)" + json::write_compact(json::Value(first_book.string())) +
                               R"(,"name":"Tides World"})"));
    ASSERT_TRUE(world) << world.error();
    auto bible = json::parse(
        R"({"horizonLabel":"After Harbour Lights","composition":{"version":1,"horizon":2,"sources":[]},)"
        R"("sections":[{"id":"coast","title":"The Coast","body":"Salt flats.\n\nGulls.","origin":"author"},)"
        R"({"id":"houses","title":"The Houses","body":"Three houses rule the port.","origin":"author"}]})");
    world->as_object().insert_or_assign("bible", *bible);
    const std::string world_file = (first_book / "world.json").string();
    invoke("world_save", R"({"worldFile":)" + json::write_compact(json::Value(world_file)) + R"(,"world":)" +
                             json::write_compact(*world) + "}");
    invoke("world_repair_path", R"({"seriesId":)" + json::write_compact(json::Value(series_id)) +
                                    R"(,"worldDir":)" +
                                    json::write_compact(json::Value(first_book.string())) + "}");
  }
};

TEST_F(SeriesWindow, ASeriesOfTwoNewBooksIsOrderedSyncedAndGetsItsCompanion) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(focus_on("series-new-name"));
  type("Tides");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: "));

  ASSERT_TRUE(focus_on("series-book-name"));
  type("Salt Road");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Salt Road"));
  type("Harbour Lights");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Salt Road|Harbour Lights"));
  shot("series-two-books.png");

  // Harbour Lights is read first.
  ASSERT_TRUE(focus_on("series-earlier-1"));
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Harbour Lights|Salt Road"));

  ASSERT_TRUE(focus_on("series-also-by"));
  keys("Return");
  ASSERT_TRUE(wait_page("alsoBy", "2/2"));

  auto listed = json::parse(invoke("series_list", "{}"));
  ASSERT_TRUE(listed && listed->size() == 1u);
  const std::string series_id = (*listed)[0]["id"].as_string();
  auto series = json::parse(invoke("series_get", R"({"seriesId":")" + series_id + R"("})"));
  ASSERT_TRUE(series);
  std::map<std::uint64_t, fs::path> by_position;
  for (const auto& ref : (*series)["books"].as_array())
    by_position[ref["position"].as_uint()] = ref["projectPath"].as_string();
  ASSERT_EQ(by_position.size(), 2u);
  const model::Book first = book_at(by_position[1]), second = book_at(by_position[2]);
  EXPECT_EQ(first.metadata.title, "Harbour Lights");
  EXPECT_EQ(second.metadata.title, "Salt Road");
  ASSERT_TRUE(first.also_by && second.also_by);
  ASSERT_EQ(first.also_by->size(), 1u);
  EXPECT_EQ(first.also_by->at(0).title, "Salt Road");
  EXPECT_EQ(second.also_by->at(0).title, "Harbour Lights");

  // The companion's folder is shown by its name, never as a path of the machine; another is
  // chosen with the folder dialog, and the companion is made there.
  const std::string form =
      "[...document.querySelectorAll('#companion-form input')].map((i) => i.value).join('|') + ' ' + "
      "document.querySelector('#companion-form').textContent";
  std::string shown = ask_page(form);
  EXPECT_NE(shown.find("Goes into the folder “Sorvel”"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(dir_.string()), std::string::npos) << shown;
  const fs::path companions = dir_ / "Companions";
  fs::create_directories(companions);
  ASSERT_TRUE(focus_on("companion-folder-choose"));
  keys("Return");
  ASSERT_NO_FATAL_FAILURE(choose_folder_in_dialog("Choose the folder for the companion", companions));
  for (int i = 0; i < 50 && ask_page(form).find("“Companions”") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  shown = ask_page(form);
  EXPECT_NE(shown.find("Goes into the folder “Companions”"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(dir_.string()), std::string::npos) << shown;

  give_the_series_a_world(series_id, by_position[1]);
  ASSERT_TRUE(focus_on("companion-review-button"));
  keys("Return");
  ASSERT_TRUE(wait_page("companion", "reviewed")) << page_value("seriesSaid");
  shot("series-companion-review.png");
  keys("Return");  // "Make the companion" has the keyboard
  ASSERT_TRUE(wait_page("companion", "made")) << page_value("seriesSaid");
  shot("series-companion-made.png");

  const fs::path companion = companions / "Tides Companion";
  const model::Book made = book_at(companion);
  EXPECT_EQ(made.metadata.title, "Tides Companion");
  ASSERT_EQ(made.sections.size(), 3u);  // the horizon, then the two Bible sections
  EXPECT_EQ(std::get<model::Chapter>(made.sections[1]).title, "The Coast");
  ASSERT_TRUE(made.metadata.world_companion.has_value());
  EXPECT_EQ(made.metadata.world_companion->horizon_label, "After Harbour Lights");
  EXPECT_TRUE(fs::exists(companion / "styles.json"));

  // Renamed after a question in words: the series list and both books carry the new name.
  ASSERT_TRUE(focus_on("series-rename-name"));
  type("Tidewater");
  keys("Return");
  ASSERT_TRUE(wait_page_has("seriesAsking"));
  const std::string rename_question = page_value("seriesAsking");
  EXPECT_NE(rename_question.find("Tidewater"), std::string::npos) << rename_question;
  keys("Return");  // the answer "Rename" has the keyboard
  ASSERT_TRUE(wait_page("seriesRenamed", "Tidewater 2/2")) << page_value("seriesSaid");
  for (const auto& [position, project] : by_position) {
    const auto named = book_at(project).metadata.series;
    ASSERT_TRUE(named.has_value()) << project;
    EXPECT_EQ(named->name, "Tidewater");
    EXPECT_EQ(named->position, position);
  }

  // Salt Road taken out: the registry alone changes, and the book stays whole on disk.
  const std::string salt_road_before = slurp(by_position[2] / "book.json");
  ASSERT_TRUE(focus_on("series-remove-1"));
  keys("Return");
  const std::string remove_question = wait_page_change("seriesAsking", rename_question);
  EXPECT_NE(remove_question.find("Salt Road"), std::string::npos) << remove_question;
  keys("Return");  // "Take it out"
  ASSERT_TRUE(wait_page("series", "Tidewater: Harbour Lights")) << page_value("seriesSaid");
  shot("series-renamed-one-book.png");
  auto registry = json::parse(slurp(dir_ / "home" / ".sorvel" / "series.json"));
  ASSERT_TRUE(registry && registry->size() == 1u) << slurp(dir_ / "home" / ".sorvel" / "series.json");
  EXPECT_EQ((*registry)[0]["name"].as_string(), "Tidewater");
  ASSERT_EQ((*registry)[0]["books"].size(), 1u);
  EXPECT_EQ((*registry)[0]["books"][0]["projectPath"].as_string(), by_position[1].string());
  EXPECT_EQ((*registry)[0]["books"][0]["position"].as_uint(), 1u);
  EXPECT_EQ(slurp(by_position[2] / "book.json"), salt_road_before);

  // Deleted: an empty series list, and both books still open.
  ASSERT_TRUE(focus_on("series-delete"));
  keys("Return");
  EXPECT_NE(wait_page_change("seriesAsking", remove_question).find("Delete the series"), std::string::npos);
  keys("Return");  // "Delete the series"
  ASSERT_TRUE(wait_page("seriesDeleted", "Tidewater")) << page_value("seriesSaid");
  registry = json::parse(slurp(dir_ / "home" / ".sorvel" / "series.json"));
  ASSERT_TRUE(registry);
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_EQ(book_at(by_position[1]).metadata.title, "Harbour Lights");
  EXPECT_EQ(book_at(by_position[2]).metadata.title, "Salt Road");

  // Everything the author did fits the window.
  const std::string extent = page_value("extent");
  EXPECT_NE(extent.find(" in 1280x"), std::string::npos) << extent;
}

}  // namespace
