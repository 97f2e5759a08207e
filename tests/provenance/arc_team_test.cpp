// The review team: saved whole against the generation it was loaded at, members given ids and
// known states, and a file that cannot be used left where it is and refused.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/editions/arc_team_store.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

model::ArcTeamMember member(const std::string& id, const std::string& email,
                            const std::string& state = "invited") {
  model::ArcTeamMember m;
  m.id = id;
  m.name = "Reader";
  m.email = email;
  m.state = state;
  return m;
}

TEST_F(TempFolderTest, TheReviewTeamIsSavedAgainstItsGeneration) {
  const auto book = root();
  EXPECT_EQ(*load_arc_team(book), model::ArcTeam{});
  EXPECT_FALSE(std::filesystem::exists(book / "arc-team.json"));

  auto first = save_arc_team(book,
                             {member("", "a@example.org"), member("  x ", "b@example.org", "Sent"),
                              member("k", " \xc2\xa0 "), member("d", "d@example.org", "declined")},
                             0);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->generation, 1u);
  ASSERT_EQ(first->members.size(), 3u);
  EXPECT_EQ(first->members[0].id.size(), 36u);
  EXPECT_EQ(first->members[1].id, "  x ");
  EXPECT_EQ(first->members[1].state, "invited");
  EXPECT_EQ(first->members[2].state, "declined");
  const std::string written = read_text(book / "arc-team.json");
  EXPECT_EQ(written.find("\"invited\""), std::string::npos);  // the default state is left out

  auto again = save_arc_team(book, first->members, 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->members[0].id, first->members[0].id);
  auto stale = save_arc_team(book, first->members, 1);
  ASSERT_FALSE(stale);
  EXPECT_EQ(
      stale.error(),
      "Your ARC team changed since it was loaded. Reload it before saving so no reader is overwritten.");
  EXPECT_EQ(save_arc_team(book, {}, std::nullopt)->generation, 3u);
}

// A team that grew past the size of other records through its own saves still reads back whole.
TEST_F(TempFolderTest, ALargeReviewTeamReadsBackAfterItsSave) {
  const auto book = root();
  model::ArcTeamMember long_note = member("m", "a@example.org");
  long_note.note = std::string(65 * 1024 * 1024, 'n');
  ASSERT_TRUE(save_arc_team(book, {long_note}, 0));
  auto loaded = load_arc_team(book);
  ASSERT_TRUE(loaded) << loaded.error().substr(0, 200);
  ASSERT_EQ(loaded->members.size(), 1u);
  EXPECT_EQ(loaded->members[0].note, long_note.note);
  auto again = save_arc_team(book, loaded->members, 1);
  ASSERT_TRUE(again) << again.error().substr(0, 200);
  EXPECT_EQ(again->generation, 2u);
}

TEST_F(TempFolderTest, AReviewTeamFileThatCannotBeUsedIsLeftAsItIs) {
  const auto book = root();
  const struct {
    const char* text;
    const char* error_start;
  } cases[] = {
      {R"({"version":2})", "This ARC team uses file version 2. This version of Sorvel understands version 1"},
      {R"({"version":1,"members":[)", "Your ARC team file could not be read: JSON error: "},
  };
  for (const auto& c : cases) {
    write_text(book / "arc-team.json", c.text);
    auto loaded = load_arc_team(book);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().starts_with(c.error_start)) << loaded.error();
    EXPECT_FALSE(save_arc_team(book, {member("", "a@example.org")}, std::nullopt));
    EXPECT_EQ(read_text(book / "arc-team.json"), c.text);
  }
  // Members from the front end: without an address key the whole list is refused.
  auto parsed = json::parse(R"([{"name":"n"}])");
  EXPECT_FALSE(json::read_value<std::vector<model::ArcTeamMember>>(*parsed));
  parsed = json::parse(R"([["i","n","e"]])");
  EXPECT_EQ(json::read_value<std::vector<model::ArcTeamMember>>(*parsed)->front().state, "invited");
}

}  // namespace
}  // namespace sorvel::persistence::testing
