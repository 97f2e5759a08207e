// Entry merge and deletion as the World screen drives them: read, prepare, apply, history and
// undo over a World shared by three books, judged on the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/world/entry_changes/entry_change_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Sets up one World shared by three books and wraps the commands in the order a change needs:
// review() reads and prepares, apply() commits that review, history() lists receipts and undo()
// takes one back. review() leaves its arguments in last_args_ for apply(), so the two must be
// called in that order.
class EntryChangeTest : public WorldCommandTest {
 protected:
  // The base goes first because the folders are made under root(). The series comes last, since it
  // lists the paths of the books made in the loop.
  void SetUp() override {
    WorldCommandTest::SetUp();
    world_folder_ = root() / "shelf/Saga.sorvelworld";
    fs::create_directories(world_folder_);
    write_text(world_file(), referencing_world());
    std::vector<model::Series> series(1);
    series[0].id = "s1";
    series[0].name = "Saga";
    // The series is what ties the books to the World: it holds the World's folder and the path of
    // each book.
    series[0].world_path = world_folder_.string();
    for (int i = 0; i < 3; ++i) {
      const std::string title = "Book " + std::to_string(i + 1);
      books_.push_back(make_project(title, linked_book_text("book-" + std::to_string(i + 1), title)));
      series[0].books.push_back(
          {books_.back().string(), static_cast<std::uint32_t>(i), std::nullopt, std::nullopt});
    }
    write_series(series);
  }
  // Computed from world_folder_ on each call, so a test can aim the helpers at another World by
  // assigning that field.
  fs::path world_file() const { return world_folder_ / "world.json"; }
  fs::path book_file(std::size_t i) const { return books_[i] / "book.json"; }

  // Every file an entry change may write, by path, with its bytes.
  std::map<std::string, std::string> files() const {
    // Holds four files, the World and three books. Comparing two such maps checks their bytes;
    // receipts and recovery markers are outside it and have to be checked by path.
    std::map<std::string, std::string> out{{world_file().string(), read_text(world_file())}};
    for (std::size_t i = 0; i < books_.size(); ++i) out[book_file(i).string()] = read_text(book_file(i));
    return out;
  }

  std::string world_arg() const { return quoted(world_file().string()); }

  // read then prepare; answers the review.
  json::Value review(const std::string& kind, const std::string& request) {
    // The World's text is spliced in as raw JSON, so the expected value is what is on disk at this
    // moment. The stamp that comes back carries the revision and the time which prepare and apply
    // must both repeat.
    json::Value stamp =
        ok(call("world_read_entry_" + kind,
                R"({"worldFile":)" + world_arg() + R"(,"expected":)" + read_text(world_file()) + "}"));
    // Left without its closing brace on purpose: prepare just closes it, while apply first adds
    // the revision and, in some tests, a project path.
    last_args_ = R"({"worldFile":)" + world_arg() + R"(,"sourceRevision":)" +
                 quoted(stamp["revision"].as_string()) + R"(,"request":)" + request + R"(,"preparedAt":)" +
                 quoted(stamp["preparedAt"].as_string());
    app::Answer answer = call("world_prepare_entry_" + kind, last_args_ + "}");
    // Kept as raw text before parsing, for the test that digests the exact bytes sent. A failed
    // prepare clears it, so text from an earlier review cannot linger.
    last_review_ = answer ? *answer : std::string();
    return ok(answer);
  }
  // Only the revision comes from the review passed in; the request and stamp are those of the
  // latest review() call. Passing an older review would pair its revision with newer arguments.
  app::Answer apply(const std::string& kind, const json::Value& review) {
    return call("world_apply_entry_" + kind,
                last_args_ + R"(,"revision":)" + quoted(review["revision"].as_string()) + "}");
  }
  json::Value history(const std::string& kind) {
    return ok(call("world_entry_" + kind + "_history", R"({"worldFile":)" + world_arg() + "}"));
  }
  // Needs nothing from last_args_, so it can be called at any time with a receipt id.
  app::Answer undo(const std::string& kind, const std::string& id) {
    return call("world_undo_entry_" + kind,
                R"({"worldFile":)" + world_arg() + R"(,"receiptId":)" + quoted(id) + "}");
  }

  fs::path world_folder_;
  std::vector<fs::path> books_;
  std::string last_args_;
  std::string last_review_;  // the prepare's answer as the front end receives it
};

std::vector<std::string> strings_equal(const json::Value& v, const std::string& text,
                                       const std::string& at = "") {
  // Whole strings are compared, so an id inside a longer text, such as a link in a description, is
  // not found here. Paths come out depth first, arrays by index and objects in their stored order.
  std::vector<std::string> found;
  if (v.is_string() && v.as_string() == text) found.push_back(at);
  if (v.is_array())
    for (std::size_t i = 0; i < v.as_array().size(); ++i)
      for (auto& p : strings_equal(v.as_array()[i], text, at + "/" + std::to_string(i))) found.push_back(p);
  if (v.is_object())
    for (const auto& [k, m] : v.as_object()) {
      // An id can also be used as a key. The suffix tells that case apart from a string value
      // found at the same path.
      if (k == text) found.push_back(at + "/" + k + " (key)");
      for (auto& p : strings_equal(m, text, at + "/" + k)) found.push_back(p);
    }
  return found;
}

// The outside judge: every JSON Pointer of the review walked in the written World.
int judged_by_python(const fs::path& folder, const json::Value& review, const fs::path& world,
                     const std::string& old_id, const std::string& new_id) {
  // The review is handed over as a file in the given folder, replacing one left there by an
  // earlier call.
  const fs::path review_file = folder / "review.json";
  write_text(review_file, json::write_compact(review));
  // SORVEL_SOURCE_DIR has to be a string literal, since it is joined to its neighbours at compile
  // time. The single quotes keep paths with spaces together and let an empty new_id through as an
  // argument of its own, which the deletion test relies on.
  const std::string command =
      "python3 " SORVEL_SOURCE_DIR "/tests/world/entry_changes/check_entry_change.py '" +
      review_file.string() + "' '" + world.string() + "' '" + old_id + "' '" + new_id + "'";
  return std::system(command.c_str());
}

// With no choices given, the two differing fields stay unresolved and the merge cannot be applied
// yet.
constexpr const char* kMerge = R"({"sourceId":"e-bob","targetId":"e-robert","choices":{}})";
// Keeps the target's name and the source's body, so the survivor is still called Robert.
constexpr const char* kMergeAnswered =
    R"({"sourceId":"e-bob","targetId":"e-robert","choices":{"/entry/name":"target","/entry/body":"source"}})";

TEST_F(EntryChangeTest, AMergeWaitsForItsChoicesThenRepointsEveryPlaceAndUndoGivesTheBytesBack) {
  const auto before = files();
  json::Value open = review("merge", kMerge);
  const json::Value& plan = open["world"];
  std::vector<std::string> unresolved;
  for (const json::Value& p : plan["unresolved"].as_array()) unresolved.push_back(p.as_string());
  // The paths arrive in byte order, body before name.
  EXPECT_EQ(unresolved, (std::vector<std::string>{"/entry/body", "/entry/name"}));
  // This must come before the second review(), which replaces the stored arguments that belong to
  // the open review.
  EXPECT_EQ(error(apply("merge", open)),
            "Resolve every entry change choice and review the exact proposed changes before applying.");
  EXPECT_EQ(files(), before);

  // Answering the choices means preparing again: the request changes, and apply has to be given
  // the same request and the revision made for it.
  json::Value answered = review("merge", kMergeAnswered);
  ASSERT_TRUE(answered["world"]["unresolved"].as_array().empty())
      << json::write_compact(answered["world"]["unresolved"]);
  ASSERT_EQ(answered["manuscripts"].size(), 3u);
  for (const json::Value& m : answered["manuscripts"].as_array()) EXPECT_EQ(m["references"].size(), 1u);
  json::Value done = ok(apply("merge", answered));
  // The judge compares the review with the World on disk, so it has to run while the merge is in
  // place, before the undo below.
  EXPECT_EQ(judged_by_python(root(), answered, world_file(), "e-bob", "e-robert"), 0);
  // The answer's World is the one written, as the file reads back.
  auto written = json::parse(read_text(world_file()));
  ASSERT_TRUE(written);
  // Writing both compactly removes the difference in whitespace and leaves keys, values and their
  // order to compare.
  EXPECT_EQ(json::write_compact(done["world"]), json::write_compact(*written));

  auto world = json::parse(read_text(world_file()));
  ASSERT_TRUE(world);
  // The only e-bob left is the code span, which is no reference, and the aliases list Bob by name.
  EXPECT_EQ(strings_equal(*world, "e-bob"), std::vector<std::string>{}) << read_text(world_file());
  // The search above skips ids inside longer strings, so the code span and the relinked text are
  // looked up in the raw file. The link takes the new id and keeps its label.
  EXPECT_NE(read_text(world_file()).find("`[[e-bob|code]]`"), std::string::npos);
  EXPECT_NE(read_text(world_file()).find("[[e-robert|Dr. Vale]]"), std::string::npos);
  const json::Value& survivor = (*world)["entities"][0];
  EXPECT_EQ(survivor["id"].as_string(), "e-robert");
  EXPECT_EQ(survivor["name"].as_string(), "Robert");
  // The name that lost the choice is not dropped but becomes an alias of the survivor.
  EXPECT_EQ(json::write_compact(survivor["aliases"]), R"(["Bob"])");
  EXPECT_EQ((*world)["entities"].size(), 2u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The quotes in the pattern limit the match to a whole JSON string, which is how a mark on a
    // run holds its entry id.
    EXPECT_EQ(read_text(book_file(i)).find("\"e-bob\""), std::string::npos) << i;
    EXPECT_NE(read_text(book_file(i)).find("\"e-robert\""), std::string::npos) << i;
  }
  // Applying the same review again finds the files changed.
  EXPECT_EQ(error(apply("merge", answered)),
            "The World, manuscript drafts or ownership changed. Review the entry change again.");

  json::Value listed = history("merge");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0]["available"].as_bool());
  // The World and its three books make four.
  EXPECT_EQ(listed[0]["files"].as_uint(), 4u);
  EXPECT_EQ(listed[0]["sourceName"].as_string(), "Bob");
  const std::string id = done["receiptId"].as_string();
  EXPECT_EQ(listed[0]["id"].as_string(), id);
  // The backups are files of their own beside the receipt, named by their content.
  const fs::path record = world_folder_ / ".world-entry-merges" / id;
  // The name is the hash of the bytes before the change, so it can be worked out from the earlier
  // snapshot without opening the receipt.
  EXPECT_TRUE(fs::exists(record / persistence::content_hash_hex(before.at(world_file().string()))));
  EXPECT_TRUE(fs::exists(record / "receipt.json"));

  ok(undo("merge", id));
  EXPECT_EQ(files(), before);
  // An undone change stays listed, marked undone and no longer available, which is why the second
  // undo is refused.
  listed = history("merge");
  EXPECT_TRUE(listed[0]["undone"].as_bool());
  EXPECT_FALSE(listed[0]["available"].as_bool());
  EXPECT_EQ(error(undo("merge", id)), "This entry change cannot be undone from this history record.");
  // The recovery marker belongs to a change in progress; once apply and undo have both finished,
  // none is left in the World's folder.
  EXPECT_FALSE(fs::exists(world_folder_ / ".world-entry-merge-recovery.json"));
}

// The outside judge recomputes the review revision from the review as sent, the request (its
// choices already in the byte order its writer keeps) and the files the apply wrote.
TEST_F(EntryChangeTest, TheReviewRevisionDigestsTheReviewWrittenPretty) {
  const std::string request =
      R"({"sourceId":"e-bob","targetId":"e-robert","choices":{"/entry/body":"source","/entry/name":"target"}})";
  json::Value prepared = review("merge", request);
  // The text exactly as answered, not a rewritten copy, because the digest depends on what was
  // sent.
  const std::string sent = last_review_;
  ok(apply("merge", prepared));
  write_text(root() / "review.json", sent);
  write_text(root() / "request.json", request);
  // The script gets the review, the request and the written World as files, and a zero exit status
  // means its own revision agrees. The apply has to come first, as the World it reads is the
  // changed one.
  const std::string command = "python3 " SORVEL_SOURCE_DIR "/tests/world/entry_changes/review_revision.py '" +
                              (root() / "review.json").string() + "' '" + (root() / "request.json").string() +
                              "' '" + world_file().string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(EntryChangeTest, AReceiptWithAKeyOfAnotherRecordIsRefusedAndTheFilesStay) {
  json::Value done = ok(apply("merge", review("merge", kMergeAnswered)));
  const std::string id = done["receiptId"].as_string();
  const fs::path receipt = world_folder_ / ".world-entry-merges" / id / "receipt.json";
  std::string text = read_text(receipt);
  // Goes in right after the first brace with a trailing comma, so the receipt is still well-formed
  // JSON and the unknown key is the sole objection.
  text.insert(text.find('{') + 1, "\n  \"worldRevision\": \"x\",");
  write_text(receipt, text);
  // Taken after the merge and before the undo: a refused undo must leave the merged state, not the
  // original one.
  const auto after = files();
  EXPECT_NE(error(undo("merge", id)).find("unknown field `worldRevision`"), std::string::npos);
  EXPECT_EQ(files(), after);
}

// A saved file that the inspection read but that is no World or manuscript (a book's manifest)
// disagrees with its owner; one it never read has lost its owner. Nothing is touched.
TEST_F(EntryChangeTest, AnUndoOfAFileThatIsNoManuscriptIsRefusedAndTheFilesStay) {
  json::Value done = ok(apply("merge", review("merge", kMergeAnswered)));
  const std::string id = done["receiptId"].as_string();
  const fs::path receipt = world_folder_ / ".world-entry-merges" / id / "receipt.json";
  const std::string stored = read_text(receipt);
  const auto after = files();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"manifest.json", "Entry change history disagrees with the current owner or content."},
      {"notes.json", "Entry change backup no longer has a native owner."},
  };
  for (const auto& [path, message] : cases) {
    // Each case edits a fresh parse of the stored receipt, so the first path does not carry over
    // into the second.
    json::Value edited = *json::parse(stored);
    json::Value* book = nullptr;
    // There is no break, so the last file not owned by the World is the one edited. Any of the
    // books would serve.
    for (json::Value& file : edited.as_object()["files"].as_array())
      if (file["owner"].as_string() != "world") book = &file;
    // A fatal check, because the pointer is dereferenced on the next line.
    ASSERT_NE(book, nullptr) << stored;
    book->as_object()["path"] = json::Value(path);
    write_text(receipt, json::write_pretty(edited));
    EXPECT_EQ(error(undo("merge", id)), message) << path;
  }
  EXPECT_EQ(files(), after);
}

// A stored receipt is parsed before it is read: a key outside the receipt's or its files' own is
// refused in the reader's words alone, by the history and by the undo, and nothing is touched.
TEST_F(EntryChangeTest, AReceiptOrItsFileWithAKeyOfItsOwnIsRefusedWithoutAPosition) {
  json::Value done = ok(apply("merge", review("merge", kMergeAnswered)));
  const std::string id = done["receiptId"].as_string();
  const fs::path receipt = world_folder_ / ".world-entry-merges" / id / "receipt.json";
  const std::string stored = read_text(receipt);
  // The first anchor is the receipt's opening brace. The second is the first entry of its file
  // list and depends on the receipt's pretty layout: a line break and four spaces before the
  // brace.
  const struct {
    const char* where;  // the receipt text the extra key follows
    const char* error;
  } cases[] = {
      {"{",
       "unknown field `extra`, expected one of `history`, `version`, `id`, `sourceRevision`, "
       "`afterRevision`, `reviewRevision`, `sourceId`, `sourceName`, `targetId`, `preparedAt`, "
       "`files`, `undone`"},
      {"\"files\": [\n    {", "unknown field `extra`, expected one of `owner`, `path`, `before`, `after`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::string text = stored;
    const std::size_t at = text.find(c.where);
    ASSERT_NE(at, std::string::npos) << stored;
    // The added key ends in a comma because the object's own first key follows it.
    text.insert(at + std::strlen(c.where), "\"extra\": 1,");
    write_text(receipt, text);
    const auto after = files();
    EXPECT_EQ(error(undo("merge", id)), c.error);
    // The history does not skip a receipt it cannot read: the whole listing answers with that
    // receipt's error.
    EXPECT_EQ(
        error(call("world_entry_merge_history", R"({"worldFile":)" + quoted(world_file().string()) + "}")),
        c.error);
    EXPECT_EQ(files(), after);
  }
}

TEST_F(EntryChangeTest, OnlyTheReceiptsOwnSpellingOfItsIdentityUndoesIt) {
  json::Value answered = review("merge", kMergeAnswered);
  ASSERT_TRUE(answered["world"]["unresolved"].as_array().empty())
      << json::write_compact(answered["world"]["unresolved"]);
  const std::string id = ok(apply("merge", answered))["receiptId"].as_string();
  std::string upper = id;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, and a plain char may be negative.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const fs::path merges = world_folder_ / ".world-entry-merges";
  const auto applied = files();
  // Another spelling names another record folder, which does not exist.
  for (const std::string& other : {upper, "{" + id + "}", "urn:uuid:" + id}) {
    SCOPED_TRACE(other);
    // The answer is the system's missing-file text, not the invalid-identity message that
    // "not-an-id" gets further down: these spellings pass as identities and fail when the record
    // is opened. The upper-case one counts on a file system that tells case apart.
    EXPECT_EQ(error(undo("merge", other)), persistence::os_error_text(ENOENT));
  }
  // A folder of that spelling holding the record is still not the receipt's own identity.
  fs::copy(merges / id, merges / upper, fs::copy_options::recursive);
  // The folder is now found, but the receipt copied into it still holds the lower-case id, and the
  // two must match exactly.
  EXPECT_EQ(error(undo("merge", upper)), "This entry change cannot be undone from this history record.");
  EXPECT_EQ(files(), applied);
  // The history reads that name as an identity, and then finds the receipt is not its own.
  EXPECT_EQ(error(call("world_entry_merge_history", R"({"worldFile":)" + world_arg() + "}")),
            "Entry change history has a conflicting identity.");
  // The history goes through the folders by name, so a single folder that is no identity stops the
  // listing even though the real record is intact.
  fs::rename(merges / upper, merges / "not-an-id");
  EXPECT_EQ(error(call("world_entry_merge_history", R"({"worldFile":)" + world_arg() + "}")),
            "An entry change history folder has an invalid identity.");
  fs::rename(merges / "not-an-id", merges / upper);
  // The stray copy goes away and the real record stays, ready for the undo at the end.
  fs::remove_all(merges / upper);
  // No such folder exists any more, yet the message is about the identity: its form is judged
  // before the disk is consulted.
  EXPECT_EQ(error(undo("merge", "not-an-id")), "Invalid entry change history identity.");
  // The refusals above used nothing up; the receipt's own spelling still undoes the change, once.
  EXPECT_EQ(ok(undo("merge", id))["receiptId"].as_string(), id);
  EXPECT_EQ(error(undo("merge", id)), "This entry change cannot be undone from this history record.");
}

// A journal that is still there after a successful commit is recovery's: the apply answers the
// commit's own success and leaves the markers for that recovery.
TEST_F(EntryChangeTest, ACommitWhoseJournalStaysAnswersItsOwnResultAndKeepsTheMarkers) {
  json::Value answered = review("merge", kMergeAnswered);
  // Static so that the hook's lambda can use them without a capture. Static values outlive one run
  // of the test, so both are set afresh before the hook is installed.
  static fs::path folder, journal;
  folder = world_folder_;
  journal.clear();
  persistence::set_storage_step_hook([](const char* step) {
    const std::string_view at(step);
    // The journal's name is learned at the commit step by prefix. The recovery marker,
    // .world-entry-merge-recovery.json, has the same prefix but is a file, hence the directory
    // test; the history folder .world-entry-merges has an s where the prefix has a hyphen and does
    // not match.
    if (at == "commit:committed")
      for (const auto& e : fs::directory_iterator(folder))
        if (e.is_directory() && e.path().filename().string().starts_with(".world-entry-merge-"))
          journal = e.path();
    // Puts a folder back under the journal's name after the transaction is retired, which looks to
    // the code that follows like a journal that could not be removed.
    if (at == "transaction:retired" && !journal.empty()) fs::create_directory(journal);
  });
  const auto before = files();
  app::Answer applied = apply("merge", answered);
  // The hook is global, so it is taken off before the first fatal check can leave the test and
  // pass it on to the next one.
  persistence::set_storage_step_hook(nullptr);
  // If no journal was seen, nothing was put back, and the checks below would prove nothing about a
  // journal that stays.
  ASSERT_FALSE(journal.empty());
  EXPECT_FALSE(ok(applied)["receiptId"].as_string().empty());
  EXPECT_NE(files(), before);
  EXPECT_TRUE(fs::is_directory(journal));
  // The markers stand in the World's folder and in a book's own folder; both must survive for
  // recovery to find.
  EXPECT_TRUE(fs::exists(world_folder_ / ".world-entry-merge-recovery.json"));
  EXPECT_TRUE(fs::exists(books_[0] / ".world-entry-merge-recovery.json"));
}

// The open book comes back as its record, keys in their declared order: the folder, then the book.
TEST_F(EntryChangeTest, TheOpenBookComesBackWithItsFolderFirst) {
  json::Value answered = review("merge", kMergeAnswered);
  // Starts with a comma because it is appended to arguments whose object is still open; the same
  // piece serves the apply and the undo.
  const std::string project = R"(,"projectPath":)" + quoted(books_[1].string());
  app::Answer applied =
      call("world_apply_entry_merge",
           last_args_ + R"(,"revision":)" + quoted(answered["revision"].as_string()) + project + "}");
  ASSERT_TRUE(applied) << applied.error();
  // Looked for in the raw answer, since the order of keys is the point: byte order would put book
  // before projectPath. The folder is expected in canonical form, with links resolved.
  const std::string opened =
      R"("book":{"projectPath":)" + quoted(fs::canonical(books_[1]).string()) + R"(,"book":{)";
  EXPECT_NE(applied->find(opened), std::string::npos) << *applied;
  const std::string id = ok(applied)["receiptId"].as_string();
  app::Answer undone = call("world_undo_entry_merge", R"({"worldFile":)" + world_arg() + R"(,"receiptId":)" +
                                                          quoted(id) + project + "}");
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_NE(undone->find(opened), std::string::npos) << *undone;
  EXPECT_NE(ok(undone)["book"]["book"]["id"].as_string(), "");
}

// The World is written as the generic value it was edited as: every object's keys in byte order,
// the branch record the branch book puts in it too.
TEST_F(EntryChangeTest, TheChangedWorldKeepsEveryObjectInKeyOrder) {
  const fs::path solo = make_project("Solo", persistence::testing::book_text());
  write_text(solo / "world.json", referencing_world());
  auto created = make_branch(solo);
  ASSERT_TRUE(created) << created.error();
  // From here world_file() and world_arg() mean the branch's World, while books_ still lists the
  // three books from SetUp, so files() would mix the two and is not used here.
  world_folder_ = created->project_path;
  ok(apply("merge", review("merge", kMergeAnswered)));
  const std::string written = read_text(world_file());
  auto parsed = json::parse(written);
  ASSERT_TRUE(parsed);
  // Parsing and writing again must give the same bytes, so the file already has the order and
  // layout the generic writer produces.
  EXPECT_EQ(written, json::write_pretty(*parsed));
  const json::Value& branch = (*parsed)["experimentalBranch"];
  ASSERT_TRUE(branch.is_object()) << written;
  // Checks the branch record in the text itself: baseBookId must be the first key after its
  // opening brace.
  EXPECT_NE(written.find("\"experimentalBranch\": {\n    \"baseBookId\": "), std::string::npos) << written;
}

// Both read commands run one read: the same stamp serves either kind. While an editing session
// runs, every one of the ten commands is refused and no file changes.
TEST_F(EntryChangeTest, OneStampForBothKindsAndEveryCommandWaitsForTheSession) {
  const std::string read =
      R"({"worldFile":)" + world_arg() + R"(,"expected":)" + read_text(world_file()) + "}";
  // Identical arguments go to both commands, so any difference in the revision would come from the
  // kind of change.
  EXPECT_EQ(ok(call("world_read_entry_merge", read))["revision"].as_string(),
            ok(call("world_read_entry_delete", read))["revision"].as_string());
  const auto before = files();
  // The revisions "r" and "v" and the receipt "x" are made up. The session has to be checked
  // before any of them, or a command would answer with another error.
  const std::string head = R"({"worldFile":)" + world_arg() + R"(,"sourceRevision":"r","request":)";
  const std::string at = R"(,"preparedAt":"2026-03-01T09:00:00Z")";
  const std::string merge = head + kMerge + at;
  // The delete request in positional form: an array holding just the entry id.
  const std::string remove = head + R"(["e-bob"])" + at;
  const std::string undo_args = R"({"worldFile":)" + world_arg() + R"(,"receiptId":"x","projectPath":null})";
  const std::pair<const char*, std::string> commands[] = {
      {"world_read_entry_merge", read},
      {"world_read_entry_delete", read},
      {"world_prepare_entry_merge", merge + "}"},
      {"world_prepare_entry_delete", remove + "}"},
      {"world_apply_entry_merge", merge + R"(,"revision":"v"})"},
      {"world_apply_entry_delete", remove + R"(,"revision":"v"})"},
      {"world_entry_merge_history", R"({"worldFile":)" + world_arg() + "}"},
      {"world_entry_delete_history", R"({"worldFile":)" + world_arg() + "}"},
      {"world_undo_entry_merge", undo_args},
      {"world_undo_entry_delete", undo_args},
  };
  // Hosting counts as a running session; the role goes back to Idle after the loop.
  collab().role = app::CollabRole::Host{};
  for (const auto& [command, args] : commands)
    EXPECT_EQ(error(call(command, args)),
              "Finish the editing session before reviewing or replacing saved project data")
        << command;
  collab().role = app::CollabRole::Idle{};
  EXPECT_EQ(files(), before);
}

TEST_F(EntryChangeTest, ADeletionCutsLinksKeepsTextAndUndoRestoresIt) {
  const auto before = files();
  json::Value open = review("delete", R"({"entryId":"e-bob"})");
  EXPECT_TRUE(open["world"]["blockers"].as_array().empty()) << json::write_compact(open["world"]["blockers"]);
  const std::string id = ok(apply("delete", open))["receiptId"].as_string();
  // The empty last argument tells the judge that no entry takes the removed one's place.
  EXPECT_EQ(judged_by_python(root(), open, world_file(), "e-bob", ""), 0);
  auto world = json::parse(read_text(world_file()));
  ASSERT_TRUE(world);
  // What still names the entry is exactly what the review listed as kept.
  std::vector<std::string> retained;
  for (const json::Value& r : open["world"]["retained"].as_array()) retained.push_back(r["path"].as_string());
  // The review lists what it keeps in its own order, the field first. The search below walks keys
  // in stored order, so boards come before entities, and it marks the accounts entry as a key; the
  // same four places appear in both.
  EXPECT_EQ(retained,
            (std::vector<std::string>{"/entities/1/fields/lord", "/boards/0/nodes/0/entityId",
                                      "/wikiPages/0/entryId", "/worldBuilding/accountsByEntry/e-bob"}));
  EXPECT_EQ(strings_equal(*world, "e-bob"),
            (std::vector<std::string>{"/boards/0/nodes/0/entityId", "/entities/1/fields/lord",
                                      "/wikiPages/0/entryId", "/worldBuilding/accountsByEntry/e-bob (key)"}));
  // Four backslashes here are two in the file, which JSON reads as one: the text left behind is
  // the link's label with a backslash before its dot.
  EXPECT_NE(read_text(world_file()).find("Held by Dr\\\\. Vale"), std::string::npos);
  // The board node keeps its entityId, as listed above, and is flagged as orphaned instead of
  // being removed.
  EXPECT_TRUE((*world)["boards"][0]["nodes"][0]["orphaned"].as_bool());
  EXPECT_EQ((*world)["relations"].size(), 0u);
  // A null find means that the key itself is gone, not that it holds an empty list.
  EXPECT_EQ((*world)["events"][0].find("entities"), nullptr);
  EXPECT_EQ((*world)["entities"][1].find("parentId"), nullptr);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string book = read_text(book_file(i));
    // The mark is gone while the marked word stays: "e-bob" was the reference and "Bob" is the
    // manuscript's own text.
    EXPECT_EQ(book.find("\"e-bob\""), std::string::npos);
    EXPECT_NE(book.find("\"Bob\""), std::string::npos);
  }
  EXPECT_EQ(history("merge").size(), 0u);
  ASSERT_EQ(history("delete").size(), 1u);
  // A deletion has no survivor, so its target is an empty string.
  EXPECT_EQ(history("delete")[0]["targetId"].as_string(), "");
  // The kinds keep separate histories, so a deletion's receipt cannot be undone as a merge. The
  // correct undo afterwards shows that the attempt did no harm.
  EXPECT_FALSE(undo("merge", id));
  ok(undo("delete", id));
  EXPECT_EQ(files(), before);
}

// A link written without a label is one the reader follows all the same: a merge points it at the
// survivor, and a deletion leaves the name it showed.
TEST_F(EntryChangeTest, ABareLinkNeverPointsAtTheRemovedEntry) {
  ok(apply("merge", review("merge", kMergeAnswered)));
  auto world = json::parse(read_text(world_file()));
  ASSERT_TRUE(world);
  // Three forms side by side: the labelled link gets the new id and keeps Bob as its label, the
  // bare link gets the new id alone, and the code span is left as it was.
  EXPECT_EQ((*world)["description"].as_string(),
            "The tale of [[e-robert|Bob]], told as [[e-robert]], and `[[e-bob|code]]`.");
  json::Value deletion = review("delete", R"({"entryId":"e-robert"})");
  EXPECT_TRUE(deletion["world"]["blockers"].as_array().empty())
      << json::write_compact(deletion["world"]["blockers"]);
  ok(apply("delete", deletion));
  world = json::parse(read_text(world_file()));
  ASSERT_TRUE(world);
  // The labelled link leaves its label, Bob, while the bare one has none and leaves the entry's
  // name, Robert. The code span is untouched again.
  EXPECT_EQ((*world)["description"].as_string(), "The tale of Bob, told as Robert, and `[[e-bob|code]]`.");
}

// Every form the book reader takes names the entry: a run and a list item in positional form, a
// footnote, a chapter of a Volume and of a box-set book; a heading without runs names nothing.
TEST_F(EntryChangeTest, ADeletionFindsTheEntryInEveryPlaceAndFormOfTheManuscript) {
  // The second run is positional: counting from 0, its text is at index 2 and its entry id at
  // index 17, which gives the path ending in runs/1/17 below. The table cell holds the same
  // letters as plain text, so it must be neither listed nor changed.
  const std::string chapter =
      R"({"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[)"
      R"({"kind":"paragraph","id":"p1","runs":[{"text":"Bob","worldRef":"e-bob"},)"
      R"([null,null," met",null,null,null,null,null,null,null,null,)"
      R"(null,null,null,null,null,null,"e-bob",null,null,null,null]]},)"
      R"({"kind":"heading","id":"h1","level":2,"text":"Plain"},)"
      R"({"kind":"List","id":"l1","listType":"numbered","items":[[[{"text":"listed","worldRef":"e-bob"}]]]},)"
      R"({"kind":"Footnote","id":"fn1","marker":"1","content":[{"text":"noted","worldRef":"e-bob"}]},)"
      R"({"kind":"Table","id":"t1","headers":["Name"],"rows":[["e-bob"]]}]})";
  // A chapter with a single marked run. The text differs per call, so that each place can be
  // recognised in the written book.
  const auto one_chapter = [](const std::string& id, const std::string& text) {
    return R"({"kind":"chapter","id":")" + id +
           R"(","title":"T","labels":[],"nodes":[{"kind":"paragraph",)"
           R"("id":"p-)" +
           id + R"(","runs":[{"text":")" + text + R"(","worldRef":"e-bob"}]}]})";
  };
  std::string book = linked_book_text("book-1", "Book 1");
  const std::size_t from = book.find(R"("sections":[)");
  // The cut runs up to the comma before the next key, so the old list's closing bracket goes too
  // and the replacement has to bring its own.
  const std::size_t to = book.find(R"(,"activeStyleProfileId")");
  book.replace(from, to - from,
               R"("sections":[)" + chapter +
                   R"(,{"kind":"Part","id":"pt","title":"P"},)"
                   R"({"kind":"Volume","id":"v1","title":"Two","sections":[)" +
                   one_chapter("c2", "vol") + "]}]");
  // A replacement of length 0 is an insertion; the new key goes before createdAt and therefore
  // ends in a comma.
  book.replace(
      book.find(R"("createdAt")"), 0,
      R"("boxSetBooks":[{"id":"bx1","title":"Shore","sections":[)" + one_chapter("bx1c1", "boxed") + "]}],");
  // Makes sure the hand-made text is a book the reader accepts; otherwise a failure below could be
  // the test's own mistake.
  const auto readable = model::deserialize_book(book);
  ASSERT_TRUE(readable) << readable.error();
  write_text(book_file(0), book);

  json::Value open = review("delete", R"({"entryId":"e-bob"})");
  std::vector<std::string> paths;
  // The other two books have one reference each, so this picks out the first book without relying
  // on the order of the manuscripts.
  for (const json::Value& m : open["manuscripts"].as_array())
    if (m["references"].size() > 1)
      for (const json::Value& r : m["references"].as_array()) paths.push_back(r["path"].as_string());
  // The Part takes index 1, which puts the Volume at sections/2. The heading at nodes/1 is missing
  // because it has no runs, and the box-set book follows the main sections.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "/sections/0/nodes/0/runs/0/worldRef", "/sections/0/nodes/0/runs/1/17",
                       "/sections/0/nodes/2/items/0/0/0/worldRef", "/sections/0/nodes/3/content/0/worldRef",
                       "/sections/2/sections/0/nodes/0/runs/0/worldRef",
                       "/boxSetBooks/0/sections/0/nodes/0/runs/0/worldRef"}));
  ok(apply("delete", open));
  const std::string written = read_text(book_file(0));
  // The reader must still accept the result, including the positional run whose place 17 has lost
  // its id.
  auto read = model::deserialize_book(written);
  ASSERT_TRUE(read) << read.error();
  // Only the table's cell text still says "e-bob": no mark is left, and every text stays.
  auto parsed = json::parse(written);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(strings_equal(*parsed, "e-bob"), (std::vector<std::string>{"/sections/0/nodes/4/rows/0/0"}));
  // With the quotes, each text has to survive as a complete string value, not as part of another.
  for (const char* text : {"\"Bob\"", "\" met\"", "\"listed\"", "\"noted\"", "\"vol\"", "\"boxed\""})
    EXPECT_NE(written.find(text), std::string::npos) << text;
}

TEST_F(EntryChangeTest, ASaveAfterTheChangeMakesItsUndoUnavailable) {
  const std::string id = ok(apply("merge", review("merge", kMergeAnswered)))["receiptId"].as_string();
  std::string saved = read_text(world_file());
  // Six characters are replaced: the four letters of Saga and both quotes. The file stays valid
  // JSON and just its content differs from what the merge wrote.
  saved.replace(saved.find("\"Saga\""), 6, "\"Saga!\"");
  write_text(world_file(), saved);
  // Availability follows the files as they are now, so the history already shows what the undo
  // would answer.
  EXPECT_FALSE(history("merge")[0]["available"].as_bool());
  EXPECT_EQ(error(undo("merge", id)),
            "The World, drafts or ownership changed after this entry change. Undo would replace newer work; "
            "originals remain in entry change history.");
}

TEST_F(EntryChangeTest, TheHistoryIsNewestFirstByThePreparedTextNotItsInstant) {
  // 10:00+02:00 is 08:00 UTC, earlier than 09:00Z, but the texts are compared as bytes: it
  // lists first. Equal texts list the larger id first.
  ok(apply("merge", review("merge", kMergeAnswered)));
  auto set_prepared = [&](const std::string& id, const std::string& at) {
    const fs::path receipt = world_folder_ / ".world-entry-merges" / id / "receipt.json";
    std::string text = read_text(receipt);
    // The pattern is 15 characters long, so k is the first character of the stored time; the
    // replacement runs up to the closing quote. The space after the colon comes from the receipt's
    // pretty form.
    const auto k = text.find("\"preparedAt\": \"") + 15;
    text.replace(k, text.find('"', k) - k, at);
    write_text(receipt, text);
  };
  json::Value once = history("merge");
  ASSERT_EQ(once.size(), 1u);
  const std::string first = once[0]["id"].as_string();
  // Undoing restores the two entries, so the same merge can be reviewed and applied again for a
  // second receipt. The undone one stays in the list.
  ok(undo("merge", first));
  ok(apply("merge", review("merge", kMergeAnswered)));
  std::string second;
  const json::Value twice = history("merge");
  // The order is what this test is about, so the second receipt is found as the one that is not
  // the first and not by its position.
  for (const json::Value& item : twice.as_array())
    if (item["id"].as_string() != first) second = item["id"].as_string();
  set_prepared(first, "2026-03-01T09:00:00Z");
  set_prepared(second, "2026-03-01T10:00:00+02:00");
  json::Value listed = history("merge");
  ASSERT_EQ(listed.size(), 2u);
  // At the hour, the byte 1 of 10:00 is greater than the 0 of 09:00, so the second receipt leads
  // although its instant is an hour earlier.
  EXPECT_EQ(listed[0]["id"].as_string(), second);
  EXPECT_EQ(listed[1]["id"].as_string(), first);
  set_prepared(first, "2026-03-01T09:00:00Z");
  set_prepared(second, "2026-03-01T09:00:00Z");
  listed = history("merge");
  ASSERT_EQ(listed.size(), 2u);
  // Which of the two ids is larger differs from run to run, so the expected one is worked out
  // here.
  EXPECT_EQ(listed[0]["id"].as_string(), std::max(first, second));
}

// The stamp ignores only the save time and the schema version; the request may come as its three
// values; a project folder that does not exist stops the apply before a write, and one that does
// not own the World gets no book.
TEST_F(EntryChangeTest, TheStampTheRequestFormsAndTheProjectOfAnApply) {
  // Before any change the history is an empty list, not an error, although no record folder has
  // been made.
  EXPECT_EQ(json::write_compact(history("merge")), "[]");
  const std::string saved = read_text(world_file());
  const auto read = [&](const std::string& expected) {
    return call("world_read_entry_merge",
                R"({"worldFile":)" + world_arg() + R"(,"expected":)" + expected + "}");
  };
  auto parsed = json::parse(saved);
  ASSERT_TRUE(parsed);
  json::Value edited = *parsed;
  // Both changes are made to the expected value alone; the file on disk stays as saved, so the
  // comparison has to overlook these two keys.
  edited.as_object().insert_or_assign("updatedAt", json::Value("2030-01-01T00:00:00Z"));
  edited.as_object().insert_or_assign("schemaVersion", json::Value(1));
  const json::Value first = ok(read(saved));
  EXPECT_EQ(ok(read(json::write_compact(edited)))["revision"].as_string(), first["revision"].as_string());
  // Added on top of the two ignored differences, so the name is what makes the World count as
  // changed.
  edited.as_object().insert_or_assign("name", json::Value("Another name"));
  EXPECT_EQ(error(read(json::write_compact(edited))),
            "The saved World changed. Reopen it before reviewing an entry change.");

  const auto before = files();
  // The values stand in the order source, target, choices.
  const std::string positional = R"(["e-bob","e-robert",{"/entry/name":"target","/entry/body":"source"}])";
  json::Value answered = review("merge", positional);
  const std::string revision = R"(,"revision":)" + quoted(answered["revision"].as_string());
  const fs::path nowhere = root() / "no-such-project";
  EXPECT_EQ(error(call("world_apply_entry_merge",
                       last_args_ + revision + R"(,"projectPath":)" + quoted(nowhere.string()) + "}")),
            persistence::os_error_text(ENOENT));
  // Nothing was written, so the same review is still good and the next apply can use it with
  // another folder.
  EXPECT_EQ(files(), before);
  // This project exists but is not in the series, so the merge goes through and the answer has
  // null in the book's place.
  const fs::path stranger = make_project("Stranger", linked_book_text("book-x", "Stranger"));
  json::Value done = ok(call("world_apply_entry_merge",
                             last_args_ + revision + R"(,"projectPath":)" + quoted(stranger.string()) + "}"));
  EXPECT_TRUE(done["book"].is_null());
}

TEST_F(EntryChangeTest, RefusalsWriteNothing) {
  const auto before = files();
  json::Value stamp = ok(call("world_read_entry_merge", R"({"worldFile":)" + world_arg() + R"(,"expected":)" +
                                                            read_text(world_file()) + "}"));
  // The revision is a live one, so a row is refused for its own mistake and not for a stale World.
  const std::string head = R"({"worldFile":)" + world_arg() + R"(,"sourceRevision":)" +
                           quoted(stamp["revision"].as_string()) + R"(,"request":)";
  // The first row has a bad time with a sound request, the others a sound time with a bad request.
  // The path /wikiPages exists in the World but is no choice between these two entries, and
  // survivor is not a side that can be chosen.
  const struct {
    const char* request;
    const char* at;
    const char* message;
  } cases[] = {
      {kMerge, "yesterday", "The entry change review timestamp is invalid."},
      {R"({"sourceId":"e-bob","targetId":"e-bob","choices":{}})", "2026-03-01T09:00:00Z",
       "Choose two different entries."},
      {R"({"sourceId":"nobody","targetId":"e-bob","choices":{}})", "2026-03-01T09:00:00Z",
       "The source entry is missing."},
      {R"({"sourceId":"e-bob","targetId":"e-robert","choices":{"/wikiPages":"source"}})",
       "2026-03-01T09:00:00Z", "A merge choice is stale or does not belong to these entries. Review again."},
      {R"({"sourceId":"e-bob","targetId":"e-robert","choices":{"/entry/name":"survivor"}})",
       "2026-03-01T09:00:00Z", "Invalid merge choice at /entry/name"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        error(call("world_prepare_entry_merge", head + c.request + R"(,"preparedAt":)" + quoted(c.at) + "}")),
        c.message)
        << c.request;
  // The request and time are sound here, which leaves the made-up revision as the reason for the
  // refusal.
  EXPECT_EQ(error(call("world_prepare_entry_delete",
                       R"({"worldFile":)" + world_arg() +
                           R"(,"sourceRevision":"stale","request":{"entryId":"e-bob"},)"
                           R"("preparedAt":"2026-03-01T09:00:00Z"})")),
            "The World, manuscript drafts or ownership changed. Review the entry change again.");
  collab().role = app::CollabRole::Host{};
  EXPECT_EQ(error(call("world_entry_merge_history", R"({"worldFile":)" + world_arg() + "}")),
            "Finish the editing session before reviewing or replacing saved project data");
  collab().role = app::CollabRole::Idle{};
  // One comparison at the end covers the refusals together: had any of them written to the World
  // or a book, the bytes would differ.
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace sorvel::commands::testing
