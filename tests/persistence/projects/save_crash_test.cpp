// A save killed at every step of its disk work: the project then opens with the old or the new
// book, never a damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include "json/text.hpp"
#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/editions/derived_edition_save.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_rename_plan.hpp"
#include "src/persistence/snapshots/book_snapshot_restore.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/world/copy/copy_store.hpp"
#include "src/persistence/world/entry_changes/world_merge_recovery.hpp"
#include "src/persistence/world/entry_changes/world_merge_store.hpp"
#include "src/persistence/world/identities/identity_repair.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"
#include "src/persistence/world/promotion/promotion_origin.hpp"
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"
#include "src/persistence/world/series_transfer/series_transfer_apply.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"
#include "src/world_companion/store/companion_files.hpp"
#include "src/world_companion/store/companion_store.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/persistence/series/rename_plan_fixture.hpp"
#include "tests/persistence/series/transfer_fixture.hpp"
#include "tests/persistence/suggestions/suggestion_fixture.hpp"
#include "tests/world/companion/companion_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::book_from;
using testing::book_text;

// Every case kills a child at each step; their folders are on a memory file system.
class SaveCrash : public testing::ProjectTest {
 protected:
  fs::path temp_base() const override { return testing::memory_temp_directory(); }
};

// The other kill tests below repeat this shape. One undisturbed run counts the steps of the save,
// then for every k from 1 to that count the folder is put back as it was, the same save is killed
// at step k, and the parent process opens what is left on disk and compares it with the two
// allowed outcomes.
TEST_F(SaveCrash, KilledAtEveryStepOfASave) {
  // With 200000 characters the new book is far longer than the old one, so a file cut off part way
  // through cannot pass for either of them.
  std::string long_text(200000, 'x');
  const model::Book old_book = book_from(book_text());
  // The new book differs from the old in two ways: the long paragraph makes the write large, and
  // the playlist makes the book one that needs the higher manifest version checked inside the
  // loop.
  const model::Book new_book = book_from(book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":")" +
                                                   long_text + R"("}]})" + "," + testing::playlist(1)));
  const fs::path folder = make_project("Crash", book_text());
  // The pristine copy has to be taken before the steps are counted, because counting runs the save
  // and the folder may hold the new book afterwards.
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  // Counting and killing share this one lambda. Step k only means the same point of the save in
  // both if they run exactly the same work from the same starting folder.
  auto save = [&] { return save_updated_member_book(folder, new_book).ok(); };
  const int steps = testing::count_steps([&] { save(); });
  // A floor on the count keeps the loop from passing with hardly a kill in it. With a count of 2,
  // for example, only two points of the save would have been tried.
  ASSERT_GE(steps, 6);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    // Each kill needs its own fresh start, or the kill at step 5 would begin from whatever the
    // kill at step 4 left. The folder is removed first because a recursive copy without an
    // overwrite option fails on files that already exist.
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    auto outcome = testing::run_killed_at(k, nullptr, save);
    // Every k is within the counted steps, so the child must die. A child that ran to its end
    // would mean the count no longer matches the work, and this round would have tested a finished
    // save instead of a crash.
    EXPECT_TRUE(outcome.killed);
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    // This must be an assertion that stops the test, because the tally on the next line counts
    // anything that is not the old book as the new one.
    ASSERT_TRUE(loaded->book == old_book || loaded->book == new_book);
    (loaded->book == old_book ? old_seen : new_seen)++;
    // The book with music is never stored under a manifest that claims the older version: the
    // manifest is raised before the book is written.
    if (loaded->book == new_book) {
      // The check runs in one direction only. A kill between the two writes leaves the old book
      // under a manifest already raised to "2", which is allowed; the new book under a lower
      // version is not.
      EXPECT_EQ(loaded->manifest.version, "2");
    }
    // No temporary is left where a reader would take it for a project file.
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_NE(entry.path().extension(), ".json.tmp");
    }
  }
  // Both outcomes must have occurred. If every kill left the old book, the loop would still pass,
  // yet no kill would have fallen after the new book took its place.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A World save killed at every step: the World then opens as the old or the new one, and the
// next save goes through.
TEST_F(SaveCrash, KilledAtEveryStepOfAWorldSave) {
  const fs::path folder = make_project("Crash", book_text());
  // The World is created through the store and the value it returns is kept as the old side, so
  // the comparison after each kill is against the World as the store itself reported it.
  auto created = create_world_for_book(folder, "Marches", "2026-01-02T03:04:05Z");
  ASSERT_TRUE(created) << created.error();
  const model::World old_world = *created;
  // The new World starts as a copy of the old, so the two differ only in the description and the
  // entries added here. Both make it much bigger than the old one: 300000 characters and 200
  // entries with the distinct ids e0 to e199.
  model::World new_world = old_world;
  new_world.description = std::string(300000, 'y');
  for (int i = 0; i < 200; ++i) {
    model::WorldEntity entity;
    entity.id = "e" + std::to_string(i);
    entity.name = "Entry " + std::to_string(i);
    new_world.entities.push_back(entity);
  }
  const fs::path world_file = folder / "world.json";
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  // Despite its name, this call is the save under test. It is given the file and the World to
  // write, and it is the only thing in the loop that can bring new_world to disk.
  auto save = [&] { return world_lock_guard(world_file, new_world).ok(); };
  const int steps = testing::count_steps([&] { save(); });
  ASSERT_GE(steps, 3);
  RecordProperty("steps", steps);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    auto outcome = testing::run_killed_at(k, nullptr, save);
    EXPECT_TRUE(outcome.killed);
    // The result has two layers: the first assertion rules out a failed load, the second an empty
    // optional. Only after both may the World be read through the double dereference below.
    auto opened = load_world_file(world_file);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(opened->has_value());
    ASSERT_TRUE(**opened == old_world || **opened == new_world);
    (**opened == old_world ? old_seen : new_seen)++;
    // The test clears nothing between the kill and this save, so it has to cope with whatever the
    // dead run left behind. It also covers the case where the file already holds new_world and the
    // same World is saved again.
    auto again = world_lock_guard(world_file, new_world);
    ASSERT_TRUE(again) << again.error();
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A Markdown import and its undo killed at every step: the World then opens as it was before or as
// the step would leave it, with the pictures and the receipt to match, and never half written.
TEST_F(SaveCrash, KilledAtEveryStepOfAMarkdownImportAndItsUndo) {
  // The recovery is installed before the first load, because the loads below are what settle an
  // import that was cut off. Without it they would meet the leftovers of a killed run with nothing
  // set up to deal with them.
  install_world_import_recovery();
  const fs::path folder = root() / "saga";
  fs::create_directories(folder / "notes");
  const fs::path world_file = folder / "world.json";
  // The literal is parsed and written again, so the starting file has the layout of the JSON
  // writer and not that of the source text. The World holds one entry, ann, with the summary
  // "old".
  testing::write_text(
      world_file,
      json::write_pretty(*json::parse(
          R"({"id":"w","name":"Saga","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
          "entities":[{"id":"ann","kind":"person","name":"Ann","summary":"old"}]})")));
  // This note carries the id of the existing entry, so it updates ann from "old" to "new", and it
  // refers to a picture. The note bo.md further down has no id and adds a second entry.
  testing::write_text(folder / "notes/ann.md", "---\nid: ann\nsummary: new\n---\nHi ![p](p.png)");
  // The picture's bytes are fixed, because the name of its copy in the World is worked out from
  // their hash in the loop below.
  testing::write_text(folder / "notes/p.png", std::string(100000, 'p'));
  testing::write_text(folder / "notes/bo.md", "---\nkind: person\n---\n# Bo\n");
  // The World is boiled down to the first entry's summary and the number of entries: "old/1"
  // before the import and "new/2" after it. A mixture such as "new/1" or "old/2" shows a
  // half-applied import. A failed load gives "<unreadable>", which matches neither allowed state
  // and so stops the test.
  auto opened_summary = [&]() -> std::string {
    auto opened = load_world_file(world_file);
    EXPECT_TRUE(opened) << opened.error();
    if (!opened || !opened->has_value()) return "<unreadable>";
    return (**opened).entities.front().summary + "/" + std::to_string((**opened).entities.size());
  };
  // The request is built from the World on disk at the moment of the call, so the plan belongs to
  // the current state of the folder. It names a decision for ann.md only; bo.md is imported as
  // well, as the expected count of two entries shows.
  auto request = [&] {
    auto world = load_world_file(world_file);
    return MarkdownImportRequest{world_file,
                                 **world,
                                 {(folder / "notes").string()},
                                 {{"ann.md", "update", std::string("ann"), std::nullopt}}};
  };
  // Preparing and applying each get their own request, and the revision from the plan ties the two
  // together. A plan that fails ends the step with false before anything is applied.
  auto apply = [&] {
    auto plan = prepare_markdown_import(request());
    return plan && apply_markdown_import(request(), plan->revision).ok();
  };
  // The copy includes the notes folder as well as the World, so each reset gives the import its
  // sources again.
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  const int steps = testing::count_steps([&] { apply(); });
  ASSERT_GE(steps, 4);
  RecordProperty("apply_steps", steps);
  // The tally is kept by state name. Looking up a state that was not seen creates it with a count
  // of zero, so the checks after the loop fail cleanly instead of reading something absent.
  std::map<std::string, int> seen;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("apply killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, apply).killed);
    // The World is opened before any file is counted. This load settles the interrupted import,
    // and the receipts and pictures can only be expected to match the World once that is done.
    const std::string state = opened_summary();
    ASSERT_TRUE(state == "old/1" || state == "new/2") << state;
    seen[state]++;
    std::size_t receipts = 0, pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      // Each test on the name gives 0 or 1, which is added to the count. A receipt starts with a
      // dot, so it is not counted as a picture although its name also contains "markdown-".
      receipts += entry.path().filename().string().starts_with(".world-markdown-");
      pictures += entry.path().filename().string().starts_with("markdown-");
    }
    // An imported World must have exactly one receipt and one picture, an old World none. Two
    // would mean that recovery repeated work already done, and one beside the old World would mean
    // that rolling back left something behind.
    EXPECT_EQ(receipts, state == "new/2" ? 1u : 0u);
    EXPECT_EQ(pictures, state == "new/2" ? 1u : 0u);
    // The copy in the World's pictures folder, and that folder, come with the import or not at all.
    EXPECT_EQ(fs::exists(folder / ("world/markdown-" + content_hash_hex(std::string(100000, 'p')) + ".png")),
              state == "new/2");
    // The setup makes no such folder, so its presence can only come from the import. Rolling back
    // has to remove the folder itself and not only the picture in it.
    EXPECT_EQ(fs::exists(folder / "world"), state == "new/2");
  }
  EXPECT_GT(seen["old/1"], 0);
  EXPECT_GT(seen["new/2"], 0);

  // Undo of a finished import, killed at every step.
  fs::remove_all(folder);
  // The last kill may have left either state, so the undo half starts again from the untouched
  // folder and runs one import to its end.
  fs::copy(saved, folder, fs::copy_options::recursive);
  ASSERT_TRUE(apply());
  std::string batch;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    // The prefix ".world-markdown-" is 16 characters long, so the batch id begins at position 16,
    // and the next 36 characters are taken as the id without whatever follows it in the name.
    if (name.starts_with(".world-markdown-")) batch = name.substr(16, 36);
  }
  // This second saved state is the starting point for the undo: the World with the import applied,
  // its picture and the receipt whose batch id was just read. Undoing needs that same receipt in
  // every round.
  const fs::path applied = root() / "applied";
  fs::copy(folder, applied, fs::copy_options::recursive);
  // The World is loaded anew for each run, since undoing is given the World as it stands in the
  // folder and every round puts the folder back first.
  auto undo = [&] {
    auto world = load_world_file(world_file);
    return undo_markdown_import(world_file, **world, batch, *series_registry_path()).ok();
  };
  const int undo_steps = testing::count_steps([&] { undo(); });
  ASSERT_GE(undo_steps, 4);
  RecordProperty("undo_steps", undo_steps);
  // The tally still holds the counts from the import. Left there, they would satisfy the two
  // checks at the end even if the undo had produced only one of its outcomes.
  seen.clear();
  for (int k = 1; k <= undo_steps; ++k) {
    SCOPED_TRACE("undo killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(applied, folder, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, undo).killed);
    // The roles are swapped here: "new/2" is now the state before the operation and "old/1" the
    // state after it. The load again settles an interrupted undo before the history is read.
    const std::string state = opened_summary();
    ASSERT_TRUE(state == "new/2" || state == "old/1") << state;
    seen[state]++;
    // The receipt says undone exactly when the World is back.
    auto world = load_world_file(world_file);
    auto history = markdown_import_history(world_file, **world);
    ASSERT_TRUE(history) << history.error();
    // An undo marks the existing receipt and keeps it in the history, so there must be one record
    // whichever way the kill went, not zero and not two.
    ASSERT_EQ(history->size(), 1u);
    // The comparison holds both ways: a World still showing "new/2" with its receipt marked undone
    // fails just as a World back at "old/1" with an unmarked receipt does.
    EXPECT_EQ((*history)[0].undone, state == "old/1");
  }
  EXPECT_GT(seen["old/1"], 0);
  EXPECT_GT(seen["new/2"], 0);
}

// This fixture stands beside SaveCrash because accepting an edit needs a project with suggestions:
// the suggestion fixture supplies the folder_, rewrite and stored_book that the tests below use.
class AcceptCrash : public testing::SuggestionTest {
 protected:
  fs::path temp_base() const override { return testing::memory_temp_directory(); }
};

// Accepting a suggested edit killed at every step: each of the book, `suggestions.json` and the
// manifest is whole, old or new; the next load finishes or rolls the transaction back, so the
// three agree; and a recovered book takes no write until it has been opened again.
TEST_F(AcceptCrash, KilledAtEveryStepOfAnAccept) {
  // The suggestion must be on disk before the folder is copied, so that every reset brings back a
  // project in which "s1" is still waiting for a decision.
  ASSERT_TRUE(save_suggestions(folder_, 0, {rewrite("s1", "The mill stood on the hill.")}));
  const json::Value old_book_value = stored_book();
  // The three old files are kept as exact text, since the check below recognises the old side by
  // its bytes.
  const std::string old_book = testing::read_text(folder_ / "book.json");
  const std::string old_suggestions = testing::read_text(folder_ / "suggestions.json");
  const std::string old_manifest = testing::read_text(folder_ / "manifest.json");
  const fs::path saved = root() / "saved";
  fs::copy(folder_, saved, fs::copy_options::recursive);
  // The book value was read once, before any run. It stays correct for every round because each
  // one starts from a folder holding that same book.
  auto accept = [&] {
    return decide_suggestion(folder_, 1, "s1", 1, model::Status::accepted, old_book_value).ok();
  };
  const int steps = testing::count_steps([&] { accept(); });
  ASSERT_GE(steps, 6);
  RecordProperty("steps", steps);

  // Which side of the accept a file is on; anything else (torn, missing, foreign) fails the test.
  auto accepted_side = [&](const std::string& name, const std::string& old_text) -> int {
    // The result is 0 for the old file, 1 for the accepted one and -1 for anything else. The old
    // side must match byte for byte. The new side is recognised by its content, because its text
    // is not known beforehand: the manifest gets a new time on each run.
    const std::string text = testing::read_text(folder_ / name);
    if (text == old_text) return 0;
    auto value = json::parse(text);
    if (!value) return -1;
    // For the book, the sign of an accepted edit is the text of the very first run. A file that
    // parses but holds some other sentence there gives -1.
    if (name == "book.json")
      return (*value)["sections"][0]["nodes"][0]["runs"][0]["text"] ==
                     json::Value("The mill stood on the hill.")
                 ? 1
                 : -1;
    if (name == "suggestions.json")
      return (*value)["suggestions"][0]["status"] == json::Value("accepted") ? 1 : -1;
    // The manifest may differ from the old one in its time only. The time just read is put into a
    // copy of the old manifest and the two are compared whole, so any other changed field makes
    // them unequal and gives -1.
    auto old_value = *json::parse(old_text);
    old_value.as_object()["updatedAt"] = (*value)["updatedAt"];
    return *value == old_value ? 1 : -1;
  };
  int old_seen = 0, new_seen = 0, recovered_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder_);
    fs::copy(saved, folder_, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, accept).killed);
    // At this point each file is judged alone, because nothing has been recovered yet. The book
    // may be on side 1 while the suggestions are still on side 0, but none may be torn or missing.
    for (const auto& [name, old_text] : {std::pair{"book.json", old_book},
                                         {"suggestions.json", old_suggestions},
                                         {"manifest.json", old_manifest}}) {
      EXPECT_GE(accepted_side(name, old_text), 0) << name << " is neither the old nor the new file";
    }
    // This has to be noted before the project is loaded, since loading settles the transaction and
    // removes its folder. Afterwards the two kinds of round could not be told apart.
    const bool interrupted = fs::exists(folder_ / ".session-suggestions-transaction");

    auto loaded = load_project(folder_);
    ASSERT_TRUE(loaded) << loaded.error_text();
    EXPECT_FALSE(fs::exists(folder_ / ".session-suggestions-transaction"));
    // After the load the book decides the side, and the other two files are held to it. Where an
    // accept had reached only some of them, recovery must have brought all three together.
    const int side = accepted_side("book.json", old_book);
    ASSERT_GE(side, 0);
    EXPECT_EQ(accepted_side("suggestions.json", old_suggestions), side);
    EXPECT_EQ(accepted_side("manifest.json", old_manifest), side);
    (side == 0 ? old_seen : new_seen)++;

    // The recovered mark must appear exactly when there was a transaction to settle. A round that
    // was killed before the transaction existed, or after it was gone, must not hold up later
    // saves.
    EXPECT_EQ(fs::exists(folder_ / ".session-suggestions-recovered"), interrupted);
    if (interrupted) {
      ++recovered_seen;
      // The project has already been loaded successfully by now, and the save is still refused.
      // Loading alone therefore does not lift the block; the opening below does.
      EXPECT_FALSE(save_project_files(folder_, loaded->book, loaded->styles));
      ReadDeadline deadline;
      deadline.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // This is the reopening that permits writes again. Leaving it out would make the save after
      // this block fail in every interrupted round.
      ASSERT_TRUE(open_project_read(std::nullopt, folder_, deadline));
    }
    // Both kinds of round end here with the same demand: the book that was loaded can be saved
    // once more.
    auto again = save_project_files(folder_, loaded->book, loaded->styles);
    EXPECT_TRUE(again) << again.error_text();
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  // Without this check the refusal and the reopening above could go untested, for instance if no
  // kill ever fell while the transaction folder was on disk.
  EXPECT_GT(recovered_seen, 0);
  RecordProperty("old", old_seen);
  RecordProperty("new", new_seen);
  RecordProperty("recovered", recovered_seen);
}

// A save over a book whose accept was interrupted (the folder still holds its transaction) first
// finishes that transaction, then refuses with the recovered-edits sentence until the book is
// reopened.
TEST_F(AcceptCrash, ASaveFinishesAnInterruptedAcceptBeforeRefusing) {
  ASSERT_TRUE(save_suggestions(folder_, 0, {rewrite("s1", "The mill stood on the hill.")}));
  const json::Value old_book_value = stored_book();
  // The folder is watched through this path twice: first to find a kill that leaves a journal in
  // it, later to see that the save has cleared it away.
  const fs::path transaction = folder_ / ".session-suggestions-transaction";
  const fs::path saved = root() / "saved";
  fs::copy(folder_, saved, fs::copy_options::recursive);
  auto accept = [&] {
    return decide_suggestion(folder_, 1, "s1", 1, model::Status::accepted, old_book_value).ok();
  };
  const int steps = testing::count_steps([&] { accept(); });
  bool interrupted = false;
  // The search runs from the last step backwards and stops at the first hit, so it settles on the
  // latest kill that still leaves a journal. That is the point at which the accept had got
  // furthest while it was still unfinished.
  for (int k = steps; k >= 1 && !interrupted; --k) {
    fs::remove_all(folder_);
    fs::copy(saved, folder_, fs::copy_options::recursive);
    ASSERT_TRUE(testing::run_killed_at(k, nullptr, accept).killed);
    // The journal file is looked for, not merely its folder, because a folder without a journal
    // would not show that the transaction had got as far as being recorded.
    interrupted = fs::exists(transaction / "journal.json");
  }
  ASSERT_TRUE(interrupted);
  // Book and styles are read file by file on purpose. Loading the whole project would settle the
  // transaction, as the test above shows, and the save would find nothing left to finish.
  auto book = read_book_file(folder_ / "book.json");
  ASSERT_TRUE(book) << book.error_text();
  auto styles = read_styles_file(folder_ / "styles.json");
  ASSERT_TRUE(styles) << styles.error_text();
  // The whole sentence is compared, so a save that failed for some other reason, such as a damaged
  // file, does not count as the expected refusal.
  EXPECT_EQ(
      save_project_files(folder_, *book, *styles).error_text(),
      "Invalid manifest: Suggested edits were recovered. Reopen this book before saving so the recovered "
      "manuscript is preserved.");
  // Although the save was refused, it has done the recovery: the transaction is gone and the mark
  // that asks for a reopening has taken its place.
  EXPECT_FALSE(fs::exists(transaction));
  EXPECT_TRUE(fs::exists(folder_ / ".session-suggestions-recovered"));
}

// Saving a derived edition killed at every step: book, manifest and `derived-editions.json` are
// each whole, old or new; the next opening settles the pending save, after which the book and the
// list agree (both old or both new) and no pending-save record is left.
TEST_F(SaveCrash, KilledAtEveryStepOfADerivedEditionSave) {
  const fs::path folder = make_project("Crash", book_text());
  // The book is read back from disk each time it is needed, so the values passed as the current
  // book are what the project really holds.
  auto stored = [&] { return load_project(folder)->book; };
  auto profile = [](const std::string& id, const std::string& name) {
    model::StyleProfile p;
    p.id = id;
    p.name = name;
    return p;
  };
  // The id of an edition joins the profile it derives from and its kind with a colon: "p1" and
  // "dyslexia-friendly" give "p1:dyslexia-friendly". The style profile made for it in the book
  // carries the same id, which is how the list and the book refer to each other.
  const model::DerivedEditionRecord easy{"p1:dyslexia-friendly", "p1", "dyslexia-friendly", "Easy", {}, true};
  const model::DerivedEditionRecord large{"p1:large-print", "p1", "large-print", "Large",
                                          "9780306406158",  false};
  // One edition is saved before the test proper begins. The old state therefore has a list with an
  // entry in it, so recovery must keep that entry whichever way it settles the second save.
  model::Book first = stored();
  first.style_profiles = {profile("p1", "Classic"), profile(easy.variant_id, easy.name)};
  first.active_style_profile_id = easy.variant_id;
  ASSERT_TRUE(save_derived_edition(folder, easy, stored(), first));
  // The old book is read back after the first save, and the new one is built from it. They differ
  // only in the added profile, the active profile and the ISBNs.
  const model::Book old_book = stored();
  model::Book new_book = old_book;
  new_book.style_profiles.push_back(profile(large.variant_id, large.name));
  new_book.active_style_profile_id = large.variant_id;
  // The number placed here is the one in the large-print record, so the book and the list describe
  // the same edition.
  new_book.metadata.edition_isbns = model::EditionIsbns{{}, {}, {}, "9780306406158"};
  const std::string old_list = testing::read_text(folder / "derived-editions.json");
  const std::string old_manifest = testing::read_text(folder / "manifest.json");
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  auto save = [&] { return save_derived_edition(folder, large, old_book, new_book).ok(); };
  // The save is run to its end once, only to learn the bytes of the new list. The comparisons
  // below rely on every later run writing that same text. The folder is put back afterwards,
  // before the steps are counted.
  ASSERT_TRUE(save());
  const std::string new_list = testing::read_text(folder / "derived-editions.json");
  fs::remove_all(folder);
  fs::copy(saved, folder, fs::copy_options::recursive);
  const int steps = testing::count_steps([&] { save(); });
  ASSERT_GE(steps, 6);
  RecordProperty("steps", steps);
  ReadDeadline deadline;
  // One time limit serves the whole loop, so it is set generously; it is not what this test is
  // about.
  deadline.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  std::map<std::string, int> seen;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, save).killed);
    // Until the project is opened, each of the three files is checked by itself. They may disagree
    // with one another, for example a new book beside the old list, but none may be half written.
    const std::string list = testing::read_text(folder / "derived-editions.json");
    ASSERT_TRUE(list == old_list || list == new_list) << list;
    auto book = read_book_file(folder / "book.json");
    ASSERT_TRUE(book) << book.error_text();
    ASSERT_TRUE(books_equal_as_json(*book, old_book) || books_equal_as_json(*book, new_book));
    const std::string manifest = testing::read_text(folder / "manifest.json");
    ASSERT_TRUE(json::parse(manifest)) << manifest;
    // The record is looked for before the opening, which removes it. Its presence tells a kill
    // that left work to settle from one that fell before the save was recorded or after it was
    // finished.
    const bool pending = fs::exists(folder / ".derived-editions-transaction.json");

    auto opened = open_project_read(std::nullopt, folder, deadline);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_FALSE(fs::exists(folder / ".derived-editions-transaction.json"));
    // The opened book decides which list is expected. A new book with the old list, or the
    // reverse, fails here even though each file is whole.
    const bool book_new = books_equal_as_json(opened->book, new_book);
    const std::string settled = testing::read_text(folder / "derived-editions.json");
    EXPECT_EQ(settled, book_new ? new_list : old_list);
    // The key combines the outcome with whether there was something to settle. A kill that left a
    // record and ended with the new book counts as "new settled", and one that left no record and
    // the old book as "old".
    seen[std::string(book_new ? "new" : "old") + (pending ? " settled" : "")]++;
  }
  EXPECT_GT(seen["old"], 0);
  EXPECT_GT(seen["new"] + seen["new settled"], 0);
  // This outcome is demanded by name because it proves that a recorded save was carried forward
  // when the project was opened, and not just that finished saves stay finished.
  EXPECT_GT(seen["new settled"], 0);
  for (const auto& [state, count] : seen) RecordProperty(state, count);
}

// The open tests its deadline between settling a derived-edition save and settling a draft
// switch: a deadline that passes during the first leaves the second untouched for the next open.
TEST_F(SaveCrash, AnOpenWhoseDeadlinePassesWhileSettlingStopsBeforeTheDrafts) {
  const fs::path folder = make_project("Crash", book_text());
  auto stored = [&] { return load_project(folder)->book; };
  model::Book first = stored();
  model::StyleProfile classic, easy_profile;
  classic.id = "p1";
  classic.name = "Classic";
  easy_profile.id = "p1:dyslexia-friendly";
  easy_profile.name = "Easy";
  // The book gets the base profile and the derived one, and the derived one is made active. The
  // record saved with it has the same id as that profile.
  first.style_profiles = {classic, easy_profile};
  first.active_style_profile_id = easy_profile.id;
  const model::DerivedEditionRecord easy{"p1:dyslexia-friendly", "p1", "dyslexia-friendly", "Easy", {}, true};
  const model::Book old_book = stored();
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  auto save = [&] { return save_derived_edition(folder, easy, old_book, first).ok(); };
  bool pending = false;
  // The search goes forward from the first step and ends at the first kill that leaves a pending
  // record. Twenty is only an upper bound on the tries.
  for (int k = 1; k <= 20 && !pending; ++k) {
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    // When the child is not killed, the save has fewer than k steps and has finished. Larger
    // values of k would finish too, so there is nothing more to search.
    if (!testing::run_killed_at(k, nullptr, save).killed) break;
    pending = fs::exists(folder / ".derived-editions-transaction.json");
  }
  ASSERT_TRUE(pending) << "no kill left a pending derived-edition save";
  // The drafts record needs to be present and recognisable, nothing more: the test passes only if
  // these exact bytes are still there at the end.
  const std::string drafts_record = R"({"stage":"switching"})";
  testing::write_text(folder / ".drafts-transaction.json", drafts_record);

  // The second read of the record is the settling one (the first is the open's probe): the
  // waiting command gives up while it runs.
  static ReadDeadline* token;
  // The hook below captures nothing, so it can reach the deadline, the path and the counter only
  // through static storage. They outlive the test body, which is why each is set again before the
  // hook goes in.
  static fs::path record;
  static int reads;
  ReadDeadline deadline;
  // Five minutes is long enough that the clock plays no part. The open is stopped by the cancel
  // flag that the hook raises.
  deadline.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  token = &deadline;
  record = folder / ".derived-editions-transaction.json";
  reads = 0;
  set_read_hook([](const fs::path& path) {
    // The path is compared first, so reads of other files leave the counter alone. At the second
    // read of the record the flag is raised, while the settling that needs this read is under way.
    if (path == record && ++reads == 2) token->cancelled->store(true);
  });
  auto opened = open_project_read(std::nullopt, folder, deadline);
  // The hook is taken out before anything else is read. It holds a pointer to the local deadline,
  // which must not be used once this test has returned, and the read further down should run
  // without it.
  set_read_hook(nullptr);
  // Exactly two reads are expected. With one, the flag would not have been raised; with three, the
  // explanation of which read belongs to the settling would no longer hold.
  ASSERT_EQ(reads, 2);
  // A successful open is turned into the text "(opened)", so an unexpected success shows up as a
  // readable mismatch and the error is not asked for when there is none.
  EXPECT_EQ(opened.ok() ? "(opened)" : opened.error(), kReadTimedOut);
  // Unchanged bytes show that the open stopped before it dealt with the drafts. Had it gone on,
  // the record would have been settled or reported as something it could not read.
  EXPECT_EQ(testing::read_text(folder / ".drafts-transaction.json"), drafts_record);
}

// An identity repair killed at every step: the World is then the old or the repaired one, never
// torn; the next open finishes or drops the interrupted repair, and the repair then goes through
// (or is no longer needed).
TEST_F(SaveCrash, KilledAtEveryStepOfAnIdentityRepair) {
  install_world_import_recovery();
  const fs::path folder = root() / "Coast";
  fs::create_directories(folder);
  const fs::path world_file = folder / "world.json";
  std::string entries;
  // Three hundred further entries with ids e0 to e299 make the file long. They are correct as they
  // stand and must come through the repair unharmed.
  for (int i = 0; i < 300; ++i)
    entries +=
        R"(,{"id":"e)" + std::to_string(i) + R"(","kind":"place","name":"Place )" + std::to_string(i) + "\"}";
  // Two entries share the id "a", and the relation points from "a" to "a", so it cannot be told
  // which of the two it means. The World is written as raw text, and these bytes are also the old
  // side of the comparison.
  const std::string old_bytes =
      R"({"schemaVersion":37,"id":"w","name":"Coast","createdAt":"2026-01-02T03:04:05Z",)"
      R"("updatedAt":"2026-01-02T03:04:05Z","entities":[{"id":"a","kind":"place","name":"One"},)"
      R"({"id":"a","kind":"place","name":"Two"})" +
      entries + R"(],"relations":[{"id":"r","from":"a","to":"a","kind":"custom"}]})";
  testing::write_text(world_file, old_bytes);
  std::string draft = old_bytes;
  // The search uses the whole second entry, since the first one begins with the same characters.
  // Only the 8 characters that run up to and include the id letter are replaced, with 8 others, so
  // "a" becomes "b" and the rest of the entry stays.
  draft.replace(draft.find(R"({"id":"a","kind":"place","name":"Two"})"), 8, R"({"id":"b)");
  // The same kind of replacement turns the target of the relation into "b". The draft now has two
  // distinct entries and a relation from one to the other.
  draft.replace(draft.find(R"("to":"a")"), 8, R"("to":"b")");
  auto opened = load_world_file(world_file);
  ASSERT_TRUE(opened && opened->has_value());
  const model::World old_world = **opened;
  // Reading the repair gives the revision of the damaged source, and planning with the draft gives
  // the revision of the review. Applying needs both, which is why these two steps come first.
  auto source = read_identity_repair(world_file, old_world);
  ASSERT_TRUE(source) << source.error();
  auto plan = plan_identity_repair(world_file, old_world, source->revision, draft);
  ASSERT_TRUE(plan) << plan.error();
  // The plan already contains the finished bytes, so the new side is known before anything is
  // written. This works because applying the same plan again writes exactly the same text.
  const std::string new_bytes = plan->bytes, revision = plan->review.revision;
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);

  // Everything handed over here was fixed before the first run, so the repair can be repeated
  // unchanged after each reset.
  auto apply = [&] {
    return apply_identity_repair(world_file, old_world, source->revision, draft, revision).ok();
  };
  const int steps = testing::count_steps([&] { apply(); });
  ASSERT_GE(steps, 4);
  RecordProperty("steps", steps);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    auto outcome = testing::run_killed_at(k, nullptr, apply);
    EXPECT_TRUE(outcome.killed);
    // Opening the World settles the interrupted repair. Only after that may the file be read as
    // bytes and the transaction folder be expected to be gone.
    auto reopened = load_world_file(world_file);
    ASSERT_TRUE(reopened) << reopened.error();
    ASSERT_TRUE(reopened->has_value());
    EXPECT_FALSE(fs::exists(folder / ".world-import-transaction"));
    // The comparison is of bytes, not of loaded Worlds, so a difference that the loader would
    // smooth over still counts as a third state.
    const std::string bytes = testing::read_text(world_file);
    ASSERT_TRUE(bytes == old_bytes || bytes == new_bytes) << bytes.substr(0, 200);
    if (bytes == old_bytes) {
      ++old_seen;
      // With the old bytes back in place, the revisions worked out at the start are still the
      // right ones, so the same call must now go through without a new review.
      auto again = apply_identity_repair(world_file, old_world, source->revision, draft, revision);
      ASSERT_TRUE(again) << again.error();
      EXPECT_EQ(testing::read_text(world_file), new_bytes);
    } else {
      ++new_seen;
      // Asking for a repair of the World that is already repaired must give this refusal. It shows
      // that the World on disk is accepted as mended and not just different from before.
      EXPECT_EQ(read_identity_repair(world_file, **reopened).error(),
                "This World no longer needs identity repair. Reopen it to continue editing.");
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A snapshot restore killed at every step (the safety snapshot, its index, the manifest, the
// book): the project then opens with the book as it was or as the snapshot held it.
TEST_F(SaveCrash, KilledAtEveryStepOfASnapshotRestore) {
  // This is the same content that the project is created with, so it is the book the snapshot will
  // hold and the one a finished restore brings back.
  const model::Book snapshot_book = book_from(book_text(testing::playlist(1)));
  const fs::path folder = make_project("Crash", book_text(testing::playlist(1)));
  auto taken = snapshot_saved_book(folder, "before");
  ASSERT_TRUE(taken) << taken.error();
  const model::Book current_book =
      book_from(book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":"later words"}]})"));
  // Saving a different book after the snapshot is what separates the two sides. Without it, a
  // restore that did nothing could not be told from one that worked.
  ASSERT_TRUE(save_updated_member_book(folder, current_book).ok());
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  // The snapshot is addressed by the file name returned when it was taken. The saved copy of the
  // folder contains that snapshot, so the name stays good after every reset.
  auto restore = [&] { return restore_book_snapshot(folder, taken->file).ok(); };
  const int steps = testing::count_steps([&] { restore(); });
  ASSERT_GE(steps, 6);
  RecordProperty("steps", steps);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, restore).killed);
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    // Old means the later words here and new means the snapshot's book, although the snapshot is
    // the earlier of the two in time.
    ASSERT_TRUE(loaded->book == current_book || loaded->book == snapshot_book);
    (loaded->book == current_book ? old_seen : new_seen)++;
    // Once the snapshot's book is back, the book it replaced is among the snapshots.
    if (loaded->book == snapshot_book) {
      auto list = list_book_snapshots(folder);
      ASSERT_TRUE(list);
      // A list that is not empty would prove little, as the snapshot taken at the start is in it
      // too. The first entry has to be the one made by the restore, told apart by its reason.
      ASSERT_FALSE(list->empty());
      EXPECT_EQ(list->front().reason, "pre-restore");
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A series rename killed at every step of its writes: opening a member book leaves the rename as
// the kill left it (its journal beside the registry); the next open of the series list finishes or
// rolls it back, after which every book, World and apparatus file of the plan is old, or every one
// is new.
TEST_F(SaveCrash, KilledAtEveryStepOfASeriesRename) {
  // The text of the variable is copied at once, because the pointer from getenv may no longer be
  // good after the environment is changed.
  const char* old_home = std::getenv("HOME");
  const std::string kept_home = old_home ? old_home : "";
  auto plan = testing::make_rename_plan(root());
  ::setenv("HOME", (root() / "home").c_str(), 1);
  // These folders together hold what the rename can change, including the registry under the new
  // home. They are put back as a set, since a registry from one round beside books from another
  // would be a state that no kill produced.
  const std::vector<fs::path> folders = {root() / "shelf", root() / "shared-world", root() / "home"};
  fs::create_directories(root() / "saved");
  for (const fs::path& f : folders) fs::copy(f, root() / "saved" / f.filename(), fs::copy_options::recursive);
  // The plan is made once and used for every run, so each one writes the same books, Worlds and
  // apparatus file.
  auto rename = [&] {
    return apply_series_rename_plan(plan.registry, "s-1", plan.updates, plan.worlds, plan.apparatus).ok();
  };
  // Which of the six targets hold the plan's new version.
  auto renamed = [&] {
    // The vector holds one flag for each target: the books in the plan's order, then the Worlds,
    // then the apparatus file. A target that fails to load is recorded as not renamed, besides
    // failing its own expectation.
    std::vector<bool> state;
    for (const fs::path& project : plan.books) {
      auto loaded = load_project(project);
      EXPECT_TRUE(loaded.ok()) << loaded.error_text();
      state.push_back(loaded.ok() && loaded->book.metadata.series->name == "Tides of Salt");
    }
    for (const fs::path& world_file : plan.world_files) {
      auto world = load_world_file(world_file);
      EXPECT_TRUE(world.ok() && world->has_value());
      state.push_back(world.ok() && world->has_value() && (*world)->description == "A Tides of Salt world");
    }
    // The apparatus file has no name to compare, so a setting that the plan switches on serves as
    // the sign that its new version is in place.
    state.push_back(load_apparatus_file(plan.books[0]).permissions_enabled);
    return state;
  };
  const int steps = testing::count_steps([&] { rename(); });
  ASSERT_GE(steps, 12);
  RecordProperty("steps", steps);
  int old_seen = 0, new_seen = 0, pending_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    for (const fs::path& f : folders) {
      fs::remove_all(f);
      fs::copy(root() / "saved" / f.filename(), f, fs::copy_options::recursive);
    }
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, rename).killed);
    // The journal is looked for beside the registry, outside the member books, because one rename
    // covers several of them.
    const fs::path journal = plan.registry.parent_path() / ".series-rename-transaction" / "journal.json";
    const bool pending = fs::exists(journal);
    ASSERT_TRUE(load_project(plan.books[2]).ok());
    // Opening one member book must leave the journal exactly as the kill did, whether it was there
    // or not. Settling from within a single book would be hidden by the next line, so this is
    // checked first.
    EXPECT_EQ(fs::exists(journal), pending);
    // Reading the series list is the act that settles the rename, so it has to come before the
    // targets are examined.
    ASSERT_TRUE(load_series_list(plan.registry).ok());
    EXPECT_FALSE(fs::exists(journal));
    pending_seen += pending;
    const std::vector<bool> state = renamed();
    // With a mixture, such as two books renamed and the Worlds not, both flags are false and the
    // test stops. They cannot both be true, because the vector has at least the apparatus flag in
    // it.
    const bool all_new = std::all_of(state.begin(), state.end(), [](bool b) { return b; });
    const bool all_old = std::none_of(state.begin(), state.end(), [](bool b) { return b; });
    ASSERT_TRUE(all_new || all_old);
    (all_new ? new_seen : old_seen)++;
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  // At least one kill must have left a journal, or the loop would have shown nothing about
  // finishing or rolling back a rename.
  EXPECT_GT(pending_seen, 0);
  if (old_home) ::setenv("HOME", kept_home.c_str(), 1);
}

// Every file below a folder, by its path relative to the folder, with its bytes. The staging
// folder of a transaction killed before it published its journal, and the retired journal of
// one killed after it committed, are scratch that no reader takes for a World file.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  // A map keyed by relative path makes two folders comparable with a single equality test,
  // whatever order the files are visited in. It also lets a copy in another place compare equal to
  // the original.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the path begins with the prefix. Only regular files are recorded; an empty folder left
    // behind does not show up as a difference.
    if (entry.is_regular_file() && relative.rfind(".branch-prepare-", 0) != 0 &&
        relative.rfind(".branch-retired-", 0) != 0)
      files[relative] = testing::read_text(entry.path());
  }
  return files;
}

// An independent copy's apply, resolve and undo, each killed at every step: once the destination
// is recovered, every file of both Worlds is wholly as before or wholly as after the operation.
TEST_F(SaveCrash, KilledAtEveryStepOfAnIndependentCopy) {
  // The operation id is fixed as well, so the review, the copy and the undo all speak of the same
  // operation and repeated runs can produce the same files.
  const fs::path source = root() / "Coast", destination = root() / "Isle";
  const std::string id = "0d9f6a52-3c1b-4a7e-8f20-6b5c4d3e2f10";
  auto request = [&] {
    auto parsed = json::parse(R"({"operationId":")" + id +
                              R"(","entries":["ada"],"references":{"bo":""},"includeNotes":false})");
    // The lambda is called on the spot, so the name stands for the parsed request itself and not
    // for something that builds it anew.
    return *read_copy_request(*parsed);
  }();
  // Both Worlds are written from nothing: the source has ada with a picture and a relation to bo,
  // while the destination has no entries. Each operation below begins here, since the one before
  // it has changed both folders.
  auto start = [&] {
    fs::remove_all(source);
    fs::remove_all(destination);
    fs::create_directories(source / "world");
    fs::create_directories(destination);
    testing::write_text(source / "world/ada.png", std::string(70000, 'p'));
    testing::write_text(source / "world.json",
                        R"({"id":"w1","name":"Coast","createdAt":"2026-01-02T03:04:05Z",)"
                        R"("updatedAt":"2026-01-02T03:04:05Z","entities":[{"id":"ada","kind":"character",)"
                        R"("name":"Ada","image":"ada.png"},{"id":"bo","kind":"character","name":"Bo"}],)"
                        R"("relations":[{"id":"r","from":"ada","to":"bo","kind":"sibling_of"}]})");
    testing::write_text(destination / "world.json",
                        R"({"id":"w2","name":"Isle","createdAt":"2026-01-02T03:04:05Z",)"
                        R"("updatedAt":"2026-01-02T03:04:05Z","entities":[]})");
  };
  // The review is built anew on each call and its revision is passed straight on to the apply. A
  // review that cannot be built gives false without starting the copy.
  auto apply = [&] {
    auto review =
        build_independent_copy_review(source / "world.json", destination / "world.json", {}, request);
    return review && apply_independent_copy(source / "world.json", destination / "world.json", {}, request,
                                            review->revision)
                         .ok();
  };
  struct Row {
    const char* operation;
    // This brings the folders into the state the operation needs, and it runs outside the killed
    // part. It returns nothing because a fatal googletest assertion, as used for the undo, is only
    // allowed in a function without a return value.
    std::function<void()> before;
    std::function<bool()> body;
  };
  // Apply and resolve start from the two plain Worlds. Undo needs a copy that has been made, so
  // its preparation applies one first.
  const Row rows[] = {
      {"apply", [] {}, apply},
      {"resolve", [] {},
       [&] {
         return resolve_independent_copy(source / "world.json", destination / "world.json", {}, request).ok();
       }},
      {"undo", [&] { ASSERT_TRUE(apply()); },
       [&] { return undo_independent_copy(destination / "world.json", {}, id).ok(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    start();
    row.before();
    const fs::path saved = root() / "saved";
    fs::remove_all(saved);
    fs::create_directories(saved);
    fs::copy(source, saved / "Coast", fs::copy_options::recursive);
    fs::copy(destination, saved / "Isle", fs::copy_options::recursive);
    // The old side is recorded after the preparation. For the undo this means that "old" is the
    // state with the copy already in place.
    const auto old_files = std::pair(files_below(source), files_below(destination));
    // One complete run supplies the new side. The equality tests in the loop depend on later runs
    // writing the same bytes, down to names and times.
    ASSERT_TRUE(row.body());
    const auto new_files = std::pair(files_below(source), files_below(destination));
    // If the operation changed nothing, both sides would be equal, every kill would count as old,
    // and the loop would prove nothing.
    ASSERT_NE(old_files, new_files);
    auto restore = [&] {
      fs::remove_all(source);
      fs::remove_all(destination);
      fs::copy(saved / "Coast", source, fs::copy_options::recursive);
      fs::copy(saved / "Isle", destination, fs::copy_options::recursive);
    };
    restore();
    const int steps = testing::count_steps([&] { row.body(); });
    ASSERT_GE(steps, 4);
    RecordProperty(std::string(row.operation) + "Steps", steps);
    int old_seen = 0, new_seen = 0;
    for (int k = 1; k <= steps; ++k) {
      SCOPED_TRACE("killed at step " + std::to_string(k));
      restore();
      EXPECT_TRUE(testing::run_killed_at(k, nullptr, row.body).killed);
      // Recovery is asked for through the destination alone, yet the files of both Worlds are
      // compared afterwards.
      ASSERT_TRUE(recover_independent_copy(destination).ok());
      EXPECT_FALSE(fs::exists(destination / kCopyJournalFolder));
      const auto files = std::pair(files_below(source), files_below(destination));
      // The list of the destination's paths is there for the failure message, where a stray or
      // absent file can be seen at a glance.
      std::string listed;
      for (const auto& [path, bytes] : files.second) listed += path + " ";
      ASSERT_TRUE(files == old_files || files == new_files) << listed;
      (files == old_files ? old_seen : new_seen)++;
    }
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
  }
}

// An entry merge, an entry deletion and the undo of a merge, each killed at every step of its
// disk work, and the recovery that follows killed at every step too: afterwards the World and
// the three books are all as before or all as after, nothing is pending, and the history agrees.
TEST_F(SaveCrash, KilledAtEveryStepOfAnEntryChangeAndItsRecovery) {
  install_entry_merge_recovery();
  const fs::path shelf = root() / "shelf";
  const fs::path folder = shelf / "Saga.sorvelworld";
  fs::create_directories(folder);
  const fs::path world_file = folder / "world.json";
  // Entry "a" is used in every place the change has to reach: it is the parent of "c", the start
  // of the relation, and the target of a reference in each book. Merging or deleting it therefore
  // touches the World and all three books.
  testing::write_text(
      world_file,
      R"({"schemaVersion":37,"id":"w","name":"Saga","createdAt":"2026-01-02T03:04:05Z",)"
      R"("updatedAt":"2026-01-02T03:04:05Z","entities":[{"id":"a","kind":"person","name":"Al"},)"
      R"({"id":"b","kind":"person","name":"Al"},{"id":"c","kind":"place","name":"Keep","parentId":"a"}],)"
      R"("relations":[{"id":"r","from":"a","to":"c","kind":"custom"}]})");
  auto registry = series_registry_path();
  ASSERT_TRUE(registry);
  std::string members;
  std::vector<fs::path> books;
  for (int i = 0; i < 3; ++i) {
    std::string text = book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":"Al","worldRef":"a"}]})");
    // The text replaced, including its quotes, is 13 characters long. The books end up with the
    // ids book-0, book-1 and book-2, so the three projects are not taken for one.
    text.replace(text.find(R"("id":"book-1")"), 13, R"("id":"book-)" + std::to_string(i) + "\"");
    books.push_back(make_project("Book " + std::to_string(i), text));
    // A comma goes before every member but the first. The path is passed through the JSON writer
    // so that characters with a meaning in JSON are escaped.
    members += std::string(i ? "," : "") + R"({"projectPath":)" +
               json::write_compact(json::Value(books.back().string())) + R"(,"position":)" +
               std::to_string(i) + "}";
  }
  fs::create_directories(registry->parent_path());
  testing::write_text(*registry, R"([{"id":"s","name":"Saga","books":[)" + members + R"(],"worldPath":)" +
                                     json::write_compact(json::Value(folder.string())) + "}]");
  // The World comes first and the books follow in order, so position 0 is the World. The raw bytes
  // are kept, because a change has to be whole in all four files at once.
  const auto files = [&] {
    std::vector<std::string> out{testing::read_text(world_file)};
    for (const fs::path& b : books) out.push_back(testing::read_text(b / "book.json"));
    return out;
  };
  const auto pending = [&] {
    // Names beginning with ".world-entry-merge" are signs of unfinished work, except for
    // ".world-entry-merges", which is the lasting history of finished merges.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind(".world-entry-merge", 0) == 0 &&
          e.path().filename() != ".world-entry-merges")
        return true;
    for (const fs::path& b : books)
      if (fs::exists(b / ".world-entry-merge-recovery.json")) return true;
    return false;
  };
  // The revision is worked out from the World together with its owner as they are on disk now, so
  // it has to be asked for again after each reset and before each review.
  const auto revision = [&] {
    auto inspection = read_world_with_owner(world_file, *registry);
    if (!inspection) return inspection.error();
    auto revision = inspection_revision(*inspection);
    return revision ? *revision : revision.error();
  };
  // One fixed time is used for every merge and deletion. A clock reading would put different times
  // into the files, and the results could not be compared by their bytes.
  const std::string at = "2026-03-01T09:00:00Z";
  const model::EntryMergeRequest merge{"a", "b", {}};
  const model::EntryDeleteRequest deletion{"a"};
  // The history as the author sees it, leaving out the receipt ids that each run draws afresh.
  const auto history_text = [](const std::string& listed) {
    auto value = json::parse(listed);
    if (!value || !value->is_array()) return listed;
    // Only the id is taken out of each item; the other fields must still match from run to run.
    // Text that is not a JSON array is returned as it came.
    for (json::Value& item : value->as_array())
      if (item.is_object()) item.as_object().erase("id");
    return json::write_compact(*value);
  };
  // A review that failed is read as an empty object and gives an empty revision, so the apply that
  // follows is still called and its result shows the failure.
  const auto review_revision = [](const Result<std::string>& review) {
    auto value = json::parse(review ? *review : "{}");
    return value && value->find("revision") ? (*value)["revision"].as_string() : std::string();
  };

  const std::vector<std::string> original = files();
  const fs::path saved = root() / "saved";
  const auto save_state = [&](const fs::path& to) {
    fs::remove_all(to);
    fs::copy(shelf, to, fs::copy_options::recursive);
  };
  const auto load_state = [&](const fs::path& from) {
    fs::remove_all(shelf);
    fs::copy(from, shelf, fs::copy_options::recursive);
  };
  save_state(saved);
  // The undo row starts from the merged state with its receipt.
  std::string merged_receipt;
  std::vector<std::string> merged_files;
  {
    // A merge is carried out once, outside the killed part, to provide the undo with something to
    // reverse. Its receipt id is read from the result and the files are recorded as the undo's
    // starting side.
    const std::string source = revision();
    auto review = prepare_entry_merge(world_file, *registry, source, merge, at);
    auto applied =
        apply_entry_merge(world_file, *registry, source, merge, at, review_revision(review), std::nullopt);
    ASSERT_TRUE(applied) << applied.error();
    merged_receipt = (*json::parse(*applied))["receiptId"].as_string();
    merged_files = files();
  }
  const fs::path merged = root() / "merged";
  // The saved state contains the very receipt whose id was just kept, so the undo can use that id
  // again after each time this state is loaded.
  save_state(merged);

  struct Row {
    const char* name;
    // Pointing at the saved folder does two jobs: it says what to load, and comparing the pointer
    // later tells the rows that begin without any history from the undo.
    const fs::path* start;
    std::vector<std::string> before;
    std::function<bool()> run;
    const char* history;
  };
  const Row rows[] = {
      {"merge", &saved, original,
       [&] {
         // Revision, review and apply are all done inside the killed run, because each of them
         // rests on the files as they have just been put back.
         const std::string source = revision();
         auto review = prepare_entry_merge(world_file, *registry, source, merge, at);
         return apply_entry_merge(world_file, *registry, source, merge, at, review_revision(review),
                                  std::nullopt)
             .ok();
       },
       ".world-entry-merges"},
      {"delete", &saved, original,
       [&] {
         const std::string source = revision();
         auto review = prepare_entry_delete(world_file, *registry, source, deletion, at);
         return apply_entry_delete(world_file, *registry, source, deletion, at, review_revision(review),
                                   std::nullopt)
             .ok();
       },
       ".world-entry-deletions"},
      {"undo", &merged, merged_files,
       [&] {
         return undo_entry_change(kEntryMergeHistory, world_file, *registry, merged_receipt, std::nullopt)
             .ok();
       },
       ".world-entry-merges"},
  };
  const fs::path killed_state = root() / "killed";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    load_state(*row.start);
    // Counting runs the change, so the starting state is loaded again before the complete run that
    // supplies the after side.
    const int steps = testing::count_steps([&] { row.run(); });
    ASSERT_GE(steps, 4);
    load_state(*row.start);
    ASSERT_TRUE(row.run());
    const std::vector<std::string> after = files();
    ASSERT_NE(after, row.before);
    // The expected history is taken from that complete run with its ids removed, as a later run
    // draws new ones.
    const std::string history_after = history_text(*entry_change_history(row.history, world_file, *registry));
    int old_seen = 0, new_seen = 0;
    for (int k = 1; k <= steps; ++k) {
      SCOPED_TRACE("killed at step " + std::to_string(k));
      load_state(*row.start);
      EXPECT_TRUE(testing::run_killed_at(k, nullptr, row.run).killed);
      // What the kill left is saved once. Every attempt at recovery below has to begin from these
      // same leftovers, and each attempt changes them.
      save_state(killed_state);
      // Opening the World and its books runs the pending recoveries; the owner inspection itself
      // only reads.
      const auto reopen = [&] {
        // The World's folder is settled first, then each book, and only then is the World read
        // with its owner. The first failure ends the reopening with false.
        if (!check_pending_recoveries(folder)) return false;
        for (const fs::path& b : books)
          if (!check_pending_recoveries(b)) return false;
        return read_world_with_owner(world_file, *registry).ok();
      };
      const int recovery_steps = testing::count_steps([&] { reopen(); });
      // Round 0 recovers without a disturbance; round j first kills the recovery at its step j and
      // then recovers again. If recovery takes 3 steps, there are 4 rounds. A kill that leaves
      // nothing to do may have a count of 0, and round 0 still runs.
      for (int j = 0; j <= recovery_steps; ++j) {
        load_state(killed_state);
        if (j > 0) {
          EXPECT_TRUE(testing::run_killed_at(j, nullptr, reopen).killed);
        }
        ASSERT_TRUE(reopen()) << "recovery killed at step " << j << ": "
                              << read_world_with_owner(world_file, *registry).error();
        EXPECT_FALSE(pending());
        const std::vector<std::string> now = files();
        // All four files are compared together, so a new World beside one old book fails here,
        // even though each of the files is whole.
        ASSERT_TRUE(now == row.before || now == after) << now[0].substr(0, 300);
        auto history = entry_change_history(row.history, world_file, *registry);
        ASSERT_TRUE(history) << history.error();
        if (now == after) {
          ++new_seen;
          EXPECT_EQ(history_text(*history), history_after);
        } else {
          ++old_seen;
          auto listed = json::parse(*history);
          for (const json::Value& item : listed->as_array())
            EXPECT_FALSE(item["available"].as_bool() && item["undone"].as_bool());
          // The merge and the deletion start without any receipt, so once they are rolled back the
          // history has to be empty again. The undo starts with the receipt of its merge and is
          // left out of this check.
          if (row.start == &saved) {
            EXPECT_EQ(listed->size(), 0u);
          }
        }
      }
    }
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
  }
}

// Kills a run at every step of its disk work and the next opening of the series list (which
// finishes what the run left) at every step of its own: afterwards every file of the shelf and the
// registry is wholly as before or wholly as after, nothing is pending, and `agrees` holds for the
// files found. The registry folder and the shelf are the whole state.
struct RegistryCrashRun {
  fs::path shelf, registry;
  // The run must be repeatable: it is called once for the count, once to completion and once for
  // each kill, every time on the reloaded start state, and it has to write the same bytes each
  // time.
  std::function<bool()> run;
  // This is called after each successful recovery and told which side the files are on, so a test
  // can check that what the stores report fits those files. It returns nothing, which lets it use
  // fatal assertions.
  std::function<void(bool after)> agrees;
};

std::map<std::string, std::string> registry_state(const RegistryCrashRun& crash) {
  // The files of the shelf and of the registry folder go into one map. The added ".sorvel/" in
  // front keeps a registry file apart from a shelf file with the same relative path, and one
  // comparison then covers the whole state.
  std::map<std::string, std::string> files = files_below(crash.shelf);
  for (auto& [path, bytes] : files_below(crash.registry.parent_path())) {
    // The marker's temporary of a run killed before it linked the marker is scratch too.
    if (!path.ends_with(".tmp")) files[".sorvel/" + path] = std::move(bytes);
  }
  return files;
}

// The two counts are handed back through references, since a function with fatal assertions cannot
// return a value. It only adds to them, so the caller sets them to zero and checks them
// afterwards.
void kill_registry_run_everywhere(const RegistryCrashRun& crash, const fs::path& scratch, int& old_seen,
                                  int& new_seen) {
  // The shelf and the registry folder are saved and loaded as a pair. A registry from one moment
  // with a shelf from another would be a state that no single crash could leave.
  const auto save = [&](const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy(crash.shelf, to / "shelf", fs::copy_options::recursive);
    fs::copy(crash.registry.parent_path(), to / "registry", fs::copy_options::recursive);
  };
  const auto load = [&](const fs::path& from) {
    fs::remove_all(crash.shelf);
    fs::remove_all(crash.registry.parent_path());
    fs::copy(from / "shelf", crash.shelf, fs::copy_options::recursive);
    fs::copy(from / "registry", crash.registry.parent_path(), fs::copy_options::recursive);
  };
  save(scratch / "start");
  const auto before = registry_state(crash);
  const int steps = testing::count_steps([&] { crash.run(); });
  ASSERT_GE(steps, 4);
  // The count has already run the operation, so the start is loaded once more to make the complete
  // run begin from the same place as the killed ones.
  load(scratch / "start");
  ASSERT_TRUE(crash.run());
  const auto after = registry_state(crash);
  ASSERT_NE(before, after);
  // Reading the series list stands for the next use of the program, and it is also the recovery
  // that gets counted and killed below.
  const auto reopen = [&] { return load_series_list(crash.registry).ok(); };
  int most_recovery_steps = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    load(scratch / "start");
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, crash.run).killed);
    save(scratch / "killed");
    // Counting the recovery steps uses up what the kill left, which is why the leftovers were
    // saved just before and are loaded again at the top of every round.
    const int recovery_steps = testing::count_steps([&] { reopen(); });
    most_recovery_steps = std::max(most_recovery_steps, recovery_steps);
    // Round 0 is an ordinary recovery, and each later round is one killed at step j and then
    // repeated. The repeat has to cope both with the first crash and with its own unfinished work.
    for (int j = 0; j <= recovery_steps; ++j) {
      load(scratch / "killed");
      if (j > 0) {
        EXPECT_TRUE(testing::run_killed_at(j, nullptr, reopen).killed) << "recovery step " << j;
      }
      ASSERT_TRUE(reopen()) << "recovery killed at step " << j << ": "
                            << load_series_list(crash.registry).error();
      const auto now = registry_state(crash);
      // A leftover journal would also make the comparison below fail. Looking for the names here
      // first makes the failure say which file was left behind.
      for (const auto& [path, bytes] : now) {
        EXPECT_FALSE(path.find(".world-series-transfer") != std::string::npos ||
                     path.find(".world-promotion-restore.json") != std::string::npos ||
                     path.find(".world-promotion-restore-journal") != std::string::npos)
            << path;
      }
      std::string listed;
      for (const auto& [path, bytes] : now) listed += path + " ";
      ASSERT_TRUE(now == before || now == after) << "recovery killed at step " << j << ": " << listed;
      // The files are known to match one of the two sides by now, so "not after" really does mean
      // "before".
      crash.agrees(now == after);
      (now == after ? new_seen : old_seen)++;
    }
  }
  ::testing::Test::RecordProperty("steps", steps);
  ::testing::Test::RecordProperty("mostRecoverySteps", most_recovery_steps);
}

// A copy and a promotion of a member book's World into the series, each killed at every step and
// recovered (itself killed at every step) when the series list is next read.
TEST_F(SaveCrash, KilledAtEveryStepOfASeriesTransferAndItsRecovery) {
  // Both recoveries are installed, since reading the series list is what settles either kind of
  // interrupted work.
  install_series_transfer_recovery();
  install_promotion_restore_recovery();
  // The shelf helper is given a function for making projects, so the books it needs come from this
  // fixture and lie in its folders.
  const auto saga = testing::make_saga_shelf(
      root(), [&](const std::string& name, const std::string& text) { return make_project(name, text); });
  // The copy and the promotion each need the same untouched shelf and registry. This copy is kept
  // apart from the scratch folder, whose contents are replaced during the kills.
  const fs::path fresh = root() / "fresh";
  fs::create_directories(fresh);
  fs::copy(saga.shelf, fresh / "shelf", fs::copy_options::recursive);
  fs::copy(saga.registry.parent_path(), fresh / "registry", fs::copy_options::recursive);
  for (const bool promote : {false, true}) {
    SCOPED_TRACE(promote ? "promote" : "copy");
    fs::remove_all(saga.shelf);
    fs::remove_all(saga.registry.parent_path());
    fs::copy(fresh / "shelf", saga.shelf, fs::copy_options::recursive);
    fs::copy(fresh / "registry", saga.registry.parent_path(), fs::copy_options::recursive);
    // One review for every run, so that every run writes the same World.
    auto review = prepare_series_transfer(saga.registry, {"s1", saga.books[1].string(), promote});
    ASSERT_TRUE(review) << review.error();
    const RegistryCrashRun crash{saga.shelf, saga.registry,
                                 [&] { return apply_series_transfer(saga.registry, *review).ok(); },
                                 [&](bool after) {
                                   auto series = load_series_list(saga.registry);
                                   ASSERT_TRUE(series);
                                   // Whether the series has a World must agree with the files: the
                                   // path is there exactly when the transfer is complete, for the
                                   // copy and for the promotion alike.
                                   EXPECT_EQ((*series)[0].world_path.has_value(), after);
                                   auto origin = promotion_origin(saga.registry, "s1");
                                   ASSERT_TRUE(origin) << origin.error();
                                   // The origin reads "null" in three of the four cases: a copy
                                   // before and after, and a promotion that was rolled back. Only
                                   // a completed promotion leaves a record of where the World came
                                   // from.
                                   EXPECT_EQ(*origin == "null", !(after && promote)) << *origin;
                                 }};
    int old_seen = 0, new_seen = 0;
    kill_registry_run_everywhere(crash, root() / "scratch", old_seen, new_seen);
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
  }
}

// The restore of a promoted book's original World, replacing a picture the author changed since,
// killed at every step and recovered (itself killed at every step) when the series list is next
// read: the book has its World, its pictures and the restore's history all together, or none.
TEST_F(SaveCrash, KilledAtEveryStepOfAPromotionRestoreAndItsRecovery) {
  install_series_transfer_recovery();
  install_promotion_restore_recovery();
  const auto saga = testing::make_saga_shelf(
      root(), [&](const std::string& name, const std::string& text) { return make_project(name, text); });
  auto transfer = prepare_series_transfer(saga.registry, {"s1", saga.books[1].string(), true});
  ASSERT_TRUE(transfer) << transfer.error();
  // The promotion is completed first and undisturbed, so the state the kills start from is that of
  // a book whose World has already moved to the series.
  ASSERT_TRUE(apply_series_transfer(saga.registry, *transfer));
  // The picture is changed after the promotion and before the restore is prepared, so the review
  // is made with the newer picture in place.
  testing::write_text(saga.books[1] / "world/portrait.png", "a newer portrait");
  auto review = prepare_promotion_restore(saga.registry, "s1");
  ASSERT_TRUE(review) << review.error();
  const RegistryCrashRun crash{
      saga.shelf, saga.registry, [&] { return apply_promotion_restore(saga.registry, *review, true).ok(); },
      [&](bool after) {
        // In the starting state the book has no World of its own and no restore history. Both must
        // appear together with the restored files, and neither may be there after a rollback.
        EXPECT_EQ(fs::exists(saga.books[1] / "world.json"), after);
        EXPECT_EQ(fs::exists(saga.books[1] / ".world-promotion-restores"), after);
        auto origin = promotion_origin(saga.registry, "s1");
        ASSERT_TRUE(origin) << origin.error();
        // The stored origin is searched for its own statement about the book's World, which has to
        // say the same as the files do.
        EXPECT_NE(origin->find(after ? R"("worldExists":true)" : R"("worldExists":false)"),
                  std::string::npos);
      }};
  int old_seen = 0, new_seen = 0;
  kill_registry_run_everywhere(crash, root() / "scratch", old_seen, new_seen);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A cloud update's swap killed at every step of its disk work: the book then opens as wholly the
// old or wholly the new version, the gate refuses edits until it has, and no journal outlives
// the opening.
TEST_F(SaveCrash, KilledAtEveryStepOfACloudUpdateSwap) {
  cloud_update::install_cloud_update_recovery();
  const fs::path folder = make_project("Crash", book_text());
  // The incoming version is made from a copy of the same project under the same folder name. It is
  // edited and packed elsewhere, so the local book stays old until the swap.
  const fs::path elsewhere = root() / "elsewhere" / folder.filename();
  fs::create_directories(elsewhere.parent_path());
  fs::copy(folder, elsewhere, fs::copy_options::recursive);
  const model::Book new_book =
      book_from(book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":"from the cloud"}]})"));
  ASSERT_TRUE(save_updated_member_book(elsewhere, new_book).ok());
  const fs::path incoming = root() / "incoming.zip";
  ASSERT_TRUE(cloud_archive::write_cloud_archive(elsewhere, incoming).ok());
  auto loaded_before = load_project(folder);
  ASSERT_TRUE(loaded_before.ok());
  const model::Book old_book = loaded_before->book;
  const std::string project_id = loaded_before->manifest.project_id;
  // The fingerprint belongs to the untouched folder. Each reset restores that content, so the
  // value taken here can be passed to every run of the swap.
  auto fingerprint = cloud_archive::local_book_fingerprint(folder);
  ASSERT_TRUE(fingerprint.ok());
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  // The backups lie beside the book and not inside it. Putting the book folder back does not clear
  // them, so the loop has to remove them itself, or a journal from an earlier kill would still be
  // found.
  const fs::path backups = folder.parent_path() / ".sorvel-cloud-backups";
  auto replace = [&] {
    return cloud_update::replace_local_book(folder, incoming, false, project_id, *fingerprint, "pre-cloud-update")
        .ok();
  };
  const int steps = testing::count_steps([&] { replace(); });
  ASSERT_GE(steps, 6);
  RecordProperty("steps", steps);
  int old_seen = 0, new_seen = 0, gated = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::remove_all(backups);
    fs::copy(saved, folder, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, replace).killed);
    // The journal is looked for before the book is opened, because the opening is what settles it.
    // The search covers the whole backup folder, as the exact place in it does not matter here.
    bool journal = false;
    if (fs::exists(backups))
      for (const auto& entry : fs::recursive_directory_iterator(backups))
        journal = journal || entry.path().filename() == "pending.json";
    if (journal) {
      ++gated;
      // While a journal is waiting, the gate has to refuse with the sentence that tells the user
      // to reopen the book. Checking the text keeps another failure from passing as this refusal.
      auto gate = ensure_no_pending_recovery(folder);
      ASSERT_FALSE(gate.ok());
      EXPECT_EQ(gate.error(), "Reopen this book to recover its interrupted Cloud update before editing");
    }
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    ASSERT_TRUE(loaded->book == old_book || loaded->book == new_book);
    (loaded->book == old_book ? old_seen : new_seen)++;
    // After the opening the gate must let edits through in every round, whether the swap was
    // finished, rolled back or not yet begun.
    EXPECT_TRUE(ensure_no_pending_recovery(folder).ok());
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  // This proves that some kills really left a journal and that the refusal above was tried.
  EXPECT_GT(gated, 0);
}

// The same swap for a book of a series whose cloud version brings a newer series World: after the
// next open the book is wholly old with the series on its old World, or wholly new with the series
// on a freshly installed copy of the new one; the old World folder is never touched.
TEST_F(SaveCrash, KilledAtEveryStepOfACloudUpdateSwapThatBringsASeriesWorld) {
  cloud_update::install_cloud_update_recovery();
  // The registry below stores this path as text, so it is first brought into its canonical form,
  // with symbolic links resolved.
  const fs::path folder = fs::canonical(make_project("Crash", book_text()));
  const fs::path world = root() / "Saga.sorvelworld";
  // Both versions of the World use this same text, and only the picture differs. What map.png
  // contains therefore tells which of the two Worlds the series is using.
  const std::string world_json = R"({"id":"w1","name":"Saga","createdAt":"c","updatedAt":"u"})";
  fs::create_directories(world / "world");
  testing::write_text(world / "world.json", world_json);
  testing::write_text(world / "world" / "map.png", "old map");
  auto registry = series_registry_path();
  ASSERT_TRUE(registry.ok());
  const std::string series_id = "0b8e3a52-6d1f-4c2a-9e4b-7c3d2f1a0e9b";
  ASSERT_TRUE(
      write_series_registry(
          *registry, {model::Series{series_id, "Saga", {{folder.string(), 1, {}, {}}}, world.string()}})
          .ok());

  const fs::path elsewhere = root() / "elsewhere" / folder.filename();
  fs::create_directories(elsewhere.parent_path());
  fs::copy(folder, elsewhere, fs::copy_options::recursive);
  const model::Book new_book =
      book_from(book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":"from the cloud"}]})"));
  ASSERT_TRUE(save_updated_member_book(elsewhere, new_book).ok());
  // The archive carries the series World in this folder inside the book: the member record, the
  // World and its pictures. The record names the same series id as the local registry, so it
  // refers to the series that is already there.
  const fs::path marker = elsewhere / ".sorvel-series-world-v1";
  fs::create_directories(marker / "world");
  testing::write_text(marker / "member.json",
                      R"({"id":")" + series_id + R"(","name":"Saga","position":1,"blurb":null,"link":null})");
  testing::write_text(marker / "world.json", world_json);
  testing::write_text(marker / "world" / "map.png", "new map");
  const fs::path incoming = root() / "incoming.zip";
  ASSERT_TRUE(cloud_archive::write_cloud_archive(elsewhere, incoming).ok());

  auto loaded_before = load_project(folder);
  ASSERT_TRUE(loaded_before.ok());
  const model::Book old_book = loaded_before->book;
  const std::string project_id = loaded_before->manifest.project_id;
  auto fingerprint = cloud_archive::local_book_fingerprint(folder);
  ASSERT_TRUE(fingerprint.ok()) << fingerprint.error().detail;
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  // The swap also changes the registry, which is outside the book folder, so its text is kept and
  // written back on each reset.
  const std::string saved_registry = testing::read_text(*registry);
  const fs::path backups = folder.parent_path() / ".sorvel-cloud-backups";
  // A reset covers everything a run can leave: the book, its backups, World folders installed
  // beside it and the registry. Installed copies would otherwise pile up from one kill to the
  // next.
  auto reset = [&] {
    fs::remove_all(folder);
    fs::remove_all(backups);
    for (const auto& entry : fs::directory_iterator(folder.parent_path()))
      if (entry.path().extension() == ".sorvelworld") fs::remove_all(entry.path());
    fs::copy(saved, folder, fs::copy_options::recursive);
    testing::write_text(*registry, saved_registry);
  };
  auto replace = [&] {
    return cloud_update::replace_local_book(folder, incoming, false, project_id, *fingerprint, "pre-cloud-update")
        .ok();
  };
  reset();
  const int steps = testing::count_steps([&] { replace(); });
  ASSERT_GE(steps, 8);
  RecordProperty("steps", steps);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    reset();
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, replace).killed);
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    ASSERT_TRUE(loaded->book == old_book || loaded->book == new_book);
    // The book decides what is expected of the series. A new book on the old World, or an old book
    // on the new one, fails at the picture check below.
    const bool is_new = loaded->book == new_book;
    (is_new ? new_seen : old_seen)++;
    EXPECT_TRUE(ensure_no_pending_recovery(folder).ok());
    auto list = read_series_file(*registry);
    ASSERT_TRUE(list.ok());
    // The swap has to change the entry of the existing series. A second entry with the same book
    // would show that it was added instead.
    ASSERT_EQ(list->size(), 1u);
    ASSERT_TRUE((*list)[0].world_path.has_value());
    // The path is taken from the registry and followed to the picture, so this tests the World
    // that the series really points at, wherever it was installed.
    EXPECT_EQ(testing::read_text(fs::path(*(*list)[0].world_path) / "world" / "map.png"),
              is_new ? "new map" : "old map");
    // The original folder is checked in both outcomes, because the new World has to arrive as a
    // separate copy and not as changes to this one.
    EXPECT_EQ(testing::read_text(world / "world" / "map.png"), "old map");
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  // Run to its end: the saved link of the replaced book holds its old World.
  reset();
  ASSERT_TRUE(replace());
  // The flag stays false if no saved picture is found at all, so a missing saved World fails the
  // test just as one with the wrong picture does.
  bool saved_link = false;
  for (const auto& entry : fs::recursive_directory_iterator(backups))
    if (entry.path().filename() == "map.png" &&
        entry.path().string().find(".series-world/") != std::string::npos)
      saved_link = testing::read_text(entry.path()) == "old map";
  EXPECT_TRUE(saved_link);
}

// A companion commit (creating the project, then rebuilding it from a newer bible) killed at every
// step: after the next open the companion's files are wholly as before or wholly as after, the
// marker is gone and the source World is untouched.
TEST_F(SaveCrash, KilledAtEveryStepOfACompanionCommit) {
  namespace c = sorvel::companion;
  // The recovery is installed before any commit, because opening the companion project is expected
  // to settle a commit that was cut off.
  c::install_companion_recovery();
  const fs::path shelf = root() / "shelf";
  const fs::path saga = root() / "saga";
  fs::create_directories(shelf);
  fs::create_directories(saga);
  const fs::path world_file = saga / "world.json";
  const fs::path guide = shelf / "Guide";
  const std::string first_bible = c::testing::bible_text(c::testing::three_sections());
  // The second bible has a different section with a text of 150000 characters and a picture. The
  // rebuild therefore writes more than the creation and replaces what the first bible had
  // produced.
  const std::string second_bible =
      c::testing::bible_text(c::testing::bible_section("b-coast", "The Coast", std::string(150000, 's'),
                                                       c::testing::picture_json(c::testing::kBlue)),
                             "After Book Three");
  const auto write_world = [&](const std::string& bible) {
    testing::write_text(world_file, R"({"id":"w-1","name":"Saga","createdAt":"2026-01-02T03:04:05Z",)"
                                    R"("updatedAt":"2026-01-02T03:04:05Z","bible":)" +
                                        bible + "}");
  };
  // The request carries the bible it expects to find. Callers have to pass the one that is in the
  // World file at that moment, so the World is written first in both cases.
  const auto request_for = [&](bool rebuild, const std::string& bible) {
    c::CompanionRequest request;
    request.world_file = world_file.string();
    request.world_id = "w-1";
    request.expected = c::testing::bible_of(bible);
    request.destination = guide.string();
    request.rebuild = rebuild;
    request.template_ = c::testing::fresh_template();
    request.horizon_heading = "How far this goes";
    request.horizon_line = "This guide reaches";
    return request;
  };
  // Shelf and source World are saved together, so a loaded state always pairs the companion with
  // the bible it is to be built from.
  const auto save_state = [&](const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy(shelf, to / "shelf", fs::copy_options::recursive);
    fs::copy(saga, to / "saga", fs::copy_options::recursive);
  };
  const auto load_state = [&](const fs::path& from) {
    fs::remove_all(shelf);
    fs::remove_all(saga);
    fs::copy(from / "shelf", shelf, fs::copy_options::recursive);
    fs::copy(from / "saga", saga, fs::copy_options::recursive);
  };
  write_world(first_bible);
  // The order here gives the two starting states. "empty" has the first bible and no companion.
  // "made" has the companion built from the first bible while the World already holds the second,
  // which is the situation a rebuild is for.
  save_state(root() / "empty");
  {
    auto created = c::prepare_companion(request_for(false, first_bible));
    ASSERT_TRUE(created.ok()) << created.error();
    ASSERT_TRUE(c::commit_companion(*created).ok());
  }
  write_world(second_bible);
  save_state(root() / "made");

  struct Row {
    const char* name;
    fs::path start;
    bool rebuild;
    std::string bible;
  };
  const Row rows[] = {{"create", root() / "empty", false, first_bible},
                      {"rebuild", root() / "made", true, second_bible}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    load_state(row.start);
    const std::map<std::string, std::string> before = files_below(shelf);
    const std::string world_before = testing::read_text(world_file);
    // The work is prepared once for each row and then committed again and again, so every run
    // writes the same content. It happens after the state is loaded, because preparing needs the
    // matching World file.
    auto prepared = c::prepare_companion(request_for(row.rebuild, row.bible));
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    const auto commit = [&] { return c::commit_companion(*prepared).ok(); };
    const int steps = testing::count_steps([&] { commit(); });
    ASSERT_GE(steps, 6);
    RecordProperty(std::string(row.name) + "_steps", steps);
    // The count may have made or rebuilt the companion, so the start is loaded again before the
    // complete commit that supplies the after side.
    load_state(row.start);
    ASSERT_TRUE(commit());
    const std::map<std::string, std::string> after = files_below(shelf);
    ASSERT_NE(after, before);
    int old_seen = 0, new_seen = 0;
    for (int k = 1; k <= steps; ++k) {
      SCOPED_TRACE("killed at step " + std::to_string(k));
      load_state(row.start);
      EXPECT_TRUE(testing::run_killed_at(k, nullptr, commit).killed);
      // The next open of the companion finishes or rolls back what the marker records; a
      // companion that was never made is opened by its next preparation.
      if (fs::exists(guide)) {
        (void)load_project(guide);
      } else {
        // A creation killed early leaves no companion folder to open, so the recovery is called
        // directly with the path where it would have been.
        ASSERT_TRUE(c::finish_companion_recovery(guide).ok());
      }
      auto marker = c::companion_marker_path(guide);
      // The marker's path is worked out from the companion's path, so it can be asked for even
      // when the companion folder does not exist. It has to yield a path before the check that
      // nothing is there.
      ASSERT_TRUE(marker.ok() && marker->has_value());
      EXPECT_FALSE(fs::exists(**marker));
      const std::map<std::string, std::string> now = files_below(shelf);
      ASSERT_TRUE(now == before || now == after);
      (now == after ? new_seen : old_seen)++;
      // A creation that was rolled back leaves no project to load. In the three other cases, a
      // finished creation and both outcomes of a rebuild, there is one and it must open.
      if (now == after || row.rebuild) {
        EXPECT_TRUE(load_project(guide).ok());
      }
      // The source World is read only by a commit, so its bytes must be the same after every kill
      // and recovery, whichever side the companion ended on.
      EXPECT_EQ(testing::read_text(world_file), world_before);
    }
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
  }
}

}  // namespace
}  // namespace sorvel::persistence
