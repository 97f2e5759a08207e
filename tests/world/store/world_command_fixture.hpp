// The application with every command registered, a home of the test's own with its series
// registry, and helpers that build books, Worlds and series the way an author has them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/series.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/all_commands.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_creation.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::commands::testing {

namespace fs = std::filesystem;
using persistence::testing::read_text;
using persistence::testing::write_text;

// Gives the text as a complete JSON string, with its quotes and any escapes, so callers splice it
// into argument text without adding quotes. Paths go through it too.
inline std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

// `id` and `name` are spliced in as they are, so they must not need JSON escaping. `extra` lands
// just before the closing brace and has to begin with its own comma.
inline std::string world_text(const std::string& id, const std::string& name, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","name":")" + name +
         R"(","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z")" + extra + "}";
}

class WorldCommandTest : public persistence::testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    app_ = std::make_unique<app::AppContext>(2, 2);
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(*app_, options);
  }
  void TearDown() override {
    // Undoes SetUp in reverse, so the application is gone before the project fixture under it is
    // torn down.
    app_.reset();
    ProjectTest::TearDown();
  }

  // `args` is raw JSON text, which lets a test send a repeated key or a value of the wrong type.
  // The answer is the command's JSON text or its error.
  app::Answer call(const std::string& name, const std::string& args) {
    return app::invoke_and_wait(*app_, app::CommandRequest{name, args, false, nullptr});
  }
  // A failed answer is recorded without ending the test, and "null" is parsed in its place so that
  // the error is never dereferenced.
  json::Value ok(const app::Answer& answer) {
    EXPECT_TRUE(answer) << (answer ? "" : answer.error());
    auto value = json::parse(answer ? *answer : "null");
    return value ? *value : json::Value();
  }
  // An unexpected success gives an empty string, so a comparison with the expected message fails
  // as well.
  std::string error(const app::Answer& answer) {
    EXPECT_FALSE(answer) << (answer ? *answer : "");
    return answer ? std::string() : answer.error();
  }

  app::CollabState& collab() { return *app_->states().find<app::CollabState>(); }

  // A book titled `title` in the shelf folder.
  fs::path book(const std::string& name, const std::string& title) {
    std::string text = persistence::testing::book_text();
    // The text `"title":"T"` is 11 characters long and is replaced whole, key included. The book
    // template must contain it, since replacing at npos throws.
    text.replace(text.find(R"("title":"T")"), 11, R"("title":)" + quoted(title));
    return make_project(name, text);
  }
  fs::path registry() const { return root() / "home/.sorvel/series.json"; }
  // A branch "Try" of the book in BOOK, with its World and storage of its own.
  Result<model::CreatedBranch> make_branch(const fs::path& book) {
    auto source = persistence::resolve_branch_owners(book.string(), registry());
    if (!source) return std::move(source).take_error();
    auto storage = persistence::branch_storage_dir(source->project_path, true);
    if (!storage) return std::move(storage).take_error();
    return persistence::create_branch({source->project_path, source->world_file, *storage, "Try",
                                       source->book_sha256, source->world_sha256, source->series_id});
  }
  void write_series(const std::vector<model::Series>& series) {
    fs::create_directories(registry().parent_path());
    write_text(registry(), json::write_pretty(series));
  }
  // Reads the file on disk rather than the application's state. Text that is not JSON gives an
  // empty list, so check that before using front().
  std::vector<model::Series> stored_series() {
    auto value = json::parse(read_text(registry()));
    if (!value) return {};
    auto read = json::read_value<std::vector<model::Series>>(*value);
    EXPECT_TRUE(read);
    return read ? *read : std::vector<model::Series>{};
  }

 private:
  std::unique_ptr<app::AppContext> app_;
};

}  // namespace sorvel::commands::testing
