// A book's planning record: every rule of its shape in the order it is checked, and the store
// that keeps it under its revision.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "json/text.hpp"
#include "src/persistence/desk/planning_document.hpp"
#include "src/persistence/desk/planning_store.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/support/files.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// A text that does not parse is recorded as a failure, but the test goes on with a default
// json::Value, so a mistyped case fails here and again in the check that uses it.
json::Value parsed(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value();
}

// A valid record with `members` (JSON members, each followed by a comma) put in front.
std::string record(const std::string& members, const std::string& pages = "[]") {
  // Both arguments are pasted as raw JSON, so `members` must end in a comma and `pages` must be a
  // whole value, such as "[]". The revision stays 0.
  return "{" + members + R"("version":1,"revision":0,"pages":)" + pages + "}";
}

// To build a list, callers repeat a piece that ends in a comma and add the last element without
// one. So `repeat(page + ",", 500) + page` holds 501 pages, not 500.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// `extra` holds what follows `purpose` inside the brief and begins with its own comma. Passing
// only `questions` leaves `nextTime` out, which must be refused. `purpose` is not escaped, so it
// has to be valid inside a JSON string as it stands.
std::string brief(const std::string& purpose, const std::string& extra = R"(,"questions":"","nextTime":"")") {
  return record(R"("chapterBriefs":{"c1":{"purpose":")" + purpose + "\"" + extra + "}},");
}

// Everything but the text is valid, so a refusal can only come from the text.
std::string task_text(const std::string& text) {
  return record(R"("revisionTasks":[{"id":"t","sectionId":"c","text":")" + text +
                R"(","completed":false}],)");
}

// As with the task text, only the name varies here; the target of 1 and the other members are
// valid.
std::string goal_name(const std::string& name) {
  return record(R"("revisionGoals":[{"id":"g","name":")" + name +
                R"(","kind":"scenes","target":1,"progress":0,"paused":false}],)");
}

// A document may break several rules at once, and the expected message shows which is checked
// first. The 501 pages all have the ID "a", yet the answer is about the document and not a
// repeated page, so the count is checked before the pages. In the same way 5001 empty tasks are
// too many before any of them lacks an ID.
TEST(PlanningDocument, EachBrokenRuleAnswersItsMessage) {
  const std::string page = R"({"id":"a","title":"","html":""})";
  // This card is valid alone; listed twice in one layout, its repeated Part ID is refused.
  const std::string card = R"({"marker":{"kind":"Part","id":"p","title":"T"},"note":"","private":true})";
  // The task and the goal are left without braces and ID, so that a case can give an ID, an empty
  // one, a repeated one or an extra member.
  const std::string task = R"("sectionId":"c","text":"Fix it","completed":false)";
  const std::string goal = R"("name":"Less","kind":"scenes","target":1,"progress":0,"paused":false)";
  // One character: four bytes in UTF-8 and two units in UTF-16. A limit counted in bytes or in
  // characters would give other answers below: 10,000 of them are 20,000 units and pass as a
  // task's text, and one more makes 20,002.
  const std::string emoji = "\xf0\x9f\x8c\x8a";
  struct Case {
    std::string document;
    const char* message;  // nullptr: valid
  };
  // Numeric limits are tried on both sides. The revision may be 9007199254740991, which is 2^53 -
  // 1, but not one more. A goal name of 498 letters with a space at each end has 500 units and
  // passes; with two at each end it has 502 and fails, though trimming would leave 498.
  const Case cases[] = {
      {record(""), nullptr},
      {R"({"version":1,"revision":0})", "Invalid planning pages."},
      {R"({"version":1,"revision":0,"pages":{}})", "Invalid planning pages."},
      {R"({"version":2,"revision":0,"pages":[]})", "Unsupported planning document."},
      {R"({"version":1,"revision":-1,"pages":[]})", "Unsupported planning document."},
      {R"({"version":1,"revision":1.5,"pages":[]})", "Unsupported planning document."},
      {R"({"version":1,"revision":9007199254740992,"pages":[]})", "Unsupported planning document."},
      {R"({"version":1,"revision":9007199254740991,"pages":[]})", nullptr},
      {record("", "[" + repeat(page + ",", 500) + page + "]"), "Unsupported planning document."},
      {record("", "[" + page + "," + page + "]"), "Invalid planning page."},
      {record("", R"([{"id":"","title":"","html":""}])"), "Invalid planning page ID."},
      {record("", R"([{"id":"a","html":""}])"), "Invalid planning page."},
      // 499 letters and one character outside the Basic Multilingual Plane: 501 units.
      {record("", R"([{"id":"a","title":")" + repeat("x", 499) + emoji + R"(","html":""}])"),
       "Invalid planning page."},
      {record("", R"([{"id":"a","title":")" + repeat("x", 498) + emoji + R"(","html":""}])"), nullptr},
      {record(R"("outlineLayouts":[],)"), "Invalid Part layouts."},
      {record(R"("outlineLayouts":{"a":{"cards":[]}},)"), "Invalid Part order."},
      {record(R"("outlineLayouts":{"a":{"order":[1],"cards":[]}},)"), "Invalid Part anchor."},
      {record(R"("outlineLayouts":{"a":{"order":["p","p"],"cards":[]}},)"), "Duplicate Part anchor."},
      {record(R"("outlineLayouts":{"a":{"order":["p"],"cards":[]},"b":{"order":["p"],"cards":[]}},)"),
       nullptr},
      {record(R"("outlineLayouts":{"a":{"order":[]}},)"), "Invalid Part cards."},
      {record(R"("outlineLayouts":{"a":{"order":[],"cards":[)" + card + "]}},"), nullptr},
      {record(
           R"("outlineLayouts":{"a":{"order":[],"cards":[{"marker":{"kind":"Chapter","id":"p","title":"T"},"note":"","private":true}]}},)"),
       "Invalid Part card."},
      {record(
           R"("outlineLayouts":{"a":{"order":[],"cards":[{"marker":{"kind":"Part","title":"T"},"note":"","private":true}]}},)"),
       "Invalid Part identity."},
      {record(R"("outlineLayouts":{"a":{"order":[],"cards":[)" + card + "," + card + "]}},"),
       "Invalid Part card."},
      {record(R"("revisionTasks":{},)"), "Invalid revision tasks."},
      {record(R"("revisionTasks":[)" + repeat("{},", 5000) + "{}],"), "Too many revision tasks."},
      {record(R"("revisionTasks":[{"id":"",)" + task + "}],"), "Invalid revision task ID."},
      {record(R"("revisionTasks":[{"id":"t",)" + task + "}],"), nullptr},
      {record(R"("revisionTasks":[{"id":"t",)" + task + R"(},{"id":"t",)" + task + "}],"),
       "Invalid revision task."},
      {record(R"("revisionTasks":[{"id":"t","sectionId":"c","text":"   ","completed":false}],)"),
       "Invalid revision task."},
      {record(R"("revisionTasks":[{"id":"t","nodeId":null,)" + task + "}],"), "Invalid revision task."},
      // The text limits count UTF-16 units of the untrimmed text; blank includes no-break spaces.
      {task_text(repeat(emoji, 10000)), nullptr},
      {task_text(repeat(emoji, 10001)), "Invalid revision task."},
      {task_text("\u00a0 \u3000"), "Invalid revision task."},
      {goal_name(" " + repeat("x", 498) + " "), nullptr},
      {goal_name("  " + repeat("x", 498) + "  "), "Invalid revision goal."},
      {record(R"("revisionGoals":[)" + repeat("{},", 500) + "{}],"), "Too many revision goals."},
      {record(R"("revisionGoals":[{"id":"g",)" + goal + "}],"), nullptr},
      {record(
           R"("revisionGoals":[{"id":"g","name":"Less","kind":"scenes","target":0,"progress":0,"paused":false}],)"),
       "Invalid revision goal."},
      {record(
           R"("revisionGoals":[{"id":"g","name":"Less","kind":"words","target":1,"progress":0,"paused":false}],)"),
       "Invalid revision goal."},
      {record(R"("revisionGoals":[{"name":"Less"}],)"), "Invalid revision goal ID."},
      {record(R"("chapterBriefs":[],)"), "Invalid chapter briefs."},
      {brief(repeat("x", 20000)), nullptr},
      {brief(repeat("x", 20001)), "Invalid chapter brief."},
      {brief(repeat(emoji, 10000) + "x"), "Invalid chapter brief."},
      {brief("", R"(,"questions":"")"), "Invalid chapter brief."},
      {record(R"("chapterBriefs":{"":{"purpose":"","questions":"","nextTime":""}},)"),
       "Invalid chapter brief."},
  };
  // The validator returns the first broken rule's message, or nothing for a valid record.
  // `*broken` is read only when the expectation has failed, and then it holds a message. The
  // printed document is cut at 200 bytes because some cases run to tens of thousands.
  for (const auto& c : cases) {
    auto broken = validate_planning_document(parsed(c.document));
    if (c.message == nullptr)
      EXPECT_FALSE(broken) << *broken << " for " << c.document.substr(0, 200);
    else
      EXPECT_EQ(broken.value_or("(valid)"), c.message) << c.document.substr(0, 200);
  }
}

// Gives a test its own project to keep a planning file in; `project_` is empty until SetUp has
// run.
class PlanningStore : public testing::ProjectTest {
 protected:
  // This override replaces the base's set-up, so it has to call that first, before it makes a
  // project.
  void SetUp() override {
    ProjectTest::SetUp();
    project_ = make_project("Lantern");
  }
  fs::path file() const { return project_ / kPlanningFileName; }
  fs::path project_;
};

// A missing file is not an error: it reads as an empty record at revision 0, the number the first
// save must then name as the stored one.
TEST_F(PlanningStore, ANewBookReadsEmptyAndItsFirstSaveCreatesTheFile) {
  auto empty = read_planning_document(project_);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(json::write_compact(*empty), R"({"pages":[],"revision":0,"version":1})");
  // Reading alone must not create the file.
  EXPECT_FALSE(fs::exists(file()));

  // The file is the record sorted and indented by two, byte for byte.
  const std::string fixture =
      test_support::slurp(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/records/writing/planning.json");
  // The save names 0 as the stored revision, so the fixture itself has to carry revision 1.
  auto saved = save_planning_document(project_, parsed(fixture), 0);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(test_support::slurp(file()), fixture);
  auto read = read_planning_document(project_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, parsed(fixture));  // the unknown member "uiSettings" too
}

// A save passes two tests: the revision it names must be the stored one, and the document must
// carry the number after it. With 3 stored, only a document at 4 saved from 3 gets through.
TEST_F(PlanningStore, OnlyTheNextRevisionFromTheStoredOneIsSaved) {
  const auto at = [](int revision) {
    return parsed(R"({"version":1,"pages":[],"revision":)" + std::to_string(revision) + "}");
  };
  // These stop the test on failure, because what follows counts on revision 3 being stored.
  ASSERT_TRUE(save_planning_document(project_, at(1), 0));
  ASSERT_TRUE(save_planning_document(project_, at(2), 1));
  ASSERT_TRUE(save_planning_document(project_, at(3), 2));
  const std::string stored = test_support::slurp(file());
  const std::string stale = "Planning changed in another window. Reopen it before saving.";
  EXPECT_EQ(save_planning_document(project_, at(3), 3).error(), stale);  // revision kept
  EXPECT_EQ(save_planning_document(project_, at(5), 3).error(), stale);  // revision skipped
  EXPECT_EQ(save_planning_document(project_, at(3), 2).error(), stale);  // an older window
  // Adding one to UINT64_MAX wraps round to 0, the document's own revision, so a check of
  // "expected plus one" alone would let this through.
  EXPECT_EQ(save_planning_document(project_, at(0), UINT64_MAX).error(), stale);
  // 4.0 equals the next revision in value but is not written as an integer, so it is refused for
  // its shape and not as stale.
  EXPECT_EQ(save_planning_document(project_, parsed(R"({"version":1,"pages":[],"revision":4.0})"), 3).error(),
            "Unsupported planning document.");
  // None of the five refusals may have touched the file.
  EXPECT_EQ(test_support::slurp(file()), stored);
  EXPECT_TRUE(save_planning_document(project_, at(4), 3));
}

// Four threads save different records from the same revision. Reading the stored revision,
// comparing it and writing must act as one step; otherwise two threads could both see the old
// number and both succeed, one overwriting the other.
TEST_F(PlanningStore, OfTwoWindowsSavingFromOneRevisionOnlyOneSucceeds) {
  for (int round = 0; round < 20; ++round) {
    // Round n saves from n to n + 1, so its winner leaves the number that the next round starts
    // from.
    const std::uint64_t from = static_cast<std::uint64_t>(round);
    std::atomic<int> saved{0};
    std::vector<std::thread> windows;
    // `w` is captured by value because the loop changes it while earlier threads run. The rest is
    // captured by reference and must outlive the threads.
    for (int w = 0; w < 4; ++w)
      windows.emplace_back([&, w] {
        auto document = parsed(R"({"version":1,"pages":[{"id":"w","title":")" + std::to_string(w) +
                               R"(","html":""}],"revision":)" + std::to_string(from + 1) + "}");
        if (save_planning_document(project_, std::move(document), from)) ++saved;
      });
    // Joining comes before the count is read and before the captured variables go out of scope.
    for (auto& window : windows) window.join();
    // Stops at the first bad round: with no winner, later rounds would start from a revision that
    // was never stored.
    ASSERT_EQ(saved.load(), 1) << "round " << round;
  }
  EXPECT_EQ((*read_planning_document(project_))["revision"], json::Value(20));
}

TEST_F(PlanningStore, ARecordAsLargeAsItsLimitsAllowReadsBackAfterItsSave) {
  const auto at = [](int revision, const std::string& pages) {
    return parsed(R"({"version":1,"revision":)" + std::to_string(revision) + R"(,"pages":)" + pages + "}");
  };
  // 34 pages of 2,000,000 characters each: above 64 MB, within the record's own limits.
  const std::string html(2'000'000, 'h');
  // The 34 texts alone make 68,000,000 bytes, more than 64 * 1024 * 1024 = 67,108,864; 33 of them
  // would make 66,000,000 and fall short of it.
  std::string pages = "[";
  for (int i = 0; i < 34; ++i)
    pages += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) + R"(","title":"","html":")" +
             html + "\"}";
  pages += "]";
  ASSERT_TRUE(save_planning_document(project_, at(1, pages), 0));
  auto read = read_planning_document(project_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["pages"].size(), 34u);
  // This save is small, but it must first learn the revision of the large record on disk, so a
  // size limit on that read would show here too.
  EXPECT_TRUE(save_planning_document(project_, at(2, "[]"), 1));
}

// The two files fail at different stages: the first is cut off and is not JSON, the second parses
// but has a version that is not supported.
TEST_F(PlanningStore, ADamagedFileIsReportedAndKept) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{\"pages\": [", "Could not read planning: "},
      {R"({"version":2,"revision":0,"pages":[]})", "Unsupported planning document."},
  };
  for (const auto& c : cases) {
    testing::write_text(file(), c.text);
    auto read = read_planning_document(project_);
    ASSERT_FALSE(read);
    // Only the beginning is compared, as the first message goes on with details of the parse
    // error.
    EXPECT_EQ(read.error().rfind(c.message, 0), 0u) << read.error();
    EXPECT_FALSE(save_planning_document(project_, parsed(record("")), 0));
    // Damage must not be taken for a new book: neither the read nor the refused save may replace
    // the text, which the writer might still recover by hand.
    EXPECT_EQ(test_support::slurp(file()), c.text);
  }
  // A missing project folder is an error, unlike a missing planning file in a project that exists.
  EXPECT_EQ(read_planning_document(root() / "nowhere").error().rfind("Project not found: ", 0), 0u);
}

}  // namespace
}  // namespace sorvel::persistence
