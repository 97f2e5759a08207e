// A book project and the application with every command registered, called as the front end
// calls them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/all_commands.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::importers::testing {

class CommandTest : public persistence::testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // Staging folders go to a temporary folder of this test's own, so tests running beside it
    // cannot change what it counts there.
    if (const char* before = std::getenv("TMPDIR")) tmpdir_before_ = before;
    const auto temporary = root() / "tmp";
    std::filesystem::create_directories(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    app_ = std::make_unique<app::AppContext>(2, 2);
    app_->set_event_sink(&events_);
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(*app_, options);
    project_ = make_project();
  }
  void TearDown() override {
    app_.reset();
    if (tmpdir_before_) ::setenv("TMPDIR", tmpdir_before_->c_str(), 1);
    else ::unsetenv("TMPDIR");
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

  // Commits a prepared import as the whole book: its sections replace the saved ones. Answers the
  // book as saved afterwards.
  model::Book commit_as_whole_book(const json::Value& prepared) {
    auto book = persistence::testing::book_from(persistence::testing::read_text(project_ / "book.json"));
    auto incoming = json::read_value<model::Book>(prepared["book"]);
    EXPECT_TRUE(incoming);
    if (incoming) book.sections = incoming->sections;
    const std::string args = R"({"projectPath":)" + json::write_pretty(json::Value(project_.string())) +
                             R"(,"preparationIds":[)" + json::write_pretty(prepared["preparationId"]) +
                             R"(],"book":)" + json::write_compact(book) + "}";
    auto committed = call("commit_manuscript_import", args);
    EXPECT_TRUE(committed) << (committed ? "" : committed.error());
    return persistence::testing::book_from(persistence::testing::read_text(project_ / "book.json"));
  }

  // The kinds of the events in the project's ledger segments, file by file.
  std::vector<std::string> ledger_kinds() {
    std::vector<std::string> kinds;
    const auto folder = project_ / "provenance" / "segments";
    if (!std::filesystem::exists(folder)) return kinds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      auto segment = json::parse(persistence::testing::read_text(entry.path()));
      if (segment && segment->is_object())
        for (const auto& event : (*segment)["events"].as_array()) kinds.push_back(event["kind"].as_string());
    }
    return kinds;
  }

  app::RecordingEventSink events_;
  std::unique_ptr<app::AppContext> app_;
  std::filesystem::path project_;
  std::optional<std::string> tmpdir_before_;
};

}  // namespace sorvel::importers::testing
