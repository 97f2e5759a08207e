// Saving, creating and finding Worlds through the commands, as the front end calls them, and
// the session guard they share.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/feature/library/library_index.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/platform/app_folders.hpp"
#include "tests/world/store/new_threads_fatal.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Sets only the folder and the position; the other members keep their defaults.
model::SeriesBookRef member(const fs::path& folder, std::uint32_t position) {
  model::SeriesBookRef ref;
  ref.project_path = folder.string();
  ref.position = position;
  return ref;
}

// The books stay in the order given, which need not be the order of their positions. Without
// `world_folder` the series keeps its default `world_path`.
model::Series series_of(const std::string& id, std::vector<model::SeriesBookRef> books,
                        std::optional<fs::path> world_folder = std::nullopt) {
  model::Series series;
  series.id = id;
  series.name = "Saga " + id;
  series.books = std::move(books);
  if (world_folder) series.world_path = world_folder->string();
  return series;
}

std::string project_args(const fs::path& folder) {
  return R"({"projectPath":)" + quoted(folder.string()) + "}";
}

TEST_F(WorldCommandTest, ABookWorldIsCreatedOnceAndFoundAgain) {
  const fs::path book = this->book("Tide", "  Tide  ");
  // Without `name` nothing is created.
  auto unnamed = error(call("world_create_for_book", project_args(book)));
  // The refusal has to name both the argument that is absent and the command that wanted it.
  EXPECT_NE(unnamed.find("`name`"), std::string::npos) << unnamed;
  EXPECT_NE(unnamed.find("`world_create_for_book`"), std::string::npos) << unnamed;
  EXPECT_FALSE(fs::exists(book / "world.json"));

  auto none = call("world_for_book", project_args(book));
  ASSERT_TRUE(none) << none.error();
  // The whole answer is compared, so this fixes the order of the members and the absence of a
  // World. The stored title "  Tide  " comes back trimmed.
  EXPECT_EQ(*none, R"({"scope":"none","bookTitle":"Tide","hasUnmergedBookWorld":false})");

  auto created = ok(call("world_create_for_book",
                         R"({"projectPath":)" + quoted(book.string()) + R"(,"name":" Tide World "})"));
  // The name was sent as " Tide World ", so the surrounding spaces are dropped before the World is
  // stored.
  EXPECT_EQ(created["name"].as_string(), "Tide World");
  auto found = ok(call("world_for_book", project_args(book)));
  EXPECT_EQ(found["scope"].as_string(), "book");
  EXPECT_EQ(found["worldFile"].as_string(), (book / "world.json").string());
  // The lookup must give back the same World that creation answered, not merely one with the same
  // name.
  EXPECT_EQ(found["world"], created);
  // For a book in no series the member is left out altogether; it is not written as null.
  EXPECT_EQ(found.find("seriesName"), nullptr);
}

TEST_F(WorldCommandTest, SavingAnswersNullAndMarksTheIndexEntriesOfThatWorldStale) {
  const fs::path book = this->book("Tide", "Tide");
  auto created =
      ok(call("world_create_for_book", R"({"projectPath":)" + quoted(book.string()) + R"(,"name":"W"})"));
  // The index beside app_settings.json, in the application's data folder.
  const fs::path index = platform::application_data_folder().value() / "library_index.json";
  // The data folder may not exist yet in the test's own home, and the index cannot be written
  // without it.
  fs::create_directories(index.parent_path());
  const std::string id = created["id"].as_string();
  model::LibraryIndex stored_index;
  stored_index.version = 1;
  model::IndexEntry derived;
  derived.project_id = "p1";
  derived.project_path = book.string();
  derived.kind = "world-entry";
  derived.world_id = id;
  // The two entries share a World id and a project and differ only in kind, so whichever one
  // survives the save shows that the kind decides.
  model::IndexEntry chapter = derived;
  chapter.kind = "chapter";
  stored_index.entries = {derived, chapter};
  write_text(index, json::write_pretty(stored_index));
  auto changed = created;
  // Edits the JSON value that creation answered, so every other member goes back to the command
  // just as it was given out.
  changed.as_object().insert_or_assign("description", json::Value(std::string("Salt and fog")));
  auto saved = call("world_save", R"({"worldFile":)" + quoted((book / "world.json").string()) +
                                      R"(,"world":)" + json::write_compact(changed) + "}");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, "null");
  EXPECT_EQ(ok(call("world_for_book", project_args(book)))["world"]["description"].as_string(),
            "Salt and fog");
  auto stored = json::parse(read_text(index));
  ASSERT_TRUE(stored);
  // A stale entry is removed, not flagged: of the two stored entries only the chapter is left.
  ASSERT_EQ((*stored)["entries"].as_array().size(), 1u);
  EXPECT_EQ((*stored)["entries"][0]["kind"].as_string(), "chapter");
  // The book that keeps the World is checked again too, named by its folder.
  EXPECT_EQ(json::write_compact((*stored)["unavailableProjects"]), "[" + quoted(book.string()) + R"(,"p1"])");
}

// `world_save` reads its arguments and checks the stored file on the command's own thread: with
// the pool's one thread started and the start of any other fatal, the save goes through.
TEST_F(WorldCommandTest, ASaveStartsNoThreadOfItsOwn) {
  if (!sorvel::testing::new_threads_can_be_made_fatal()) GTEST_SKIP() << "the system refuses the thread rule";
  const fs::path book = this->book("Tide", "Tide");
  ASSERT_TRUE(
      call("world_create_for_book", R"({"projectPath":)" + quoted(book.string()) + R"(,"name":"W"})"));
  // Sends the World back as it is stored, so a refusal in the child cannot come from the World's
  // content.
  const std::string args = R"({"worldFile":)" + quoted((book / "world.json").string()) + R"(,"world":)" +
                           read_text(book / "world.json") + "}";
  // The body runs in a child process, so the thread rule and std::_Exit do not touch the test
  // program. It starts its own application, because after a fork only the calling thread exists in
  // the child. The first lookup must come before the rule is set, as it gets the pool's thread
  // running. Exit codes: 3 means that lookup failed, 2 that the rule was refused, 1 that the save
  // failed and 0 that it went through.
  EXPECT_EXIT(
      {
        app::AppContext one(1, 1);
        app::StartupOptions options;
        options.register_commands = commands::register_all_commands;
        app::start_application(one, options);
        if (!app::invoke_and_wait(one,
                                  app::CommandRequest{"world_for_book", project_args(book), false, nullptr}))
          std::_Exit(3);
        if (!sorvel::testing::make_new_threads_fatal(true)) std::_Exit(2);
        auto saved = app::invoke_and_wait(one, app::CommandRequest{"world_save", args, false, nullptr});
        std::_Exit(saved ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WorldCommandTest, ASaveWithABadArgumentNamesItAndWritesNothing) {
  const fs::path book = this->book("Tide", "Tide");
  ASSERT_TRUE(
      call("world_create_for_book", R"({"projectPath":)" + quoted(book.string()) + R"(,"name":"W"})"));
  const std::string stored = read_text(book / "world.json");
  const std::string file = R"("worldFile":)" + quoted((book / "world.json").string());
  // Pairs each set of arguments with the name its refusal must contain. The cases are a path that
  // is a number, then a World that lacks required members, is null, is absent, or is given twice.
  const struct {
    std::string args;
    const char* key;
  } cases[] = {
      {R"({"worldFile":7,"world":{}})", "`worldFile`"},
      {"{" + file + R"(,"world":{"id":"w"}})", "`world`"},
      {"{" + file + R"(,"world":null})", "`world`"},
      {"{" + file + "}", "`world`"},
      {"{" + file + R"(,"world":{},"world":{}})", "`world`"},
  };
  for (const auto& c : cases) {
    auto refused = error(call("world_save", c.args));
    EXPECT_NE(refused.find(c.key), std::string::npos) << c.args << ": " << refused;
    EXPECT_NE(refused.find("`world_save`"), std::string::npos) << refused;
  }
  // One comparison after the loop covers all five refusals, since a write by any of them would
  // have changed the text.
  EXPECT_EQ(read_text(book / "world.json"), stored);
}

TEST_F(WorldCommandTest, TheSessionGuardCoversOnlyTheBookLocalLookup) {
  const fs::path book = this->book("Tide", "Tide");
  ASSERT_TRUE(
      call("world_create_for_book", R"({"projectPath":)" + quoted(book.string()) + R"(,"name":"W"})"));
  // Sets the role directly in the running application's state, so the commands see a hosted
  // session without one being started.
  collab().role = app::CollabRole::Host{};
  EXPECT_EQ(error(call("world_for_book_local", project_args(book))),
            "Finish the editing session before reviewing or replacing saved project data");
  // The ordinary lookup and the save must both go through while the role is still Host; only the
  // book-local lookup is refused.
  EXPECT_TRUE(call("world_for_book", project_args(book)));
  auto world = ok(call("world_for_book", project_args(book)))["world"];
  EXPECT_TRUE(call("world_save", R"({"worldFile":)" + quoted((book / "world.json").string()) +
                                     R"(,"world":)" + json::write_compact(world) + "}"));
  collab().role = app::CollabRole::Idle{};
  // The role is idle again here, so the refusal that follows can only come from the unusable
  // record.
  collab().unusable = true;
  EXPECT_EQ(error(call("world_for_book_local", project_args(book))),
            "The editing session state is unavailable");
  // Clearing the flag is enough for the same command to work again.
  collab().unusable = false;
  auto local = ok(call("world_for_book_local", project_args(book)));
  // The scope tells this answer apart from the ordinary lookup, which says "book" for the same
  // World.
  EXPECT_EQ(local["scope"].as_string(), "book-local");
  EXPECT_EQ(local["world"], world);

  // The session is idle and usable by now, so this refusal comes from the lookup itself: the book
  // has no World file.
  const fs::path bare = this->book("Bare", "Bare");
  EXPECT_EQ(error(call("world_for_book_local", project_args(bare))),
            "This book no longer has a separate World.");
}

// The World commands' guard refuses in every role but idle: a session hosted or joined, and a
// start or a join still connecting. An operation that ends by an exception leaves the session
// record unusable, while an argument rejected inside it does not.
TEST(SessionGuard, RefusesEveryRoleButIdleAndAfterAnOperationEndedAbnormally) {
  app::CollabState state;
  int runs = 0;
  // Answers the number of times it has run, so a returned value shows both that the guard called
  // it and how many calls came before.
  const std::function<Result<int>()> count = [&]() -> Result<int> { return ++runs; };
  const app::CollabRole roles[] = {app::CollabRole::Connecting{1}, app::CollabRole::Host{},
                                   app::CollabRole::Guest{}};
  for (std::size_t role = 0; role < 3; ++role) {
    state.role = roles[role];
    auto refused = run_session_guarded<int>(state, count);
    ASSERT_FALSE(refused) << role;
    EXPECT_EQ(refused.error(), "Finish the editing session before reviewing or replacing saved project data");
  }
  // Zero runs after three refusals shows that the guard decides before it calls the operation.
  EXPECT_EQ(runs, 0);
  state.role = app::CollabRole::Idle{};
  EXPECT_EQ(run_session_guarded<int>(state, count).value(), 1);
  EXPECT_EQ(run_session_guarded<int>(state, count).value(), 2);

  // ArgumentError passes through the guard to the caller but leaves the record usable, so the next
  // count runs and answers 3.
  const std::function<Result<int>()> rejected = []() -> Result<int> { throw app::ArgumentError("bad"); };
  EXPECT_THROW(run_session_guarded<int>(state, rejected), app::ArgumentError);
  EXPECT_EQ(run_session_guarded<int>(state, count).value(), 3);

  // Any other exception also reaches the caller, but it marks the record unusable. The role is
  // still idle, so the refusal after it is due to that mark alone.
  const std::function<Result<int>()> fault = []() -> Result<int> { throw std::runtime_error("fault"); };
  EXPECT_THROW(run_session_guarded<int>(state, fault), std::runtime_error);
  auto poisoned = run_session_guarded<int>(state, count);
  ASSERT_FALSE(poisoned);
  EXPECT_EQ(poisoned.error(), "The editing session state is unavailable");
  // Still 3: the operation handed to the unusable session was never run.
  EXPECT_EQ(runs, 3);
}

TEST_F(WorldCommandTest, TheSeriesWorldWinsAndAMovedOneIsReported) {
  // The second book's title is only spaces, which the series list must treat as no title.
  const fs::path first = this->book("One", "One"), second = this->book("Two", "  "),
                 shared = root() / "Shared";
  fs::create_directories(shared);
  write_text(first / "world.json", world_text("own", "Own"));
  // The registry order is positions 2, 1, 1, so the sorted answer cannot match it by accident.
  // `Gone.bookproj` is never created, and the shared folder exists but holds no World yet, which
  // is what counts as moved.
  write_series(
      {series_of("s", {member(second, 2), member(first, 1), member(root() / "Gone.bookproj", 1)}, shared)});

  // The World folder was moved: the book's own World, with the moved-folder message.
  auto moved = ok(call("world_for_book", project_args(first.string() + "/")));
  EXPECT_EQ(moved["scope"].as_string(), "book");
  EXPECT_EQ(moved["world"]["id"].as_string(), "own");
  EXPECT_EQ(moved["missingWorld"].as_string(),
            "This series' world is not where Sorvel last saw it (" + shared.string() +
                "). It may have been moved or renamed — find it, or start a new one.");
  // The book was looked up with a trailing slash that its registry entry does not have, and its
  // position is still found.
  EXPECT_EQ(moved["viewingPosition"].as_uint(), 1u);
  // Counts every registered book, including the one whose folder does not exist.
  EXPECT_EQ(moved["bookCount"].as_uint(), 3u);
  // Equal positions keep their registry order; a blank or unreadable title is left out.
  EXPECT_EQ(json::write_compact(moved["seriesBooks"]),
            R"([{"position":1,"title":"One"},{"position":1},{"position":2}])");
  auto series_moved = ok(call("world_for_series", R"({"seriesId":"s"})"));
  // A series lookup has no book's own World to fall back on, so the scope is "none", though the
  // message is the same as for the book.
  EXPECT_EQ(series_moved["scope"].as_string(), "none");
  EXPECT_EQ(series_moved["missingWorld"], moved["missingWorld"]);

  // The registry is untouched; a World file appearing at the recorded place is enough to end the
  // missing state.
  write_text(shared / "world.json", world_text("shared", "Shared"));
  auto both = ok(call("world_for_book", project_args(first)));
  EXPECT_EQ(both["scope"].as_string(), "both");
  // With both Worlds present the series' one is answered, and the book's own is only reported
  // through `hasUnmergedBookWorld`.
  EXPECT_EQ(both["world"]["id"].as_string(), "shared");
  EXPECT_TRUE(both["hasUnmergedBookWorld"].as_bool());
  EXPECT_EQ(both.find("missingWorld"), nullptr);
  auto series = ok(call("world_for_series", R"({"seriesId":"s"})"));
  EXPECT_EQ(series["scope"].as_string(), "series");
  EXPECT_EQ(series["worldFile"].as_string(), (shared / "world.json").string());
  // No book is being viewed in a series lookup, so the position is left out.
  EXPECT_EQ(series.find("viewingPosition"), nullptr);
  // Series ids are matched by exact case: "S" does not find "s".
  EXPECT_EQ(error(call("world_for_series", R"({"seriesId":"S"})")), "That series could not be found.");

  // A listed book whose folder is gone cannot be looked up.
  EXPECT_EQ(error(call("world_for_book", project_args(root() / "Gone.bookproj"))),
            "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
            "project.");
}

TEST_F(WorldCommandTest, AnExportedBranchWorldIsNotOpenedAsASeriesWorld) {
  const fs::path book = this->book("One", "One"), shared = root() / "Shared";
  fs::create_directories(shared);
  // The `experimentalBranch` record is what marks this World as a branch's; the rest is an
  // ordinary World that would open.
  write_text(
      shared / "world.json",
      world_text("w", "W",
                 R"(,"experimentalBranch":{"id":"b","name":"Dark","baseBookId":"x","baseWorldId":"y"})"));
  write_series({series_of("s", {member(book, 1)}, shared)});
  const std::string refusal =
      "This is an exported branch World. Import it into its matching branch or restore the complete branch "
      "archive "
      "before opening it as an authoring World.";
  // The lookup fails outright instead of answering that there is no World, and both commands use
  // the same words.
  EXPECT_EQ(error(call("world_for_book", project_args(book))), refusal);
  EXPECT_EQ(error(call("world_for_series", R"({"seriesId":"s"})")), refusal);
}

TEST_F(WorldCommandTest, RepairingThePathChecksTheFolderItStores) {
  const fs::path book = this->book("One", "One"), moved = root() / "Moved", padded = root() / "Padded ";
  fs::create_directories(moved);
  fs::create_directories(padded);
  write_text(moved / "world.json", world_text("w", "W"));
  write_text(padded / "world.json", world_text("p", "P"));  // only the untrimmed name holds a World
  // The recorded folder `Old` is never created, so the series starts with a path that needs
  // repair.
  write_series({series_of("s", {member(book, 1)}, root() / "Old")});
  const std::string before = read_text(registry());

  const auto repair = [&](const std::string& id, const std::string& folder) {
    return call("world_repair_path",
                R"({"seriesId":)" + quoted(id) + R"(,"worldDir":)" + quoted(folder) + "}");
  };
  // The argument ends in a space and is trimmed before the check, so `Padded` is looked for and
  // does not exist. A check on the untrimmed name would find the World in `Padded ` and then store
  // a different path.
  EXPECT_EQ(error(repair("s", (root() / "Padded").string() + " ")), "That folder does not contain a world.");
  EXPECT_EQ(error(repair("s", (root() / "Empty").string())), "That folder does not contain a world.");
  // The folder does hold a World here, so only the unknown id can cause the refusal.
  EXPECT_EQ(error(repair("x", moved.string())), "That series could not be found.");
  // None of the three refusals rewrote the registry, not even with equivalent content in another
  // layout.
  EXPECT_EQ(read_text(registry()), before);

  auto repaired = repair("s", "  " + moved.string() + "\t");
  ASSERT_TRUE(repaired) << repaired.error();
  EXPECT_EQ(*repaired, "null");
  // The spaces and the tab around the argument are not stored, so the recorded path is the one
  // that was checked.
  EXPECT_EQ(stored_series().front().world_path, moved.string());
  // The running application uses the repaired path at once: the series lookup now opens the World
  // with id "w".
  EXPECT_EQ(ok(call("world_for_series", R"({"seriesId":"s"})"))["world"]["id"].as_string(), "w");
}

}  // namespace
}  // namespace sorvel::commands::testing
