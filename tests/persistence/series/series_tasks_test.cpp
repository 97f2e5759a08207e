// The series list tasks on `series.json`: reading it (missing, damaged), creating, renaming,
// deleting, removing a member with renumbering, and relinking a moved book.
#include "src/persistence/series/series_tasks.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/member_record.hpp"
#include "src/persistence/series/series_list.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// The helpers write and read the registry file directly, so a test can set up a state and inspect
// the result without going through the task it is testing.
class SeriesTasks : public testing::ProjectTest {
 protected:
  // Gives the path only and creates nothing, which lets a test begin with no registry at all.
  fs::path registry() const { return root() / "home" / ".sorvel" / "series.json"; }
  void store(const std::vector<model::Series>& list) { ASSERT_TRUE(write_series_registry(registry(), list)); }
  // Reads the file anew on each call, so the answer is what is on disk and not what a task
  // returned. A failed read is recorded as a test failure and gives an empty list.
  std::vector<model::Series> stored() {
    auto list = read_series_file(registry());
    EXPECT_TRUE(list.ok()) << (list ? "" : list.error());
    return list ? *list : std::vector<model::Series>{};
  }
  // Leaves both optional fields unset. Tests that need a blurb set it on the result or spell out
  // the whole entry.
  static model::SeriesBookRef ref(std::string path, std::uint32_t position) {
    return {std::move(path), position, std::nullopt, std::nullopt};
  }
};

TEST_F(SeriesTasks, WithoutARegistryOnlyCreateSucceeds) {
  auto rows = series_list_task(registry());
  ASSERT_TRUE(rows.ok());
  EXPECT_TRUE(rows->empty());
  EXPECT_EQ(series_get_task(registry(), "x").error(), kSeriesNotFound);
  EXPECT_EQ(series_rename_task(registry(), "x", "N").error(), kSeriesNotFound);
  EXPECT_EQ(series_delete_task(registry(), "x").error(), kSeriesNotFound);
  EXPECT_EQ(series_remove_book_task(registry(), "x", "/b").error(), kSeriesNotFound);
  // None of the calls so far may create the file: listing gives an empty list, and the other four
  // fail with the same text.
  EXPECT_FALSE(fs::exists(registry()));

  // The no-break space counts as blank too, so this name is empty once trimmed. The refusal comes
  // before anything is written.
  EXPECT_EQ(series_create_task(registry(), " \n\u00a0\t").error(), "A series needs a name.");
  EXPECT_FALSE(fs::exists(registry()));
  // The trailing ideographic space is trimmed like the ordinary ones, while the spaces inside the
  // name stay.
  auto made = series_create_task(registry(), "  The Long Road \u3000");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->name, "The Long Road");
  // A UUID in text form is 8-4-4-4-12 digits with four hyphens, 36 characters. Index 14 opens the
  // third group (8 + 1 + 4 + 1) and holds the version digit, so '4' means a random UUID.
  EXPECT_EQ(made->id.size(), 36u);
  EXPECT_TRUE(is_uuid(made->id));
  EXPECT_EQ(made->id[14], '4');
  // Pins the exact bytes of the file: the pretty form of the whole list and nothing after it.
  EXPECT_EQ(testing::read_text(registry()), json::write_pretty(std::vector<model::Series>{*made}));

  // Names need not be unique; the second is appended after the first.
  auto twin = series_create_task(registry(), "The Long Road");
  ASSERT_TRUE(twin.ok());
  EXPECT_NE(twin->id, made->id);
  rows = series_list_task(registry());
  ASSERT_EQ(rows->size(), 2u);
  // A list row carries a count in place of the member books.
  EXPECT_EQ(json::write_compact((*rows)[0]),
            R"({"id":")" + made->id + R"(","name":"The Long Road","bookCount":0})");
  EXPECT_EQ((*rows)[1].id, twin->id);
}

TEST_F(SeriesTasks, RenameAndDeleteChangeOnlyTheirSeries) {
  // The members of "a" are stored out of position order (2, then 1) and it has a World path, so a
  // rename that sorted, renumbered or dropped something would show.
  store({{"a", "A", {ref("/b1", 2), ref("/b2", 1)}, std::string("/world")}, {"b", "B", {}, std::nullopt}});
  auto renamed = series_rename_task(registry(), "a", "  Anew ");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(renamed->name, "Anew");
  // The returned series and the stored one must agree, member for member.
  EXPECT_EQ(renamed->books, stored()[0].books);
  EXPECT_EQ(stored()[0].world_path, std::optional<std::string>("/world"));
  EXPECT_EQ(series_rename_task(registry(), "a", "").error(), "A series needs a name.");
  EXPECT_EQ(series_get_task(registry(), "A").error(), kSeriesNotFound);  // ids are exact
  ASSERT_TRUE(series_delete_task(registry(), "a"));
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].id, "b");
}

TEST_F(SeriesTasks, RemovingAMemberClosesTheGapInPositionOrder) {
  // Only this member exists on disk. The other paths are plain text and can match by text alone.
  const fs::path kept = make_project("Kept");
  // The positions 5, 3, 2, 3 have a gap and a tie. Without the member at 2, sorting gives /y (3),
  // /z (3), /x (5), which are renumbered 1, 2, 3; /y stays before /z because it was stored first.
  store({{"s", "S", {ref("/x", 5), ref("/y", 3), ref(kept.string(), 2), ref("/z", 3)}, std::nullopt}});
  // Named by another path text of the same folder.
  const std::string alias = (kept.parent_path() / "." / kept.filename()).string();
  auto changed = series_remove_book_task(registry(), "s", alias);
  ASSERT_TRUE(changed.ok()) << changed.error();
  const std::vector<model::SeriesBookRef> expected = {ref("/y", 1), ref("/z", 2), ref("/x", 3)};
  EXPECT_EQ(changed->books, expected);
  // The file takes the sorted order as well, not just new numbers in the old order.
  EXPECT_EQ(stored()[0].books, expected);

  const std::string before = testing::read_text(registry());
  // A refused removal must leave the bytes alone, so the renumbering cannot run before the member
  // is found.
  EXPECT_EQ(series_remove_book_task(registry(), "s", "/nowhere").error(),
            "That book is not part of this series.");
  EXPECT_EQ(testing::read_text(registry()), before);
}

// A member is the same text or the same existing folder; the texts of a folder that does not
// exist never match each other.
TEST_F(SeriesTasks, MembersMatchByTextOrByTheFolderTheyName) {
  const fs::path book = make_project("Here");
  // The link has another name but leads to the same folder, so only a comparison on disk can match
  // the two.
  fs::create_symlink(book, root() / "link.bookproj");
  const std::string gone = (root() / "nowhere" / "x.bookproj").string();
  // The first three rows name a folder that does not exist, so one extra slash is enough to make
  // them differ. The next two name an existing folder and match through it, whatever the spelling.
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {gone, gone, true},
      {gone, gone + "/", false},
      {(root() / "nowhere").string() + "//x.bookproj", gone, false},
      {book.string(), book.string() + "/", true},
      {book.string(), (root() / "link.bookproj").string(), true},
      {book.string(), gone, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(series_store::paths_equivalent(c.a, c.b), c.same) << c.a << " | " << c.b;

  store({{"s", "S", {ref(gone, 1)}, std::nullopt}});
  // Removal follows the same rule: the doubled and the trailing slash do not name the stored
  // member, so the entry stays.
  EXPECT_EQ(series_remove_book_task(registry(), "s", (root() / "nowhere").string() + "//x.bookproj/").error(),
            "That book is not part of this series.");
  EXPECT_EQ(stored()[0].books.size(), 1u);
}

// The project rename asks this before it renames: trailing separators never hide a member.
TEST_F(SeriesTasks, SeriesMembershipIgnoresTrailingSeparators) {
  const fs::path book = make_project("Member");
  const std::string gone = (root() / "gone.bookproj").string();
  // The stored text of the missing book ends in a backslash and a slash. Both kinds must be
  // stripped from the stored side as well as from the path asked about.
  store({{"a", "A", {ref("/other", 1)}, std::nullopt},
         {"b", "B", {ref(gone + "\\/", 1), ref(book.string(), 2)}, std::nullopt}});
  // The first three rows can match only as stripped text, because that folder does not exist. The
  // row with "." matches through the existing folder, and the one ending in ".." does not name the
  // member, so it must not match.
  const struct {
    std::string path;
    bool member;
  } cases[] = {
      {gone, true},
      {gone + "/", true},
      {gone + "//", true},
      {(root() / "gone.bookproj" / "..").string(), false},
      {(book.parent_path() / "." / book.filename()).string(), true},
      {(root() / "other.bookproj").string(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_series_member(registry(), c.path), c.member) << c.path;
  // A registry that is not a list answers false here instead of reporting an error, even for a
  // book that was a member a moment ago.
  testing::write_text(registry(), "{}");
  EXPECT_FALSE(is_series_member(registry(), book.string()));
}

TEST_F(SeriesTasks, RelinkRewritesEveryMatchingEntry) {
  const fs::path moved = make_project("Moved");
  // One entry ends in a backslash and the request below ends in a slash, so the match has to
  // ignore trailing separators on both sides.
  store({{"a", "A", {ref("/old/Book.bookproj", 1), ref("/other", 2)}, std::nullopt},
         {"b", "B", {ref("/old/Book.bookproj\\", 4)}, std::nullopt}});
  auto count = relink_series_book_path(registry(), "/old/Book.bookproj/", moved.string());
  ASSERT_TRUE(count.ok()) << count.error();
  // The count is of entries rewritten over the whole registry: one in "a" and one in "b".
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(stored()[0].books[0], ref(moved.string(), 1));
  EXPECT_EQ(stored()[0].books[1], ref("/other", 2));
  // Only the path changes. Position 4 stays 4, since relinking does not renumber as removal does.
  EXPECT_EQ(stored()[1].books[0], ref(moved.string(), 4));

  // No match: nothing checked or written, even for a folder that is not a book.
  const std::string before = testing::read_text(registry());
  EXPECT_EQ(*relink_series_book_path(registry(), "/unknown", "/not/a/book"), 0u);
  // A match whose new folder is not a book: its check's text, and the registry stays.
  EXPECT_EQ(
      relink_series_book_path(registry(), moved.string(), (root() / "missing.bookproj").string()).error(),
      "That project folder could not be found.");
  EXPECT_EQ(testing::read_text(registry()), before);

  // The same text on both sides reads nothing, so even a damaged registry answers 0.
  testing::write_text(registry(), "{}");
  EXPECT_EQ(*relink_series_book_path(registry(), "/same", "/same"), 0u);
}

TEST_F(SeriesTasks, ProjectFolderChecks) {
  const fs::path book = make_project("Checked");
  EXPECT_TRUE(check_book_project_folder(book));
  // The steps below add one missing piece at a time, so each refusal shows which check comes
  // first: the folder name, then the presence of book.json, then its content.
  fs::create_directories(root() / "plain");
  EXPECT_EQ(check_book_project_folder(root() / "plain").error(),
            "That folder is not a Sorvel project (.bookproj).");
  fs::create_directories(root() / "bare.bookproj");
  EXPECT_EQ(check_book_project_folder(root() / "bare.bookproj").error(),
            "That project has no readable book.json file.");
  // Valid JSON but not a valid book, which separates this text from the one for a missing file.
  testing::write_text(root() / "bare.bookproj" / "book.json", "{\"id\":1}");
  EXPECT_EQ(check_book_project_folder(root() / "bare.bookproj").error(),
            "The book file in that project could not be read as a valid book.");
  testing::write_text(root() / "bare.bookproj" / "book.json", testing::book_text());
  // A readable book.json is enough; the folder has no manifest.
  EXPECT_TRUE(check_book_project_folder(root() / "bare.bookproj"));
  // The extension is matched exactly, and a project without a manifest is still refused as a
  // branch's working copy when the folder around it holds the branch record.
  fs::create_directories(root() / "LOUD.BOOKPROJ");
  // The book file is valid, so the upper-case extension is the only possible cause of the refusal.
  testing::write_text(root() / "LOUD.BOOKPROJ" / "book.json", testing::book_text());
  EXPECT_EQ(check_book_project_folder(root() / "LOUD.BOOKPROJ").error(),
            "That folder is not a Sorvel project (.bookproj).");
  // This copy has the right extension and a valid book file. Only branch.json in the folder around
  // it makes it a branch.
  const fs::path branch_copy = root() / "try-out" / "Draft.bookproj";
  fs::create_directories(branch_copy);
  testing::write_text(branch_copy / "book.json", testing::book_text());
  testing::write_text(root() / "try-out" / "branch.json", "{}");
  // Appending an empty path adds a trailing separator, and parent_path() of such a path is the
  // folder itself. The branch record must be looked for one level further up in both spellings.
  for (const fs::path& spelling : {branch_copy, branch_copy / ""}) {
    EXPECT_EQ(check_book_project_folder(spelling).error(),
              "An experimental branch cannot be a canonical series member. Remove it from this series and "
              "review its selected changes from the original book instead.")
        << spelling;
  }
  // A manifest may be absent but not damaged: the same folder passed at the start of the test.
  testing::write_text(book / "manifest.json", "[");
  EXPECT_EQ(check_book_project_folder(book).error(),
            "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
            "project.");
}

TEST_F(SeriesTasks, ADamagedOrPendingRegistryIsNeverWrittenOver) {
  fs::create_directories(registry().parent_path());
  // Three kinds of damage: an object where a list belongs, text after a complete list, and an
  // entry holding nothing but an id and a name. Each must stop the create as well as the read, or
  // the new list would replace what can still be rescued by hand.
  for (const char* damaged : {R"({"id":"s"})", R"([] x)", R"([{"id":"s","name":"N"}])"}) {
    testing::write_text(registry(), damaged);
    EXPECT_EQ(series_list_task(registry()).error(),
              "Your series list file appears to be damaged and could not be read.")
        << damaged;
    EXPECT_FALSE(series_create_task(registry(), "N").ok());
    EXPECT_EQ(testing::read_text(registry()), damaged);
  }
  // White space around the list is not damage.
  testing::write_text(registry(), " [ ]\n\t");
  EXPECT_TRUE(series_list_task(registry()).ok());

  // The transfer file beside the registry blocks writing by its presence. The registry itself is
  // readable, so the refusal below has no other cause.
  testing::write_text(registry().parent_path() / ".world-series-transfer.json", "{}");
  // Calls the writer directly, which shows that the guard sits there and not in a single task.
  EXPECT_EQ(write_series_registry(registry(), {}).error(),
            "Reopen the series to finish its pending World transfer before editing.");
  EXPECT_EQ(testing::read_text(registry()), " [ ]\n\t");
}

TEST_F(SeriesTasks, ARegistryOfAnySizeThatWasWrittenReadsBack) {
  // A member blurb of 9 MB: the registry takes it, so the next task must read it back.
  model::SeriesBookRef member = ref("/b/One.bookproj", 1);
  // 9 * 1024 * 1024 is 9,437,184 bytes in a single field.
  member.blurb = std::string(9 * 1024 * 1024, 'a');
  store({{"s", "Long", {member}, std::nullopt}});
  // Renaming reads the whole list and writes it again, so the large blurb passes through both
  // directions.
  auto renamed = series_rename_task(registry(), "s", "Longer");
  ASSERT_TRUE(renamed.ok()) << renamed.error();
  EXPECT_EQ(renamed->books.at(0).blurb, member.blurb);
}

TEST_F(SeriesTasks, TheMemberFileComesFromTheFirstSeriesHoldingTheBook) {
  // The book is in "First" at position 2 and in "Second" at 7, and list order decides. The first
  // id has braces and capitals, and the record must carry it in lower case without braces.
  const std::vector<model::Series> registry = {
      {"not-a-uuid", "Other", {ref("/elsewhere", 1)}, std::nullopt},
      {"{0B6A5C1E-9F4E-4C43-8E3A-2F1D8F1B7C55}",
       "First",
       {{"/shelf/B.bookproj", 2, std::string("b"), std::nullopt}},
       std::nullopt},
      {"1b6a5c1e-9f4e-4c43-8e3a-2f1d8f1b7c55", "Second", {ref("/shelf/B.bookproj", 7)}, std::nullopt}};
  auto member = member_record_for_book(registry, "/shelf/B.bookproj");
  ASSERT_TRUE(member.ok()) << member.error();
  ASSERT_TRUE(member->has_value());
  EXPECT_EQ(
      json::write_compact(**member),
      R"({"id":"0b6a5c1e-9f4e-4c43-8e3a-2f1d8f1b7c55","name":"First","position":2,"blurb":"b","link":null})");
  // A book in no series is an empty result, not an error.
  EXPECT_FALSE(member_record_for_book(registry, "/nowhere")->has_value());
  // The bad id of "Other" did no harm above. It is an error only when the book asked about belongs
  // to that series.
  EXPECT_EQ(member_record_for_book(registry, "/elsewhere").error(), "Invalid series identity");
}

TEST_F(SeriesTasks, SortedMembersAreStable) {
  // /b and /c share position 3 and must keep their stored order. 4294967295 is the largest 32-bit
  // position, which would sort first if it were treated as a signed number.
  const model::Series s{
      "s", "S", {ref("/a", 5), ref("/b", 3), ref("/c", 3), ref("/d", 4294967295u)}, std::nullopt};
  const auto sorted = sorted_series_members(s);
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].project_path, "/b");
  EXPECT_EQ(sorted[1].project_path, "/c");
  EXPECT_EQ(sorted[2].project_path, "/a");
  EXPECT_EQ(sorted[3].project_path, "/d");
}

// A World save finds the series that share it by the World file as passed or by its canonical
// form; a series without a shared World is never one of them.
TEST_F(SeriesTasks, SeriesThatShareAWorldFile) {
  // The stored path names the World's folder while the save names the world.json inside it, so a
  // path ending in world.json is no match. "/shelf/Shared" matches the file as passed and
  // "/real/Shared" only its canonical form.
  const struct {
    std::optional<std::string> world_path;
    bool uses;
  } cases[] = {
      {"/shelf/Shared", true}, {"/shelf/Shared/", true}, {"/real/Shared", true},
      {"/shelf/Other", false}, {std::nullopt, false},    {"/shelf/Shared/world.json", false},
      // Compared component by component: "." in the middle, doubled or trailing separators and
      // a backslash do not count; ".." is a component of its own and letter case matters.
      {"/shelf/./Shared", true}, {"/shelf//Shared/.", true}, {"/real\\Shared", true},
      {"/shelf/x/../Shared", false}, {"/Shelf/Shared", false},
  };
  for (const auto& c : cases) {
    // A series without a World has no path to print, so the trace names it in words.
    SCOPED_TRACE(c.world_path.value_or("no World"));
    const model::Series series{"s", "S", {}, c.world_path};
    EXPECT_EQ(series_uses_world_file("/shelf/Shared/world.json", "/real/Shared/world.json", series), c.uses);
  }
}

}  // namespace
}  // namespace sorvel::persistence
