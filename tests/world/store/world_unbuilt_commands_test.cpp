// A command whose feature is not built answers as the dispatcher answers any such command,
// whatever it is sent and whether or not an editing session runs.
#include <gtest/gtest.h>

#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

constexpr const char* kWaiting[] = {
    "font_export_plan",
};

TEST_F(WorldCommandTest, CommandsNotYetBuiltAnswerSo) {
  const std::string sent[] = {"{}", R"({"worldFile":"/nowhere/world.json","request":{"sourceId":1}})"};
  for (bool live : {false, true}) {
    collab().role =
        live ? app::CollabRole(app::CollabRole::Host{}) : app::CollabRole(app::CollabRole::Idle{});
    for (const char* name : kWaiting) {
      for (const std::string& args : sent) {
        EXPECT_EQ(error(call(name, args)), "`" + std::string(name) + "` is not available in this build.")
            << name << " " << args;
      }
    }
  }
  collab().role = app::CollabRole::Idle{};
}

}  // namespace
}  // namespace sorvel::commands::testing
