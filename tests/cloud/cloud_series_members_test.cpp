// Which books share a series, as the cloud screens ask: by the series' identifier or by the
// "world.json" of its shared World, every member in stored order.
#include "src/persistence/cloud/series/cloud_series_members.hpp"

#include <gtest/gtest.h>

#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace cs = sorvel::persistence::cloud_series;

class CloudSeriesMembers : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    world_ = root() / "Tides.sorvelworld";
    fs::create_directories(world_);
    registry_ = root() / "series.json";
    write_text(registry_, R"([
      {"id":"11111111-1111-4111-8111-111111111111","name":"Tides","worldPath":")" +
                              world_.string() + R"(",
       "books":[{"projectPath":"/books/b.bookproj","position":2},{"projectPath":"/books/a.bookproj","position":1}]},
      {"id":"22222222-2222-4222-8222-222222222222","name":"Stone",
       "books":[{"projectPath":"/books/c.bookproj","position":1}]}])");
  }
  fs::path world_, registry_;
};

TEST_F(CloudSeriesMembers, MembersAreFoundBySeriesOrByItsWorldFile) {
  using Paths = std::vector<std::string>;
  const std::optional<std::string> none;
  const std::string world_file = (world_ / "world.json").string();
  const struct {
    std::optional<std::string> series_id, world_file;
    Paths expected;
  } cases[] = {
      {"11111111-1111-4111-8111-111111111111", none, {"/books/b.bookproj", "/books/a.bookproj"}},
      {"22222222-2222-4222-8222-222222222222", none, {"/books/c.bookproj"}},
      {none, world_file, {"/books/b.bookproj", "/books/a.bookproj"}},
      {"22222222-2222-4222-8222-222222222222",
       world_file,
       {"/books/b.bookproj", "/books/a.bookproj", "/books/c.bookproj"}},
      {none, world_.string(), {}},  // the World's folder is not its document
      {"11111111-1111-4111-8111-11111111111", none, {}},
      {none, none, {}},
  };
  for (const auto& c : cases) {
    auto members = cs::cloud_series_member_paths(registry_, c.series_id, c.world_file);
    ASSERT_TRUE(members.ok()) << members.error();
    EXPECT_EQ(*members, c.expected) << c.series_id.value_or("-") << " " << c.world_file.value_or("-");
  }
}

// A World file matches when it is the same file: through links and other spellings, but not
// through a name the system cannot take (one holding NUL names no file, however it begins).
TEST_F(CloudSeriesMembers, AWorldFileMatchesOnlyAsTheSameFile) {
  write_text(world_ / "world.json", "{}");
  fs::create_symlink(world_, root() / "linked");
  write_text(registry_, R"([
      {"id":"s1","name":"Tides","worldPath":")" + world_.string() + R"(","books":[{"projectPath":"/c","position":1}]},
      {"id":"s2","name":"Gone","worldPath":"/nowhere","books":[{"projectPath":"/d","position":1}]}])");
  using Paths = std::vector<std::string>;
  const std::string own = (world_ / "world.json").string();
  const struct {
    std::string world_file;
    Paths expected;
  } cases[] = {
      {own, {"/c"}},
      {(root() / "linked" / "world.json").string(), {"/c"}},
      {(world_ / "." / "world.json").string(), {"/c"}},
      {own + std::string(1, '\0') + "x", {}},
      {"world.json", {}},
      // A World that resolves nowhere matches its own text only.
      {"/nowhere/world.json", {"/d"}},
      {"/nowhere/./world.json", {}},
      {"/nowhere//world.json", {}},
  };
  for (const auto& c : cases) {
    auto members = cs::cloud_series_member_paths(registry_, std::nullopt, c.world_file);
    ASSERT_TRUE(members.ok()) << members.error();
    EXPECT_EQ(*members, c.expected) << c.world_file;
  }
  // By identifier the text is compared byte for byte.
  EXPECT_EQ(cs::cloud_series_member_paths(registry_, std::string("S1"), std::nullopt).value(), Paths{});
}

// Over a list already read: a series that matches both ways gives its books once, and a series
// without a World is found only by its identifier.
TEST_F(CloudSeriesMembers, TheListItselfIsWalkedOncePerSeries) {
  write_text(world_ / "world.json", "{}");
  const std::string world_file = (world_ / "world.json").string();
  auto book = [](std::string path, std::uint32_t position) {
    model::SeriesBookRef ref;
    ref.project_path = std::move(path);
    ref.position = position;
    return ref;
  };
  model::Series both;
  both.id = "s1";
  both.world_path = world_.string();
  both.books = {book("/b", 2), book("/a", 1)};
  model::Series bare;
  bare.id = "s2";
  bare.books = {book("/c", 1)};
  const std::vector<model::Series> list = {both, bare};
  using Paths = std::vector<std::string>;
  EXPECT_EQ(cs::series_member_project_paths(list, std::string("s1"), world_file), (Paths{"/b", "/a"}));
  EXPECT_EQ(cs::series_member_project_paths(list, std::string("s2"), world_file), (Paths{"/b", "/a", "/c"}));
  EXPECT_EQ(cs::series_member_project_paths(list, std::nullopt, std::nullopt), Paths{});
  EXPECT_TRUE(cs::series_matches_id_or_world(bare, std::string("s2"), std::nullopt));
  EXPECT_FALSE(cs::series_matches_id_or_world(bare, std::nullopt, world_file));
  EXPECT_FALSE(cs::series_matches_id_or_world(bare, std::nullopt, std::string("world.json")));
}

TEST_F(CloudSeriesMembers, ADamagedRegistryIsRefusedWithItsOwnSentence) {
  write_text(registry_, "{not a list");
  auto members = cs::cloud_series_member_paths(registry_, std::string("x"), std::nullopt);
  ASSERT_FALSE(members.ok());
  EXPECT_NE(members.error().find("series list"), std::string::npos) << members.error();
}

}  // namespace
}  // namespace sorvel::persistence::testing
