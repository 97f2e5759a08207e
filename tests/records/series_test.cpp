// Series records: rename-plan updates carrying whole books and Worlds, the series-transfer
// request, registry entries, and the selection of member project folders.
#include "model/series/series.hpp"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;

// The realistic fixture book (kept readable by the book family), whole.
const Book& fixture_book() {
  static const Book book = [] {
    std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto r = json::read_text<Book>(text);
    EXPECT_TRUE(r.ok()) << r.error();
    return r ? std::move(r).value() : Book{};
  }();
  return book;
}

// A whole book in its object form and in its 23-value array form.
std::string book_object() { return json::write_compact(json::to_value(fixture_book())); }

std::string book_array() {
  static constexpr std::array<const char*, 23> kKeys = {"outlineLayoutId",
                                                        "proStyles",
                                                        "writingCompanion",
                                                        "chapterDesigns",
                                                        "chapterDesignPovs",
                                                        "blockIdentities",
                                                        "id",
                                                        "metadata",
                                                        "goals",
                                                        "hyphenationExceptions",
                                                        "sections",
                                                        "activeStyleProfileId",
                                                        "styleProfiles",
                                                        "exportSettings",
                                                        "assets",
                                                        "terminology",
                                                        "boxSetBooks",
                                                        "alsoBy",
                                                        "tocSettings",
                                                        "restartChapterNumbersEachPart",
                                                        "boxSetNumbering",
                                                        "createdAt",
                                                        "updatedAt"};
  const json::Value book = json::to_value(fixture_book());
  json::Array out;
  for (const char* key : kKeys) out.push_back(book[key]);
  return json::write_compact(json::Value(std::move(out)));
}

std::string update(const std::string& members) { return "{" + members + "}"; }

TEST(SeriesRecords, FollowTheirKeyTables) {
  const std::string b = book_object();
  testing::run_cases({
      {"update with books as objects", value_error<SeriesBookUpdate>,
       update(R"("projectPath":"/p","expectedBook":)" + b + R"(,"book":)" + b), ""},
      {"update with books as arrays", value_error<SeriesBookUpdate>,
       update(R"("projectPath":"/p","expectedBook":)" + book_array() + R"(,"book":)" + book_array()), ""},
      {"update without both books", value_error<SeriesBookUpdate>, update(R"("projectPath":"/p")"),
       "missing field `expectedBook`"},
      {"update without a path", value_error<SeriesBookUpdate>, update(R"("book":)" + b),
       "missing field `projectPath`"},
      {"null book", value_error<SeriesBookUpdate>,
       update(R"("projectPath":"/p","expectedBook":)" + b + R"(,"book":null)"),
       "invalid type: null, expected struct Book"},
      {"update array of two", value_error<SeriesBookUpdate>, "[\"/p\"," + b + "]",
       "invalid length 2, expected struct SeriesBookUpdate with 3 elements"},
      {"update array of four", value_error<SeriesBookUpdate>, "[\"/p\"," + b + "," + b + ",1]",
       "invalid length 4, expected fewer elements in array"},
      {"update array with a number first", value_error<SeriesBookUpdate>, "[5]",
       "invalid type: integer `5`, expected a string"},
      {"update given as text", value_error<SeriesBookUpdate>, R"("u")",
       "invalid type: string \"u\", expected struct SeriesBookUpdate"},
      {"update from text keeps positions", text_error<SeriesBookUpdate>, update(R"("projectPath":7)"),
       "invalid type: integer `7`, expected a string at line 1 column 16"},
      // World updates.
      {"world update array", value_error<SeriesWorldUpdate>, R"(["/w/world.json",{"id":"w","name":"n","createdAt":"c","updatedAt":"u"},{"id":"w","name":"n","createdAt":"c","updatedAt":"u"}])",
       ""},
      {"world update with a World missing its times", value_error<SeriesWorldUpdate>,
       R"(["/w/world.json",{"id":"w","name":"n"},{"id":"w","name":"n","createdAt":"c","updatedAt":"u"}])", "missing field `createdAt`"},
      {"world update array of two", value_error<SeriesWorldUpdate>, R"(["/w/world.json",{"id":"w","name":"n","createdAt":"c","updatedAt":"u"}])",
       "invalid length 2, expected struct SeriesWorldUpdate with 3 elements"},
      {"null world", value_error<SeriesWorldUpdate>, R"({"worldFile":"f","expectedWorld":{"id":"w","name":"n","createdAt":"c","updatedAt":"u"},"world":null})",
       "invalid type: null, expected struct World"},
      {"world update skips other keys", value_error<SeriesWorldUpdate>,
       R"({"worldFile":"f","expectedWorld":[null,null,[],[],null,37,[],[],[],[],"i","n","c","u"],"world":{"id":"w","name":"n","createdAt":"c","updatedAt":"u"},"note":1})", ""},
      // The series-transfer request refuses unknown keys.
      {"request without promote", value_error<series_transfer::Request>, R"({"seriesId":"s"})",
       "missing field `promote`"},
      {"request without source project", value_error<series_transfer::Request>,
       R"({"seriesId":"s","promote":true})", ""},
      {"request with a World id", value_error<series_transfer::Request>,
       R"({"seriesId":"s","promote":true,"worldId":"w"})",
       "unknown field `worldId`, expected one of `seriesId`, `sourceProject`, `promote`"},
      {"promote given as text", value_error<series_transfer::Request>, R"({"seriesId":"s","promote":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"request array of two", value_error<series_transfer::Request>, R"(["s",null])",
       "invalid length 2, expected struct Request with 3 elements"},
      // Registry entries.
      {"book reference without keys", value_error<SeriesBookRef>, "{}", "missing field `projectPath`"},
      {"series without a World", value_error<Series>, R"({"id":"s","name":"N","books":[["/a",1,null,null]]})",
       ""},
      {"bible given as a number", value_error<SeriesBible>, "3",
       "invalid type: integer `3`, expected struct SeriesBible"},
      {"bible origin word", value_error<BibleSectionOrigin>, R"("Author")",
       "unknown variant `Author`, expected `generated` or `author`"},
  });
}

TEST(SeriesRecords, BooksReadAlikeFromBothForms) {
  const auto a = testing::value_read<SeriesBookUpdate>(
      update(R"("projectPath":"/p","expectedBook":)" + book_object() + R"(,"book":)" + book_object()));
  const auto b = testing::value_read<SeriesBookUpdate>("[\"/p\"," + book_array() + "," + book_array() + "]");
  EXPECT_TRUE(a == b);
  testing::expect_round_trip(a);
  testing::expect_round_trip(SeriesWorldUpdate{"/w/world.json", new_world("w", "W", "t"), new_world("w", "W2", "t")});
  testing::expect_round_trip(series_transfer::Request{"s", std::nullopt, true});
  EXPECT_EQ(json::write_compact(series_transfer::Request{"s", std::string("/p"), false}),
            R"({"seriesId":"s","sourceProject":"/p","promote":false})");
  Series s{"s", "Name", {SeriesBookRef{"/b", 2, std::nullopt, std::string("l")}}, std::nullopt};
  testing::expect_round_trip(s);
  EXPECT_EQ(json::write_compact(s),
            R"({"id":"s","name":"Name","books":[{"projectPath":"/b","position":2,"link":"l"}]})");
}

Series series(std::string id, std::optional<std::string> world, std::vector<std::string> paths) {
  Series s;
  s.id = std::move(id);
  s.world_path = std::move(world);
  std::uint32_t position = static_cast<std::uint32_t>(paths.size());
  for (auto& p : paths)
    s.books.push_back(SeriesBookRef{std::move(p), position--, std::nullopt, std::nullopt});
  return s;
}

TEST(SeriesRecords, MemberProjectPaths) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("series-" + std::to_string(::getpid()));
  fs::create_directories(root / "world");
  std::ofstream(root / "world" / "world.json") << "{}";
  fs::create_symlink(root / "world", root / "linked");

  const std::vector<Series> list = {series("one", std::nullopt, {"/b2", "/b1"}),
                                    series("two", (root / "world").string(), {"/c"}),
                                    series("three", "/nowhere", {"/d"})};
  using Paths = std::vector<std::string>;
  const auto paths = [&](std::optional<std::string> id, std::optional<std::string> file) {
    return series_member_project_paths(list, id, file);
  };
  EXPECT_EQ(paths(std::nullopt, std::nullopt), Paths{});
  EXPECT_EQ(paths("one", std::nullopt), (Paths{"/b2", "/b1"}));  // stored order, not position
  EXPECT_EQ(paths("ONE", std::nullopt), Paths{});
  // The id selects one series, the World file another: both, in list order.
  EXPECT_EQ(paths("one", (root / "world" / "world.json").string()), (Paths{"/b2", "/b1", "/c"}));
  EXPECT_EQ(paths(std::nullopt, (root / "linked" / "world.json").string()), Paths{"/c"});
  EXPECT_EQ(paths(std::nullopt, (root / "world" / "." / "world.json").string()), Paths{"/c"});
  // A series without a World is found only by its id; a path that resolves nowhere never matches
  // another, but the same text still does.
  EXPECT_EQ(paths(std::nullopt, "world.json"), Paths{});
  EXPECT_EQ(paths(std::nullopt, "/nowhere/world.json"), Paths{"/d"});
  EXPECT_EQ(paths(std::nullopt, "/nowhere/./world.json"), Paths{});
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::model
