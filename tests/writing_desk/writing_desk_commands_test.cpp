// The plan, the reading room, the context pack and the statistics' calendar bound, as the front end
// calls them through the started application.
#include <gtest/gtest.h>

#include <chrono>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/writing_desk/reading_room.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/persistence/editions/arc_team_store.hpp"
#include "src/persistence/writing_stats/calendar_dates.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"
#include "tests/writing_desk/desk_books.hpp"

namespace sorvel::writing_desk_testing {
namespace {

namespace fs = std::filesystem;

// Runs the real commands in a started application, with a fake shell in place of the desktop's, on
// projects made by the branch fixture.
class WritingDeskCommands : public persistence::testing::BranchTest {
 protected:
  WritingDeskCommands() : app(2, 2) {}
  // The order matters: the base prepares the folders, then the configuration folder is moved under
  // root(), and only then does the application start, so that it does not pick up the settings of
  // whoever runs the tests.
  void SetUp() override {
    BranchTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", (root() / "home/.config").c_str(), 1);
    // The application keeps only this pointer, so the shell must be in place before the start and
    // live as long as the application.
    app.shell = &shell;
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(app, options);
  }
  // Waits for the command's answer, so a test can check the files or send the next command
  // straight away.
  app::Answer call(std::string name, const std::string& args) {
    return app::invoke_and_wait(app, app::CommandRequest{std::move(name), args, false, nullptr});
  }
  // The path is written by the JSON writer, which escapes what needs it. `more` is raw JSON
  // members without a leading or trailing comma.
  std::string at(const fs::path& folder, const std::string& more = "") {
    return R"({"projectPath":)" + json::write_compact(json::Value(folder.string())) +
           (more.empty() ? "" : "," + more) + "}";
  }
  // Expects an error and returns its text. If the command succeeds, the failure is recorded and an
  // empty string returned, so the caller's own comparison normally fails as well.
  std::string refused(const std::string& name, const std::string& args) {
    auto answer = call(name, args);
    EXPECT_FALSE(answer) << name << " answered " << (answer ? *answer : "");
    return answer ? std::string() : answer.error();
  }
  // The counterpart of `refused`: returns the answer's JSON text, or an empty string after
  // recording the error.
  std::string ok(const std::string& name, const std::string& args) {
    auto answer = call(name, args);
    EXPECT_TRUE(answer) << name << ": " << (answer ? "" : answer.error());
    return answer ? *answer : std::string();
  }

  // Declared before `app` so that it is destroyed after it; the application holds its address.
  app::testing::FakeShell shell;
  app::AppContext app;
};

// The store's revision rule seen through the commands: the first save from 0 succeeds, and the
// same request sent again is stale because 1 is now stored.
TEST_F(WritingDeskCommands, ThePlanIsSavedRevisionByRevision) {
  const fs::path book = make_project("Lantern");
  EXPECT_EQ(ok("planning_get", at(book)), R"({"pages":[],"revision":0,"version":1})");
  const std::string plan =
      R"({"version":1,"revision":1,"pages":[{"id":"a","title":"Plot","html":"<p>Storm</p>"}]})";
  // A negative revision is turned down while the arguments are read, so the error names the
  // argument and nothing is saved; the next save still starts from 0.
  EXPECT_NE(refused("planning_save", at(book, R"("expectedRevision":-1,"planning":)" + plan))
                .find("expectedRevision"),
            std::string::npos);
  // The answer is the saved record with its keys sorted, so "html" comes before "id" though it was
  // sent last.
  EXPECT_EQ(ok("planning_save", at(book, R"("expectedRevision":0,"planning":)" + plan)),
            R"({"pages":[{"html":"<p>Storm</p>","id":"a","title":"Plot"}],"revision":1,"version":1})");
  EXPECT_EQ(refused("planning_save", at(book, R"("expectedRevision":0,"planning":)" + plan)),
            "Planning changed in another window. Reopen it before saving.");
  EXPECT_EQ(ok("planning_get", at(book)),
            R"({"pages":[{"html":"<p>Storm</p>","id":"a","title":"Plot"}],"revision":1,"version":1})");
  EXPECT_EQ(refused("planning_get", at(root() / "nowhere")),
            "Project not found: " + (root() / "nowhere").string());
}

// Follows one paragraph from the stored book to the edition and back: evidence that carries its
// fingerprint is placed on p1.
TEST_F(WritingDeskCommands, TheReadingRoomReadsTheStoredBook) {
  const fs::path book =
      make_project("Lantern", book_json(chapter("c1", "Dusk", paragraph("p1", "The lamp was lit."))));
  const std::string edition = ok("reading_edition", at(book));
  EXPECT_EQ(
      edition,
      R"({"source":{"bookId":"book-1","branchId":null},"title":"Lantern","author":"Ada Vale",)"
      R"("chapters":[{"sourceId":"c1","title":"Dusk","paragraphs":["The lamp was lit."]}],"wordCount":4})");
  EXPECT_EQ(refused("reading_edition", at(root() / "nowhere")), "The project folder is missing.");

  const std::string anchor =
      R"({"fingerprint":")" + domain::paragraph_fingerprint("The lamp was lit.") +
      R"(","chapterIndex":0,"chapterTitle":"Dusk","paragraphIndex":0,"droppedHere":2,"rereads":0,"notes":1})";
  // The source may leave out `branchId` for a book that is no branch; the edition above gives it
  // as null.
  EXPECT_EQ(ok("reading_anchors",
               at(book, R"("anchors":[)" + anchor + R"(],"expectedSource":{"bookId":"book-1"})")),
            R"([{"nodeId":"p1","sectionIndex":0,"chapterTitle":"Dusk","droppedHere":2,"rereads":0,"notes":1,)"
            R"("textChanged":false,"ambiguous":false}])");
  const std::string other = "This reading evidence belongs to another book or branch.";
  // The source is checked even when there are no anchors to place. Here the book's ID differs; in
  // the next request the book is right but a branch is named that this project is not.
  EXPECT_EQ(refused("reading_anchors", at(book, R"("anchors":[],"expectedSource":{"bookId":"book-2"})")),
            other);
  EXPECT_EQ(refused("reading_anchors",
                    at(book, R"("anchors":[],"expectedSource":{"bookId":"book-1","branchId":"b"})")),
            other);
}

// The shared title is the stored title plus the suffix. The test finds the longest book title that
// still fits, then tries it and one letter more.
TEST_F(WritingDeskCommands, ABranchTitleIsSharedUpToThreeHundredCharacters) {
  // The title, " — ", the branch label, ": " and the branch's name make 300 characters.
  const std::string name = "Dark ending";
  // The label is looked up for "en-GB", the language that `book_json` writes; another language
  // might give a label of another length.
  const std::string suffix =
      " \u2014 " + std::string(exporting::branch_identity_for("en-GB").label) + ": " + name;
  // The limit counts characters, not bytes: the dash takes three bytes in UTF-8 but one place
  // here. What is left is the room for the stored title.
  const std::size_t room = 300 - model::utf::character_count(suffix);
  // Makes a book whose title is `title_length` letters, branches it under `name` and returns the
  // folder of the branch, not of the book.
  const auto branched = [&](const std::string& folder, std::size_t title_length) {
    const std::string text =
        book_json(chapter("c1", "Dusk", paragraph("p1", "Lit.")), "", std::string(title_length, 't'));
    return fs::path(branch_ok(make_book(folder, text), name).project_path);
  };
  // A branch's own book names the branch in its title too: measure what it adds.
  const auto stored_title = [](const fs::path& folder) {
    return (*json::parse(persistence::testing::read_text(folder / "book.json")))["metadata"]["title"]
        .as_string();
  };
  // The probe's title is one letter long, so whatever else its branch has stored is what branching
  // adds. Measuring it keeps the test free of how that addition is worded.
  const std::size_t added = model::utf::character_count(stored_title(branched("Probe", 1))) - 1;
  const fs::path exact = branched("Exact", room - added);
  const std::string edition = ok("reading_edition", at(exact));
  // With the closing quote attached, the search finds the suffix only where it ends a JSON string,
  // so it was not cut short.
  EXPECT_NE(edition.find(suffix + "\""), std::string::npos) << edition;
  // Checks the sum itself, so that the case really stands on the limit; the next one comes to 301.
  EXPECT_EQ(model::utf::character_count(stored_title(exact) + suffix), 300u);
  EXPECT_EQ(
      refused("reading_edition", at(branched("Over", room - added + 1))),
      "The title including the experimental branch name exceeds the Reading Room's 300-character limit. "
      "Shorten the book title before sharing this branch.");
  // A long title of a book that is no branch is shared whole.
  EXPECT_TRUE(call("reading_edition", at(make_project("Long", book_json("", "", std::string(400, 't'))))));
  // Evidence without a branch is not this branch's; evidence with its id is.
  auto source = json::parse(edition);
  // Both IDs sent back further down come from the edition, as a front end would return them, so
  // nothing is assumed about how a branch gets its ID.
  const std::string branch_id = (*source)["source"]["branchId"].as_string();
  EXPECT_EQ(refused("reading_anchors",
                    at(exact, R"("anchors":[],"expectedSource":{"bookId":"book-1","branchId":null})")),
            "This reading evidence belongs to another book or branch.");
  EXPECT_EQ(ok("reading_anchors", at(exact, R"("anchors":[],"expectedSource":{"bookId":")" +
                                                (*source)["source"]["bookId"].as_string() +
                                                R"(","branchId":")" + branch_id + "\"}")),
            "[]");
}

// No project path is sent: the book travels in the arguments, so a draft that is not on disk can
// be used.
TEST_F(WritingDeskCommands, TheContextPackIsOfTheBookPassedIn) {
  // "Skerry" stands three times inside the sentence, which makes it a name; "They" only opens it.
  const std::string text = "They rowed to Skerry, past Skerry, round Skerry.";
  const std::string book = book_json(chapter("c1", "One", paragraph("p1", text)));
  EXPECT_EQ(ok("build_context_pack", R"({"book":)" + book + "}"), R"({"names":["Skerry"],"terms":[]})");
  // Text in place of a book is refused with an error that names the argument.
  EXPECT_NE(refused("build_context_pack", R"({"book":"a book"})").find("book"), std::string::npos);
}

// The bound is two days: today plus two is accepted, today plus three is not, and 9999-12-31 shows
// that a valid but distant date gets the same answer.
TEST_F(WritingDeskCommands, AStatisticsDayFarAheadOfTheComputersCalendarIsRefused) {
  // Counts whole days since 1970-01-01 in UTC, adds the offset and has the calendar code write the
  // date.
  const auto in_days = [](int days) {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return persistence::format_calendar_date(today.time_since_epoch().count() + days);
  };
  const std::string settings = R"("settings":{"minWords":3})";
  EXPECT_TRUE(call("writing_stats_set_settings", "{" + settings + R"(,"today":")" + in_days(2) + "\"}"));
  for (const std::string& far : {in_days(3), std::string("9999-12-31")}) {
    const std::string refusal =
        "The day " + far +
        " is more than two days ahead of this computer's calendar. Check the date on this "
        "computer and try again.";
    // The same refusal must come from all three commands that take a day, whether it is sent as
    // "today" or as the "date" within a delta.
    EXPECT_EQ(refused("writing_stats_set_settings", "{" + settings + R"(,"today":")" + far + "\"}"), refusal);
    EXPECT_EQ(refused("writing_stats_record",
                      R"({"delta":{"date":")" + far +
                          R"(","tz":"","utcOffsetMinutes":0,"wordsAdded":5,"wordsRemoved":0}})"),
              refusal);
    EXPECT_EQ(refused("writing_stats_backfill", R"({"days":[],"today":")" + far + "\"}"), refusal);
  }
  // The refused record carried five added words; a total of 0 shows that they were not stored.
  EXPECT_NE(ok("writing_stats_get", "{}").find(R"("wordsAdded":0)"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::writing_desk_testing

namespace sorvel::writing_desk_testing {
namespace {

// In a branch the ID is put in front of the final ".json", so the branch and its book do not share
// a file name. Elsewhere the name comes back unchanged.
TEST_F(WritingDeskCommands, ABranchKeepsSideFilesOfItsOwn) {
  using persistence::resolve_project_side_file;
  // Outside a project, and in an ordinary one, the name is used as it is.
  fs::create_directories(root() / "loose");
  EXPECT_EQ(*resolve_project_side_file(root() / "loose", "arc-team.json"), root() / "loose/arc-team.json");
  const fs::path book = make_book("Winter");
  // Outside a branch the ending is not checked: "notes.txt" is accepted here, while a name in a
  // branch must end in ".json".
  EXPECT_EQ(*resolve_project_side_file(book, "notes.txt"), book / "notes.txt");

  const auto created = branch_ok(book);
  const fs::path copy = created.project_path;
  const std::string id = created.snapshot.identity.id;
  struct Case {
    const char* name;
    std::string answer;  // a file name, or the refusal
  };
  // Only the last ".json" counts, so "a.b.json" becomes "a.b.", the ID and ".json", and a bare
  // ".json" is enough. The match is case-sensitive, and "json" fails because it has no dot.
  const Case cases[] = {
      {"arc-team.json", "arc-team." + id + ".json"},
      {"arc-log.json", "arc-log." + id + ".json"},
      {".json", "." + id + ".json"},
      {"a.b.json", "a.b." + id + ".json"},
      {"arc-team.JSON", "Invalid ARC sidecar name."},
      {"json", "Invalid ARC sidecar name."},
  };
  for (const auto& c : cases) {
    auto path = resolve_project_side_file(copy, c.name);
    // One comparison serves both outcomes: the file name when a path comes back, the error text
    // when not.
    EXPECT_EQ(path ? path->filename().string() : path.error(), c.answer) << c.name;
    if (path) {
      EXPECT_EQ(path->parent_path(), copy);
    }
  }
}

}  // namespace
}  // namespace sorvel::writing_desk_testing
