// The three-way comparison of a branch made from a small book, with edits on both sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "json/text.hpp"
#include "src/persistence/branches/acceptance/branch_comparison.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> summary(const BranchComparison& comparison) {
  std::vector<std::string> out;
  for (const auto& c : comparison.changes) {
    out.push_back(std::string(change_kind_text(c.kind)) + " " + c.label + " = " +
                  std::string(domain::state_word(c.change.state)));
  }
  return out;
}

class BranchComparisonTest : public BranchTest {
 protected:
  Result<BranchComparison> compare(const model::CreatedBranch& created, const fs::path& book) {
    return compare_branch(created.project_path, book, book / "world.json", std::nullopt);
  }
};

TEST_F(BranchComparisonTest, UneditedBranchHasNoChanges) {
  auto book = make_book();
  write_text(book / "desk.json", "{}");
  auto created = branch_ok(book);
  auto first = compare(created, book);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->changes.empty());
  // Left out by rule whether changed or not.
  EXPECT_EQ(first->excluded_files, (std::vector<std::string>{"book/desk.json", "book/manifest.json"}));
  EXPECT_EQ(first->canon_active_draft_id, "draft-1");
  ASSERT_EQ(first->canon_drafts.size(), 1u);
  EXPECT_EQ(first->canon_drafts[0].name, "Draft 1");
  EXPECT_EQ(first->revision, compare(created, book)->revision);
  EXPECT_EQ(write_branch_comparison(*first).rfind(R"({"version":2,"branchId":")", 0), 0u);

  // A save of the canon gives a new revision.
  write_text(book / "notes.txt", "n");
  EXPECT_NE(first->revision, compare(created, book)->revision);
}

// Wiki layouts are matched by their entry: moving a page reports nothing, editing one names it.
TEST_F(BranchComparisonTest, WikiPagesAreMatchedByTheirEntry) {
  auto book = make_book();
  // The fixture's World holds the entry e1.
  edit_json(book / "world.json", [](json::Value& w) {
    w.as_object().insert_or_assign(
        "wikiPages", *json::parse(R"([{"entryId":null,"blocks":[]},{"entryId":"e1","blocks":[]}])"));
  });
  auto created = branch_ok(book);
  const fs::path working = created.project_path;
  edit_json(working / "world.json", [](json::Value& w) {
    auto& pages = w.as_object()["wikiPages"].as_array();
    std::swap(pages[0], pages[1]);
  });
  auto moved = compare(created, book);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_TRUE(moved->changes.empty()) << ::testing::PrintToString(summary(*moved));

  edit_json(working / "world.json", [](json::Value& w) {
    w.as_object()["wikiPages"].as_array()[0].as_object().insert_or_assign(
        "blocks", *json::parse(R"([{"id":"b1","kind":"text"}])"));
  });
  auto edited = compare(created, book);
  ASSERT_TRUE(edited.ok()) << edited.error();
  ASSERT_FALSE(edited->changes.empty());
  for (const auto& c : edited->changes) {
    ASSERT_GE(c.change.path.size(), 2u);
    EXPECT_EQ(c.change.path[1].text, "wiki-entry:e1") << c.label;
  }
}

TEST_F(BranchComparisonTest, EditsOnBothSidesGiveTheirStates) {
  auto book = make_book();
  write_text(book / "assets/cover.png", "png");
  write_text(book / "desk.json", "{}");
  auto created = branch_ok(book);
  const fs::path working = created.project_path;

  // Labels name an item by the branch's own title. Branch: retitle the chapter, change the World's name member "motto", replace the picture,
  // touch the desk (excluded), and bump updatedAt (volatile).
  edit_json(working / "book.json", [](json::Value& b) {
    auto& chapter = b.as_object()["sections"].as_array()[0].as_object();
    chapter.insert_or_assign("title", json::Value("Uno"));
    b.as_object().insert_or_assign("updatedAt", json::Value("later"));
  });
  edit_json(working / "world.json", [](json::Value& w) {
    w.as_object().insert_or_assign("motto", json::Value("branch"));
    w.as_object()["entities"].as_array().push_back(json::Value(json::Object{{"id", json::Value("e2")},
                                                                            {"kind", json::Value("person")},
                                                                            {"name", json::Value("Ana")}}));
  });
  write_text(working / "assets/cover.png", "PNG2");
  write_text(working / "desk.json", R"({"x":1})");
  // Canon: the same motto change made independently, and the chapter retitled otherwise.
  edit_json(book / "world.json", [](json::Value& w) { w.as_object().insert_or_assign("motto", json::Value("branch")); });
  edit_json(book / "book.json", [](json::Value& b) {
    b.as_object()["sections"].as_array()[0].as_object().insert_or_assign("title", json::Value("Eins"));
  });

  auto comparison = compare(created, book);
  ASSERT_TRUE(comparison.ok()) << comparison.error();
  EXPECT_EQ(summary(*comparison),
            (std::vector<std::string>{
                "drafts drafts · drafts › Draft 1 › content › sections › Uno › title = conflict",
                "file assets/cover.png = ready",
                "json world.json · entities › Ana = ready",
                "json world.json · entities › order = ready",
                "json world.json · motto = alreadyApplied",
            }));
  const auto& file_change = comparison->changes[1].change;
  EXPECT_EQ(json::write_compact(file_change.branch.value),
            R"({"bytes":4,"sha256":")" + content_hash_hex("PNG2") + R"("})");
}

TEST_F(BranchComparisonTest, CanonThatIsNoLongerTheOriginalIsRefused) {
  auto book = make_book();
  auto created = branch_ok(book);
  edit_json(book / "book.json", [](json::Value& b) { b.as_object().insert_or_assign("id", json::Value("other")); });
  EXPECT_EQ(compare(created, book).error(),
            "Current canon does not match the branch's original book and World owners");
  EXPECT_EQ(compare_branch(created.project_path, book, book / "world.json", std::string("s1")).error(),
            "The original World's sharing scope changed; resolve its ownership before comparing");
}

// Every draft of a version must read as that version's own book. The open drafts are parsed
// once for the whole comparison; a dormant draft is read and checked on its own.
TEST_F(BranchComparisonTest, DraftManuscriptsMustBeTheirVersionsBook) {
  const std::string list =
      R"({"version":1,"activeDraftId":"draft-1","drafts":[{"id":"draft-1","name":"Draft 1"},)"
      R"({"id":"draft-2","name":"Spare"}]})";
  struct Case {
    const char* name;
    bool dormant_from_branch;  // the branch's dormant draft copies its own book, else the canon's
    bool break_canon;          // the canon's book no longer reads as a book
    const char* error;         // empty: the comparison succeeds
  };
  for (const Case& c : {Case{"branch draft", true, false, ""},
                        Case{"canon draft in the branch", false, false, "A draft manuscript does not match its book owner"},
                        Case{"broken canon", true, true, "A draft manuscript is invalid: "}}) {
    SCOPED_TRACE(c.name);
    auto book = make_book(std::string("Winter ") + c.name);
    auto created = branch_ok(book);
    const fs::path working = created.project_path;
    write_text(working / "drafts.json", list);
    fs::create_directories(working / "drafts");
    write_text(working / "drafts/draft-2.json", read_text((c.dormant_from_branch ? working : book) / "book.json"));
    if (c.break_canon) {
      edit_json(book / "book.json", [](json::Value& b) { b.as_object().insert_or_assign("sections", json::Value(5)); });
    }
    auto comparison = compare(created, book);
    if (*c.error) {
      ASSERT_FALSE(comparison.ok());
      EXPECT_EQ(comparison.error().rfind(c.error, 0), 0u) << comparison.error();
      continue;
    }
    ASSERT_TRUE(comparison.ok()) << comparison.error();
    EXPECT_EQ(summary(*comparison), (std::vector<std::string>{"drafts drafts · drafts › Spare = ready",
                                                               "drafts drafts · drafts › order = ready"}));
  }
}

// A draft list whose text gives a key twice is not read by its last value: the comparison
// never guesses which list or which open draft the author meant.
TEST_F(BranchComparisonTest, ACanonDraftListWithARepeatedKeyIsNotRead) {
  const std::string one = R"({"id":"draft-1","name":"Draft 1"})";
  const struct {
    std::string list;
    const char* error;
  } cases[] = {
      {R"({"version":1,"activeDraftId":"draft-1","drafts":[],"drafts":[)" + one + "]}",
       "duplicate field `drafts`"},
      {R"({"version":1,"activeDraftId":"draft-2","activeDraftId":"draft-1","drafts":[)" + one + "]}",
       "duplicate field `activeDraftId`"},
      {R"({"version":1,"activeDraftId":"draft-1","drafts":[{"id":"draft-1","name":"A","name":"B"}]})",
       "duplicate field `name`"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    auto book = make_book("Lists " + std::to_string(++n));
    auto created = branch_ok(book);
    write_text(book / "drafts.json", c.list);
    auto comparison = compare(created, book);
    ASSERT_FALSE(comparison.ok());
    EXPECT_EQ(comparison.error(), std::string("Cannot compare the draft list: ") + c.error);
  }
}

// The base copy's drafts are read as books too: a dormant draft that was damaged when the branch
// was made stops the comparison even after both sides mended it.
TEST_F(BranchComparisonTest, ADamagedBaseDraftIsInvalid) {
  auto book = make_book();
  write_text(book / "drafts.json",
             R"({"version":1,"activeDraftId":"draft-1","drafts":[{"id":"draft-1","name":"Draft 1"},)"
             R"({"id":"draft-2","name":"Spare"}]})");
  fs::create_directories(book / "drafts");
  write_text(book / "drafts/draft-2.json", R"({"id":"book-1","sections":5})");
  auto created = branch_ok(book);
  const fs::path working = created.project_path;
  write_text(working / "drafts/draft-2.json", read_text(working / "book.json"));
  write_text(book / "drafts/draft-2.json", read_text(book / "book.json"));
  auto comparison = compare(created, book);
  ASSERT_FALSE(comparison.ok());
  EXPECT_EQ(comparison.error().rfind("A draft manuscript is invalid: ", 0), 0u) << comparison.error();
}

// The compare command resolves the owners and compares under one hold of the lock, reading the
// canon book once: its owner checks answer as the owner check and the comparison alone do.
TEST_F(BranchComparisonTest, ComparingWithOwnersKeepsEveryOwnerCheck) {
  struct Case {
    const char* name;
    std::function<void(json::Value&)> edit;  // of the canon book
    bool owner_error;                        // refused as resolving the owners alone refuses it
    const char* error;                       // else: empty when the comparison succeeds
  };
  for (const Case& c : {Case{"unchanged", [](json::Value&) {}, false, ""},
                        Case{"another book", [](json::Value& b) { b.as_object().insert_or_assign("id", json::Value("other")); },
                             false, "Current canon does not match the branch's original book and World owners"},
                        Case{"broken book", [](json::Value& b) { b.as_object().insert_or_assign("sections", json::Value(5)); },
                             true, ""}}) {
    SCOPED_TRACE(c.name);
    auto book = make_book(std::string("Winter ") + c.name);
    auto created = branch_ok(book);
    edit_json(book / "book.json", c.edit);
    SpentParts spent;
    auto comparison = compare_branch_with_owners(created.project_path, registry(), &spent);
    if (c.owner_error) {
      auto owners = resolve_branch_owners(book.string(), registry());
      ASSERT_FALSE(owners.ok());
      EXPECT_EQ(comparison.error(), owners.error());
    } else if (*c.error) {
      EXPECT_EQ(comparison.error(), c.error);
    } else {
      ASSERT_TRUE(comparison.ok()) << comparison.error();
      EXPECT_EQ(write_branch_comparison(*comparison), write_branch_comparison(*compare(created, book)));
    }
  }
}

// The owner check's reading of the canon book is taken only while the file holds its bytes.
TEST_F(BranchComparisonTest, OwnerReadOfTheCanonIsTakenOnlyForTheSameBytes) {
  auto book = make_book();
  auto created = branch_ok(book);
  const std::string bytes = read_text(book / "book.json");
  auto doctored = json::parse(bytes).value();
  const std::string title = doctored["metadata"]["title"].as_string();
  doctored.as_object()["metadata"].as_object().insert_or_assign("title", json::Value("Doctored"));
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "same bytes" : "stale read");
    OwnerBookRead read{same ? bytes : bytes + " ", doctored, nullptr, ""};
    auto comparison = compare_branch(created.project_path, book, book / "world.json", std::nullopt,
                                     {nullptr, nullptr, &read});
    ASSERT_TRUE(comparison.ok()) << comparison.error();
    EXPECT_EQ(comparison->book_title, same ? "Doctored" : title);
  }
}

}  // namespace
}  // namespace sorvel::persistence::testing
