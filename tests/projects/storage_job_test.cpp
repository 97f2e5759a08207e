// The answer of a project command whose file work never ran because the program was stopping.
#include <gtest/gtest.h>

#include <string>

#include "src/app/app_context.hpp"
#include "src/app/command_table.hpp"
#include "src/commands/projects/project_support.hpp"

namespace sorvel::commands {
namespace {

TEST(StorageJob, WorkDroppedAsTheProgramStopsFailsWithTheCommandsOwnPrefix) {
  app::AppContext app(1, 1);
  app.runtime().shutdown();
  app::Call call(app, app::command_table()[0], app::CommandRequest{});
  bool ran = false;
  auto work = [&]() -> Result<std::string> {
    ran = true;
    return std::string("{}");
  };
  struct Case {
    const char* prefix;
    const char* answer;
  };
  for (const Case& c : {Case{"Storage task failed: ", "Storage task failed: the task was cancelled"},
                        Case{"Could not read asset: ", "Could not read asset: the task was cancelled"}}) {
    auto answer = storage_job(call, work, c.prefix);
    EXPECT_EQ(answer ? "(answered)" : answer.error(), c.answer);
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace sorvel::commands
