// Interrupted operations are finished when a project is loaded; what cannot be finished keeps
// the project closed.
#include "src/persistence/recovery/pending_recoveries.hpp"

#include <gtest/gtest.h>

#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::book_from;
using testing::book_text;
using testing::read_text;
using testing::write_text;

// Adds no members of its own; make_project() and root() come from ProjectTest, and the name groups
// the tests.
class Recoveries : public testing::ProjectTest {};

// The import is killed at one step after another, and the project is loaded after each kill.
// Wherever the kill fell, the load must succeed, the transaction folder must be gone, and book and
// picture must belong together.
TEST_F(Recoveries, AnInterruptedImageImportIsFinishedByTheNextLoad) {
  const fs::path folder = fs::canonical(make_project());
  const std::string old_book = read_text(folder / "book.json");
  const std::string new_book = model::write_book(book_from(book_text(
      R"({"kind":"image","id":"i","assetId":"a","altText":"","caption":"","widthPct":50.0,"align":"center"})")));
  const fs::path transaction = folder / ".manuscript-import-transaction";
  // Two files change as one: the picture is listed without an earlier hash, book.json with the
  // hash of the text it replaces. The same lambda serves the counting run and the killed runs, so
  // step numbers mean the same in both.
  auto import = [&] {
    return commit_file_transaction(transaction, {{"book", folder}},
                                   {{"book", "assets/picture.png", std::nullopt, "PNG bytes"},
                                    {"book", "book.json", content_hash_hex(old_book), new_book}},
                                   {})
        .ok();
  };
  const int steps = testing::count_steps([&] { import(); });
  // With more than 5 steps the loop below has at least the kill points 1 to 5. Without this check
  // a count of 0 or 1 would skip the loop and the test would pass having tried nothing.
  ASSERT_GT(steps, 5);
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  for (int k = 1; k < steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    // Each round starts again from the saved copy, so nothing an earlier kill or load left behind
    // can influence the next kill point.
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    testing::run_killed_at(k, nullptr, import);
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    // The load itself must clear the transaction away, not merely read past it.
    EXPECT_FALSE(fs::exists(transaction));
    const std::string book = read_text(folder / "book.json");
    ASSERT_TRUE(book == old_book || book == new_book);
    // Compares two yes/no answers: the picture is there exactly when the book is the new one. An
    // old book with a stray picture fails, and so does a new book whose picture is missing.
    EXPECT_EQ(fs::exists(folder / "assets" / "picture.png"), book == new_book);
  }
}

// First the quiet case: success with the value false means there was nothing to finish. Then the
// case where recovery must not even begin, because the folder belongs to a branch base.
TEST_F(Recoveries, NothingPendingLoadsAndAnImmutableBaseIsRefused) {
  const fs::path folder = make_project();
  auto none = check_pending_recoveries(folder);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);

  // A base is recognised here by its place: branch/branch.json lies beside branch/base, and the
  // book goes to branch/base/book. The content "{}" is enough for the refusal.
  const fs::path base = root() / "branch" / "base";
  fs::create_directories(base);
  write_text(root() / "branch" / "branch.json", "{}");
  // The rename needs its parent to exist already, so base is created before the project is moved
  // into it.
  fs::rename(folder, base / "book");
  // An empty transaction folder serves as a probe. It must still be there after the load, which
  // shows that the base was refused before any recovery touched the folder.
  fs::create_directories(base / "book" / ".manuscript-import-transaction");
  auto loaded = load_project(base / "book");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(
      loaded.error_text(),
      "Invalid manifest: This folder is part of an immutable branch base. Open the working branch instead.");
  EXPECT_TRUE(fs::exists(base / "book" / ".manuscript-import-transaction"));
}

// Goes through three stages: owners checked against the folders on disk, a load refused while a
// marker cannot be resolved, and the removal of the markers once they all agree.
TEST_F(Recoveries, BranchRecoveryOwnersAreChecked) {
  // The fixture's path is made canonical first, because an owner folder spelled in another way is
  // refused and the good case would fail with it.
  const fs::path book = fs::canonical(make_project());
  fs::create_directories(root() / "world");
  const fs::path world = fs::canonical(root() / "world");
  // The test creates only the World's folder, not world.json, and the check still passes: it is
  // the folder that has to exist in canonical form.
  Owners good{book.string(), (world / "world.json").string(), "book.json", "b", "w", std::nullopt};
  ASSERT_TRUE(check_recovery_owners(good).ok());
  struct Case {
    const char* what;
    Owners owners;
    std::string expected;
  };
  // Works on a fresh copy of the good owners each time, so every case breaks one thing and changes
  // never add up.
  auto with = [&](auto change) {
    Owners o = good;
    change(o);
    return o;
  };
  // The first two cases name the right folders by a detour through "..", so the spelling alone is
  // refused. A bare "world.json" has an empty parent path, which gets a message of its own,
  // different from the one for a wrong file name.
  const Case cases[] = {
      {"a book folder not in canonical form",
       with([&](Owners& o) { o.book_root = book.string() + "/../" + book.filename().string(); }),
       "Recovery owners must use canonical folders"},
      {"a World folder not in canonical form",
       with([&](Owners& o) { o.world_file = (world / ".." / "world" / "world.json").string(); }),
       "Recovery owners must use canonical folders"},
      {"a World file other than world.json",
       with([&](Owners& o) { o.world_file = (world / "w.json").string(); }),
       "Invalid recovery owner identity"},
      {"an empty book id", with([](Owners& o) { o.book_id.clear(); }), "Invalid recovery owner identity"},
      {"a World file without folder", with([](Owners& o) { o.world_file = "world.json"; }),
       "Recovery World parent is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_recovery_owners(c.owners);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), c.expected);
  }
  // Canonical is judged component by component: a trailing separator or a "." does not count.
  EXPECT_TRUE(check_recovery_owners(with([&](Owners& o) { o.book_root = book.string() + "/"; })).ok());
  EXPECT_TRUE(check_recovery_owners(with([&](Owners& o) { o.book_root = book.string() + "/."; })).ok());
  EXPECT_TRUE(
      check_recovery_owners(with([&](Owners& o) { o.world_file = (world / "." / "world.json").string(); })).ok());

  // Without the branch store nothing can be proven: the marker stays and the load is refused.
  Record record{1, "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e", good};
  // Only the book gets the marker at this point; the World's copy follows further down.
  write_text(book / ".branch-recovery.json", json::write_pretty(record));
  auto loaded = load_project(book);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error_text(),
            "Invalid manifest: Finish pending branch recovery before editing this book or World");
  EXPECT_TRUE(fs::exists(book / ".branch-recovery.json"));

  // With every owner's marker in place and the journal gone, the markers are removed.
  write_text(world / ".branch-recovery.json", json::write_pretty(record));
  // The checked owners are passed on to read_recovery_owners, so that call works with folders
  // already proven to be canonical.
  auto owners = check_recovery_owners(good);
  ASSERT_TRUE(owners.ok());
  // Only the first digit of the id differs, while the owners stay the same. That is enough to make
  // it another recovery, and the refusal must leave the markers for their rightful one.
  record.id = "1b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e";
  EXPECT_EQ(read_recovery_owners(record, *owners).error(),
            "Another recovery owns this folder; registration retained");
  record.id = "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e";
  // Despite its name, this call also removes: the markers match the record and no journal folder
  // was made in this test, so both copies go.
  ASSERT_TRUE(read_recovery_owners(record, *owners).ok());
  EXPECT_FALSE(fs::exists(book / ".branch-recovery.json"));
  EXPECT_FALSE(fs::exists(world / ".branch-recovery.json"));
  // The same load that was refused above now passes, since the marker was all that kept the book
  // closed.
  EXPECT_TRUE(load_project(book).ok());
}

// Finishing an interrupted acceptance proves its owners first: as they are now, and each owner
// folder's own marker; anything that does not agree keeps the markers and the journal.
TEST_F(Recoveries, FinishingAnAcceptanceChecksEveryOwner) {
  const fs::path book = fs::canonical(make_project());
  fs::create_directories(root() / "world");
  const fs::path world = fs::canonical(root() / "world");
  const Owners good{book.string(), (world / "world.json").string(), "book.json", "b", "w", std::nullopt};
  // A static local can be used by a lambda that captures nothing. Assigning to it changes what the
  // hook answers on the next call, without setting the hooks again.
  static Owners now;
  now = good;
  // The hooks are shared state outside the fixture; the saved set is put back at the end so that
  // other tests get the usual resolution.
  const RecoveryHooks saved = recovery_hooks();
  RecoveryHooks hooks = saved;
  // Ignores both paths and answers with the owners as the test wants them to be now, so changes of
  // ownership can be played through without real branch data.
  hooks.resolve_branch_owners = [](const fs::path&, const fs::path&) -> Result<Owners> { return now; };
  set_recovery_hooks(hooks);
  const fs::path registry = root() / "series.json";
  const Record record{1, "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e", good};
  Record other = record;
  other.id = "1b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e";
  // The journal lies in the book's folder and carries the record's id. Here it is only a path;
  // whether the folder exists decides the later stages.
  const fs::path journal = book / (".branch-accept-" + record.id);
  write_text(book / ".branch-recovery.json", json::write_pretty(record));

  // The record says book id "b", the resolution now says "moved". No journal exists yet, but the
  // marker is not taken for a leftover: the owners are compared before a missing journal may count
  // as finished.
  now.book_id = "moved";
  EXPECT_EQ(finish_branch_recovery(book, registry).error(),
            "Pending branch recovery owners changed; restore their original paths and scope");
  // The owners are written as one object, keys in the record's order, the series null when none.
  std::string written;
  recovery_owners_serializer(Owners{"/b", "/w/world.json", "book.json", "b", "w", std::nullopt}, written);
  EXPECT_EQ(written, R"({"bookRoot":"/b","worldFile":"/w/world.json","bookFile":"book.json","bookId":"b",)"
                     R"("worldId":"w","seriesId":null})");
  // A book moved away from the path the acceptance recorded: its owners no longer resolve there,
  // and the resolution's own text is the answer.
  Record moved = record;
  moved.owners.book_root = (root() / "moved-away").string();
  write_text(book / ".branch-recovery.json", json::write_pretty(moved));
  // From here the resolution itself fails. Its error must come through word for word, without a
  // prefix, and the marker must stay.
  hooks.resolve_branch_owners = [](const fs::path&, const fs::path&) -> Result<Owners> {
    return make_error("No such file or directory (os error 2)");
  };
  set_recovery_hooks(hooks);
  EXPECT_EQ(finish_branch_recovery(book, registry).error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(fs::exists(book / ".branch-recovery.json"));
  hooks.resolve_branch_owners = [](const fs::path&, const fs::path&) -> Result<Owners> { return now; };
  set_recovery_hooks(hooks);
  // Record and resolved owners agree again, so the refusals that follow can only come from the
  // markers and the journal.
  write_text(book / ".branch-recovery.json", json::write_pretty(record));
  now = good;
  // With a journal present, every owner must hold its marker. The World has none yet, so the
  // acceptance may not be finished.
  fs::create_directory(journal);
  EXPECT_EQ(finish_branch_recovery(book, registry).error(),
            "An affected owner is missing its recovery marker; backups retained");
  // This call starts from the World's folder, whose marker has another id than the book's. Either
  // owner can be the starting point, and both copies are compared.
  write_text(world / ".branch-recovery.json", json::write_pretty(other));
  EXPECT_EQ(finish_branch_recovery(world, registry).error(), "Recovery markers disagree; backups retained");
  // Copies of one recovery are the same text: a path spelled another way is another record.
  Record spelled = record;
  // "world//world.json" leads to the same file as "world/world.json", but the two records differ
  // as text and so they disagree.
  spelled.owners.world_file = world.string() + "//world.json";
  write_text(world / ".branch-recovery.json", json::write_pretty(spelled));
  EXPECT_EQ(finish_branch_recovery(book, registry).error(), "Recovery markers disagree; backups retained");
  EXPECT_TRUE(fs::exists(book / ".branch-recovery.json"));
  EXPECT_TRUE(fs::exists(journal));

  // The journal ended before the markers went: the markers are removed.
  fs::remove(journal);
  // Replaces the differently spelled copy, so both folders hold the same record again and only the
  // journal is gone.
  write_text(world / ".branch-recovery.json", json::write_pretty(record));
  auto finished = finish_branch_recovery(world, registry);
  ASSERT_TRUE(finished.ok()) << finished.error();
  // True means a pending recovery was finished. The call began at the World, yet the book's marker
  // is removed as well; the second call below finds nothing and answers false, which is not an
  // error.
  EXPECT_TRUE(*finished);
  EXPECT_FALSE(fs::exists(book / ".branch-recovery.json"));
  EXPECT_FALSE(fs::exists(world / ".branch-recovery.json"));
  EXPECT_FALSE(*finish_branch_recovery(book, registry));
  set_recovery_hooks(saved);
}

// The journal folder is named by the record's id as stored; a record that cannot name one is
// refused, and clearing it leaves its copies where they are.
TEST_F(Recoveries, TheJournalFolderComesFromAValidRecordOnly) {
  const fs::path book = fs::canonical(make_project());
  fs::create_directories(root() / "world");
  const fs::path world = fs::canonical(root() / "world");
  const Owners owners{book.string(), (world / "world.json").string(), "book.json", "b", "w", std::nullopt};
  // The upper-case id must come back in upper case: it is valid, and the folder name is not
  // normalised. A wrong version is refused even with a good id, and "../elsewhere" is no id at all
  // but a path of two parts.
  const struct {
    std::uint32_t version;
    std::string id;
    std::string journal;  // empty: refused
  } cases[] = {
      {1, "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e", ".branch-accept-0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e"},
      {1, "0B5E9C1E-55A4-4D7E-9A39-2D9A7C1F0D3E", ".branch-accept-0B5E9C1E-55A4-4D7E-9A39-2D9A7C1F0D3E"},
      {2, "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e", ""},
      {1, "../elsewhere", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " version " + std::to_string(c.version));
    const Record record{c.version, c.id, owners};
    auto journal = branch_recovery_journal_dir(record);
    if (!c.journal.empty()) {
      ASSERT_TRUE(journal.ok()) << journal.error();
      // The journal belongs to the book's folder, not to the World's, though the record names
      // both.
      EXPECT_EQ(*journal, book / c.journal);
      continue;
    }
    EXPECT_EQ(journal.error(), "Invalid branch recovery record");
    // Puts a copy in place so that the refused clear has something it could wrongly remove. The
    // copy is taken away afterwards, before the next case.
    write_text(book / ".branch-recovery.json", json::write_compact(record));
    EXPECT_EQ(clear_branch_recovery(record).error(), "Invalid branch recovery record");
    EXPECT_TRUE(fs::exists(book / ".branch-recovery.json"));
    fs::remove(book / ".branch-recovery.json");
  }
}

// The recovery record is read strictly, in its object and its array forms.
TEST_F(Recoveries, TheBranchRecoveryRecordIsReadStrictly) {
  // A bare folder is enough, as read_branch_recovery looks only at the marker in it and needs no
  // project.
  const fs::path folder = root() / "strict";
  fs::create_directories(folder);
  // The quotes are part of the string, because it is spliced into the JSON texts below as a
  // finished value.
  const std::string id = R"("67e55044-10b1-426f-9247-bb680e5fe0c8")";
  const std::string owners =
      R"({"bookRoot":"/b/Book.bookproj","worldFile":"/w/W/world.json","bookFile":"book.json","bookId":"b",)"
      R"("worldId":"w","seriesId":null})";
  // An object may leave out seriesId, which then reads as none, but an array has no names to tell
  // what is missing: five elements are refused where six are expected. For the unknown key in
  // owners, the last brace is cut off and ",note" added, so one "}}" closes both objects.
  const struct {
    const char* what;
    std::string text;
    std::string error;  // a part of the refusal; empty: the record reads
  } cases[] = {
      {"the object form", R"({"version":1,"id":)" + id + R"(,"owners":)" + owners + "}", ""},
      {"owners without seriesId",
       R"({"version":1,"id":)" + id +
           R"(,"owners":{"bookRoot":"/b","worldFile":"/w/world.json","bookFile":"book.json","bookId":"b","worldId":"w"}})",
       ""},
      {"the array forms", "[1," + id + R"(,["/b","/w/world.json","book.json","b","w",null]])", ""},
      {"a record with another key", R"({"version":1,"id":)" + id + R"(,"owners":)" + owners + R"(,"note":1})",
       "unknown field `note`, expected one of `version`, `id`, `owners`"},
      {"owners with another key",
       R"({"version":1,"id":)" + id + R"(,"owners":)" + owners.substr(0, owners.size() - 1) +
           R"(,"note":1}})",
       "unknown field `note`"},
      {"owners without bookId",
       R"({"version":1,"id":)" + id +
           R"(,"owners":{"bookRoot":"/b","worldFile":"/w/world.json","bookFile":"b","worldId":"w"}})",
       "missing field `bookId`"},
      {"owners as an array of five", "[1," + id + R"(,["/b","/w/world.json","book.json","b","w"]])",
       "invalid length 5, expected struct Owners with 6 elements"},
      {"a record as an array of two", "[1," + id + "]",
       "invalid length 2, expected struct Record with 3 elements"},
      {"a record that is text", R"("record")", "expected struct Record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(folder / ".branch-recovery.json", c.text);
    auto read = read_branch_recovery(folder);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      ASSERT_TRUE(read->has_value());
      // Null, a missing key and a null array element all have to end up as no series.
      EXPECT_FALSE((*read)->owners.series_id);
    } else {
      ASSERT_FALSE(read.ok());
      // Every refusal carries the same opening, followed by the parser's words; only the part
      // named in the case is compared, so positions in the text do not matter.
      EXPECT_TRUE(read.error().starts_with("Cannot read pending branch recovery: ")) << read.error();
      EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
  }
}

// A failed write takes back only the copies it reads back as its own record; each copy is
// written under a .branch-marker-<uuid> name and published by a link that never replaces one.
struct RecoveryWrite {
  // The step hook is a plain function that receives nothing but the step's name, so whatever else
  // it needs is kept in static members, set anew for each round.
  static inline fs::path book, world;
  static inline bool replace_book_copy = false;
  static inline std::string other_record;
  // The book's copy is published first, so "publish:synced" comes up once before any marker exists
  // and does nothing. The second time the book's marker is there and the World's is not, which
  // singles out the moment just before the World's link.
  static void hook(const char* step) {
    const std::string s = step;
    // Runs after a marker has been written, so the book's copy is overwritten between its own
    // publication and the World's failure.
    if (s == "branch-recovery-marker-written" && replace_book_copy) {
      write_text(book / ".branch-recovery.json", other_record);
    }
    // The World's copy: someone else's record takes the name just before the link.
    if (s == "publish:synced" && fs::exists(book / ".branch-recovery.json") &&
        !fs::exists(world / ".branch-recovery.json")) {
      write_text(world / ".branch-recovery.json", "someone else's");
    }
  }
};

// Two rounds make the World's copy fail. In the first the book's copy is still the write's own and
// is taken back; in the second it has been replaced meanwhile and must be left alone.
TEST_F(Recoveries, AFailedRecoveryWriteRemovesOnlyItsOwnCopies) {
  const fs::path book = fs::canonical(make_project());
  fs::create_directories(root() / "world");
  const fs::path world = fs::canonical(root() / "world");
  const Owners owners{book.string(), (world / "world.json").string(), "book.json", "b", "w", std::nullopt};
  Record other{1, "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e", owners};
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "the book's copy was replaced meanwhile" : "the book's copy is the write's own");
    // The first round leaves a foreign marker in the World. If it stayed, the hook would find the
    // name taken and the failure would no longer arise just before the link.
    fs::remove(book / ".branch-recovery.json");
    fs::remove(world / ".branch-recovery.json");
    RecoveryWrite::book = book;
    RecoveryWrite::world = world;
    RecoveryWrite::replace_book_copy = replaced;
    RecoveryWrite::other_record = json::write_compact(other);
    // The hook is set only around the write and cleared straight after, so the checks and later
    // tests run without it.
    set_storage_step_hook(&RecoveryWrite::hook);
    auto written = write_branch_recovery(owners);
    set_storage_step_hook(nullptr);
    ASSERT_FALSE(written.ok());
    // The link finds its name taken and reports that error unchanged, instead of replacing the
    // file.
    EXPECT_EQ(written.error(), os_error_text(EEXIST));
    EXPECT_EQ(read_text(world / ".branch-recovery.json"), "someone else's");
    if (replaced) {
      // The other record is valid and names the same owners, so matching owners are not enough to
      // make a copy the write's own.
      EXPECT_EQ(read_text(book / ".branch-recovery.json"), RecoveryWrite::other_record);
    } else {
      EXPECT_FALSE(fs::exists(book / ".branch-recovery.json"));
    }
    // The intermediate names must be gone from both folders as well, even though the write failed
    // halfway.
    for (const fs::path& folder : {book, world}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".branch-marker-")) << entry.path();
      }
    }
  }
}

// The copies are removed in the owners' order, the book's first, also when the World's folder
// sorts before the book's: a clear stopped after one removal leaves the book free.
TEST_F(Recoveries, ClearingRemovesTheBooksCopyFirst) {
  const fs::path book = fs::canonical(make_project());
  fs::create_directories(root() / "A world");
  const fs::path world = fs::canonical(root() / "A world");
  // Makes sure the World really sorts first. Otherwise removal in sorted order would also take the
  // book's copy first and the test could not tell the two apart.
  ASSERT_LT(world, book);
  const Owners owners{book.string(), (world / "world.json").string(), "book.json", "b", "w", std::nullopt};
  auto record = write_branch_recovery(owners);
  ASSERT_TRUE(record.ok()) << record.error();
  // Stops at the first "branch-recovery-marker-removed" step, so exactly one removal has happened
  // when the folders are examined.
  EXPECT_TRUE(testing::run_killed_at(1, "branch-recovery-marker-removed", [&] {
                return clear_branch_recovery(*record).ok();
              }).killed);
  EXPECT_FALSE(fs::exists(book / ".branch-recovery.json"));
  EXPECT_TRUE(fs::exists(world / ".branch-recovery.json"));
  // The book's copy is already gone at this point. Clearing must accept that and go on to the
  // World's, so an interrupted clear can simply be repeated.
  ASSERT_TRUE(clear_branch_recovery(*record).ok());
  EXPECT_FALSE(fs::exists(world / ".branch-recovery.json"));
}

// A folder that does not exist is no error here, and the storage lock is still held after the call
// has returned, while its result is in scope.
TEST_F(Recoveries, ProjectFolderStateHoldsTheLock) {
  auto state = check_project_folder_state(root() / "not-there");
  ASSERT_TRUE(state.ok());
  EXPECT_TRUE(storage_lock_held());
}

}  // namespace
}  // namespace sorvel::persistence
