// The identity repair commands as the front end calls them: behind the editing-session guard,
// only for a World's world.json, and only while the World needs it.
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

class IdentityRepairCommands : public WorldCommandTest {};

TEST_F(IdentityRepairCommands, AreGuardedAndRefuseAWorldThatNeedsNoRepair) {
  const fs::path folder = root() / "Marches";
  fs::create_directories(folder);
  const std::string clashing = world_text(
      "w", "Marches", R"(,"entities":[{"id":"a","kind":"k","name":"A"},{"id":"a","kind":"k","name":"B"}])");
  write_text(folder / "world.json", clashing);
  const auto args = [&](const fs::path& file, const std::string& world) {
    return R"({"worldFile":)" + quoted(file.string()) + R"(,"expected":)" + world +
           R"(,"sourceRevision":"x","draft":"{}","revision":"y"})";
  };
  const std::string good = args(folder / "world.json", clashing);
  collab().role = app::CollabRole::Host{};
  for (const char* command :
       {"world_read_identity_repair", "world_prepare_identity_repair", "world_apply_identity_repair"}) {
    EXPECT_EQ(error(call(command, good)),
              "Finish the editing session before reviewing or replacing saved project data")
        << command;
  }
  collab().role = app::CollabRole::Idle{};
  collab().unusable = true;
  EXPECT_EQ(error(call("world_apply_identity_repair", good)), "The editing session state is unavailable");
  collab().unusable = false;

  EXPECT_EQ(error(call("world_read_identity_repair", args(folder / "world.json.bak", clashing))),
            "Choose this World's world.json file.");
  EXPECT_EQ(error(call("world_prepare_identity_repair", good)),
            "The saved World changed. Reopen the repair before continuing.");
  EXPECT_EQ(error(call("world_read_identity_repair", args(root() / "Nowhere" / "world.json", clashing))),
            "The saved World is missing.");

  // A draft may not give the World a branch, nor pass the size limit.
  auto source = ok(call("world_read_identity_repair", args(folder / "world.json", clashing)));
  const auto prepare = [&](const std::string& draft) {
    return R"({"worldFile":)" + quoted((folder / "world.json").string()) + R"(,"expected":)" + clashing +
           R"(,"sourceRevision":)" + quoted(source["revision"].as_string()) + R"(,"draft":)" + quoted(draft) +
           "}";
  };
  std::string branched = clashing;
  branched.insert(1, R"("experimentalBranch":{"id":"b","name":"B","baseBookId":"x","baseWorldId":"y"},)");
  EXPECT_EQ(error(call("world_prepare_identity_repair", prepare(branched))),
            "Repair cannot change this World's branch identity.");
  std::string huge = clashing;
  huge.insert(1, std::string(33'554'433 - huge.size(), ' '));
  EXPECT_EQ(error(call("world_prepare_identity_repair", prepare(huge))),
            "Repair JSON exceeds the 32 MiB limit.");
  huge.erase(1, 1);  // exactly 32 MiB: checked further, as a World whose identities still clash
  EXPECT_EQ(
      error(call("world_prepare_identity_repair", prepare(huge))).rfind("World identities need repair", 0),
      0u);
  EXPECT_EQ(read_text(folder / "world.json"), clashing);

  // Sound, with its entry given by its keys or by position: an entry given as an array holds its
  // identifier at its place.
  for (const char* entities : {R"([{"id":"a","kind":"k","name":"A"}])", R"([["a","k","A"]])"}) {
    const std::string sound = world_text("w", "Marches", std::string(R"(,"entities":)") + entities);
    write_text(folder / "world.json", sound);
    EXPECT_EQ(error(call("world_read_identity_repair", args(folder / "world.json", sound))),
              "This World no longer needs identity repair. Reopen it to continue editing.")
        << entities;
    EXPECT_EQ(read_text(folder / "world.json"), sound);
  }
}

}  // namespace
}  // namespace sorvel::commands::testing
