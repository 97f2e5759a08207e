// A book project and the application with every command registered, called as the front end
// calls them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/managed_states.hpp"
#include "src/app/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "tests/persistence/project_fixture.hpp"

namespace sorvel::importers::testing {

class CommandTest : public persistence::testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    app_ = std::make_unique<app::AppContext>(2, 2);
    app_->set_event_sink(&events_);
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(*app_, options);
    project_ = make_project();
  }
  void TearDown() override {
    app_.reset();
    ProjectTest::TearDown();
  }
  app::Answer call(const std::string& name, const std::string& args) {
    return app::invoke_and_wait(*app_, app::CommandRequest{name, args, false, nullptr});
  }
  json::Value parsed(const app::Answer& answer) {
    EXPECT_TRUE(answer) << (answer ? "" : answer.error());
    auto value = json::parse(answer ? *answer : "null");
    return value ? *value : json::Value();
  }

  app::RecordingEventSink events_;
  std::unique_ptr<app::AppContext> app_;
  std::filesystem::path project_;
};

}  // namespace sorvel::importers::testing
