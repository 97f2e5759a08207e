// The answer of a project command whose file work never ran because the program was stopping.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "src/app/app_context.hpp"
#include "src/app/command_table.hpp"
#include "src/commands/projects/project_support.hpp"

namespace sorvel::commands {
namespace {

TEST(StorageJob, WorkDroppedAsTheProgramStopsFailsWithTheCommandsOwnPrefix) {
  app::AppContext app(1, 1);
  // Shutting the runtime down first means the work is handed over when it can no longer start, so
  // the answer has to come from the cancelled path.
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
  // Two prefixes with the same tail show that the opening words come from the caller's argument.
  for (const Case& c : {Case{"Storage task failed: ", "Storage task failed: the task was cancelled"},
                        Case{"Could not read asset: ", "Could not read asset: the task was cancelled"}}) {
    auto answer = storage_job(call, work, c.prefix);
    // An unexpected success turns into "(answered)", which matches neither expected text, so
    // error() is not read from a successful result.
    EXPECT_EQ(answer ? "(answered)" : answer.error(), c.answer);
  }
  EXPECT_FALSE(ran);
}

TEST(StorageJob, WorkNoThreadCanRunFailsWithTheCommandsOwnPrefix) {
  // The thread starter throws what std::thread throws when resources run out; storage_job must
  // return that as an error.
  app::AppContext app(1, 1, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  app::Call call(app, app::command_table()[0], app::CommandRequest{});
  auto answer = storage_job(
      call, [] { return Result<std::string>(std::string("{}")); }, "Could not read asset: ");
  EXPECT_EQ(answer ? "(answered)" : answer.error(),
            "Could not read asset: no thread could be started for the task");
}

}  // namespace
}  // namespace sorvel::commands
