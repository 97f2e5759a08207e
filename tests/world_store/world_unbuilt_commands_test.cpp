// The commands of the portable World export and import wait for their store: until then each answers as the
// dispatcher answers any command not built, whatever it is sent and whether or not an editing session runs.
#include <gtest/gtest.h>

#include "tests/world_store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

constexpr const char* kWaiting[] = {
    "world_prepare_portable_export",
    "world_export_portable",
    "world_prepare_portable_import",
    "world_import_portable",
};

TEST_F(WorldCommandTest, TheMultiFileWorldOperationsAnswerAsCommandsNotYetBuilt) {
  const std::string sent[] = {"{}", R"({"worldFile":"/nowhere/world.json","request":{"sourceId":1}})"};
  for (bool live : {false, true}) {
    collab().live_session_open = live;
    for (const char* name : kWaiting) {
      for (const std::string& args : sent) {
        EXPECT_EQ(error(call(name, args)), "`" + std::string(name) + "` is not available in this build.")
            << name << " " << args;
      }
    }
  }
  collab().live_session_open = false;
}

}  // namespace
}  // namespace sorvel::commands::testing
