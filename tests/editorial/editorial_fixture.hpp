// A started application and a book project made the way the program makes one.
#pragma once

#include "json/text.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/persistence/suggestions/suggestion_fixture.hpp"

namespace sorvel::editorial_testing {

class EditorialTest : public persistence::testing::SuggestionTest {
 protected:
  EditorialTest() : app(2, 2) {
    app.shell = &shell;
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(app, options);
  }
  app::Answer call(std::string name, const std::string& args) {
    return app::invoke_and_wait(app, app::CommandRequest{std::move(name), args, false, nullptr});
  }
  // Arguments for the project, followed by `more` (JSON members, each after a comma).
  std::string with_project(const std::string& more = "") {
    return R"({"projectPath":)" + json::write_compact(json::Value(folder_.string())) +
           (more.empty() ? "" : "," + more) + "}";
  }
  json::Value ok(const std::string& name, const std::string& args) {
    auto answer = call(name, args);
    EXPECT_TRUE(answer) << name << ": " << (answer ? "" : answer.error());
    return answer ? *json::parse(*answer) : json::Value();
  }
  std::string refused(const std::string& name, const std::string& args) {
    auto answer = call(name, args);
    EXPECT_FALSE(answer) << name << " answered " << (answer ? *answer : "");
    return answer ? std::string() : answer.error();
  }

  app::testing::FakeShell shell;
  app::AppContext app;
};

}  // namespace sorvel::editorial_testing
