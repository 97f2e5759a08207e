// The shared review decisions of a series World and the books that may seed one.
#include <gtest/gtest.h>

#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Exercises the commands for a series World by sending JSON requests and comparing answers,
// refusals and the stored file. The fixture registers one series with a World folder and one
// without. A test first stores a World with its decisions, then sends a save that carries the
// World as reviewed together with the complete list of decisions to keep. Refused saves come
// first, because the successful ones rewrite the file, and the World each of those answers is what
// the next save has to expect.
std::string decision(const std::string& id, const std::string& world_id, const std::string& scope,
                     const std::string& scope_id, const std::string& reason = "Seen") {
  return R"({"id":")" + id + R"(","worldId":")" + world_id + R"(","scope":")" + scope + R"(","scopeId":")" +
         scope_id + R"(","findingId":"f-)" + id + R"(","reason":")" + reason + R"(","decision":"dismissed"})";
}

class SeriesDecisionsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    fs::create_directories(shared());
    model::Series series;
    series.id = "s";
    series.name = "Saga";
    series.world_path = shared().string();
    model::Series bare;
    bare.id = "bare";
    bare.name = "Bare";
    write_series({series, bare});
  }
  fs::path shared() const { return root() / "Shared"; }
  // Takes the elements of the array without its brackets, joined by commas, so an empty string
  // would store an empty list.
  void store(const std::string& decisions_json) {
    write_text(shared() / "world.json",
               world_text("w", "W", R"(,"schemaVersion":37,"assistanceDecisions":[)" + decisions_json + "]"));
  }
  // Both texts are spliced in unescaped: `expected` must be a whole JSON object, `decisions` bare
  // array elements.
  app::Answer save(const std::string& expected, const std::string& decisions,
                   const std::string& series = "s") {
    return call("world_series_decisions_save", R"({"seriesId":")" + series + R"(","expected":)" + expected +
                                                   R"(,"decisions":[)" + decisions + "]}");
  }
};

TEST_F(SeriesDecisionsTest, DecisionsAreSavedOnlyOverTheReviewedWorld) {
  const std::string other = decision("d0", "w", "series", "elsewhere");
  store(other);
  const std::string stored = read_text(shared() / "world.json");
  // The review saw the World without a schema version: the same World.
  const std::string reviewed = world_text("w", "W", R"(,"assistanceDecisions":[)" + other + "]");

  EXPECT_EQ(error(save(reviewed, decision("d1", "w", "series", "elsewhere"))),
            "A review decision belongs to a different series.");
  // The stored d0 has this id too, but with the reason "Seen": a matching id is not enough to
  // carry over another series' decision.
  EXPECT_EQ(error(save(reviewed, decision("d0", "w", "series", "elsewhere", "Changed"))),
            "A review decision belongs to a different series.");
  // The audience scope names no series, so the refusal can come from the World id alone.
  EXPECT_EQ(error(save(reviewed, decision("d1", "other", "audience", "a"))),
            "A review decision belongs to a different World.");
  // The length 34 covers the key, the colon and the quoted time: 11 + 1 + 22. One second's
  // difference is enough to make the review stale.
  std::string later = reviewed;
  later.replace(later.find("\"updatedAt\":\"2026-01-02T03:04:05Z\""), 34,
                "\"updatedAt\":\"2026-01-02T03:04:06Z\"");
  EXPECT_EQ(error(save(later, "")), "The World changed. Run the review again before saving this decision.");
  EXPECT_EQ(error(save(reviewed, "", "bare")),
            "This series needs its own World before saving review decisions.");
  // None of the refusals above may have touched the file, not even its formatting.
  EXPECT_EQ(read_text(shared() / "world.json"), stored);

  // Another series' decision carried over unchanged, and one of this series added.
  auto saved = ok(save(reviewed, other + "," + decision("d1", "w", "series", "s")));
  EXPECT_EQ(saved["assistanceDecisions"].as_array().size(), 2u);
  EXPECT_NE(saved["updatedAt"].as_string(), "2026-01-02T03:04:05Z");
  // The reviewed text had no schema version, yet the saved World still carries one.
  EXPECT_EQ(saved["schemaVersion"].as_uint(), 37u);
  auto reopened = ok(call("world_for_series", R"({"seriesId":"s"})"))["world"];
  EXPECT_EQ(reopened, saved);

  // The answer is the next review's `expected`; an empty list removes every decision.
  auto cleared = ok(save(json::write_compact(saved), ""));
  // The key itself disappears; no empty array is left behind.
  EXPECT_EQ(cleared.find("assistanceDecisions"), nullptr);
}

TEST_F(SeriesDecisionsTest, SeedChoicesListEveryBookBehindTheSessionGuard) {
  EXPECT_EQ(ok(call("world_series_seed_choices", R"({"seriesId":"bare"})")), json::parse("[]").value());
  EXPECT_EQ(error(call("world_series_seed_choices", R"({"seriesId":"nope"})")),
            "That series could not be found. It may have been deleted.");
  // The request that succeeded above is now refused, with the hosting role as the only change.
  collab().role = app::CollabRole::Host{};
  EXPECT_EQ(error(call("world_series_seed_choices", R"({"seriesId":"bare"})")),
            "Finish the editing session before reviewing or replacing saved project data");
}

}  // namespace
}  // namespace sorvel::commands::testing
