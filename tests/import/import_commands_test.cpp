// The import commands as the front end calls them: prepare, discard, commit, and what stays on
// disk afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/all_commands.hpp"
#include "src/commands/import/manuscript_import.hpp"
#include "src/commands/projects/project.hpp"
#include "src/import/assembly/image_placement.hpp"
#include "src/import/import_commit.hpp"
#include "src/import/staging_folder.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/import/command_fixture.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;

std::string quoted(const std::string& text) { return json::write_pretty(json::Value(text)); }

class ImportCommands : public testing::CommandTest {
 protected:
  std::string prepare_text(const std::string& name, const std::string& text,
                           const std::string& project = "") {
    const auto source = root() / name;
    std::ofstream(source, std::ios::binary) << text;
    auto answer =
        parsed(call("prepare_manuscript_import",
                    R"({"sourcePath":)" + quoted(source.string()) + R"(,"projectPath":)" +
                        quoted(project.empty() ? project_.string() : project) + R"(,"format":"txt"})"));
    return answer.is_object() ? answer.as_object().find("preparationId")->as_string() : "";
  }
  std::size_t staging_folders() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
      if (entry.path().filename().string().rfind("sorvel-manuscript-stage-", 0) == 0) ++count;
    return count;
  }
  std::string saved_book() { return persistence::testing::read_text(project_ / "book.json"); }
};

TEST_F(ImportCommands, PreparesATextFileAndCommitsItIntoTheBook) {
  const std::size_t folders_before = staging_folders();
  const std::string id =
      prepare_text("Night Train (copy).txt", "CHAPTER ONE\nThe train left.\n\nCHAPTER TWO\nIt came back.\n");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(staging_folders(), folders_before + 1);
  EXPECT_EQ(events_.count("import-progress"), 3u);

  // The front end merges the prepared chapters into its copy of the book and commits that.
  auto book = pt::book_from(saved_book());
  auto held = app_->states().find<app::ManuscriptImports>();
  ASSERT_EQ(held->prepared.size(), 1u);
  const std::string before = saved_book();
  auto prepared = parsed(call("prepare_pasted_manuscript", R"({"text":"PROLOGUE\nPasted.","projectPath":)" +
                                                               quoted(project_.string()) + "}"));
  const std::string pasted_id = prepared.as_object().find("preparationId")->as_string();
  auto pasted_book = json::read_value<model::Book>(*prepared.as_object().find("book"));
  ASSERT_TRUE(pasted_book);
  EXPECT_EQ(pasted_book->metadata.title, "");
  for (auto& section : pasted_book->sections) book.sections.push_back(section);

  auto committed = call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                        R"(,"preparationIds":[)" + quoted(pasted_id) +
                                                        R"(],"book":)" + json::write_compact(book) + "}");
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_NE(saved_book(), before);
  // The book is written and answered exactly as sent: a book without a design stays without one
  // (the import screen gives it the prepared book's design when the author's book has none).
  ASSERT_TRUE(book.style_profiles.empty());
  ASSERT_EQ(pasted_book->style_profiles.size(), 1u);
  EXPECT_EQ(pt::book_from(saved_book()), book);
  const auto answered = json::read_value<model::Book>(parsed(committed));
  ASSERT_TRUE(answered);
  EXPECT_EQ(*answered, book);
  EXPECT_FALSE(std::filesystem::exists(project_ / ".manuscript-import-transaction"));
  EXPECT_FALSE(std::filesystem::exists(project_ / "reimport-source.json"));  // pasted text
  // The saved book was kept as a "pre-import" snapshot before the commit wrote.
  const auto snapshots = persistence::read_snapshot_index(project_ / "snapshots");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].reason, "pre-import");
  EXPECT_EQ(snapshots[0].content_hash, persistence::fnv1a_hex(before));
  // The book's ledger (recording is on without provenance.json) holds the import.
  EXPECT_EQ(ledger_kinds(), (std::vector<std::string>{"genesis", "import"}));
  // The committed preparation is gone; a second commit of it has expired.
  EXPECT_EQ(call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                 R"(,"preparationIds":[)" + quoted(pasted_id) +
                                                 R"(],"book":)" + json::write_compact(book) + "}")
                .error(),
            "IMPORT_PREPARATION_EXPIRED");

  // Discarding removes the held preparation and its folder; unknown ids are passed over.
  EXPECT_TRUE(call("discard_manuscript_import", R"({"preparationIds":[)" + quoted(id) + R"(,"nope"]})"));
  EXPECT_EQ(held->prepared.size(), 0u);
  EXPECT_EQ(staging_folders(), folders_before);
}

TEST_F(ImportCommands, ASingleFileCommitRecordsItsSourceForReimport) {
  auto last = [&] {
    return *call("reimport_last_source", R"({"projectPath":)" + quoted(project_.string()) + "}");
  };
  EXPECT_EQ(last(), "null");
  const std::string id = prepare_text("Draft.TXT", "CHAPTER ONE\nText.\n");
  auto book = pt::book_from(saved_book());
  ASSERT_TRUE(call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                   R"(,"preparationIds":[)" + quoted(id) + R"(],"book":)" +
                                                   json::write_compact(book) + "}"));
  const auto source = fs::canonical(root() / "Draft.TXT").string();
  EXPECT_EQ(last(), R"({"path":)" + quoted(source) +
                        R"(,"fileName":"Draft.TXT","format":"txt","exists":true,"changed":false})");
  // Saved again later (a newer modification time), then deleted.
  fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
  EXPECT_NE(last().find(R"("exists":true,"changed":true)"), std::string::npos);
  fs::remove(source);
  EXPECT_NE(last().find(R"("exists":false,"changed":false)"), std::string::npos);
  // A damaged record is left in place and answers null.
  std::ofstream(project_ / "reimport-source.json") << "{\"path\":";
  EXPECT_EQ(last(), "null");
}

TEST_F(ImportCommands, TheSourceRecordIsReadInItsFormsAndRefusedWhenIncomplete) {
  const auto source = root() / "story.md";
  std::ofstream(source) << "Text\n";
  const std::string path = quoted(source.string());
  struct Case {
    std::string record;
    bool usable;
  } cases[] = {
      {"{\"path\":" + path + R"(,"format":"markdown","modifiedMs":1,"note":"kept"})", true},
      {"[" + path + R"(,"markdown",1])", true},
      {"{\"path\":" + path + R"(,"format":"markdown"})", false},
      {"{\"path\":" + path + R"(,"format":"md","modifiedMs":1})", false},
      {"{\"path\":" + path + R"(,"path":"/elsewhere.md","format":"markdown","modifiedMs":1})", false},
  };
  for (const auto& c : cases) {
    std::ofstream(project_ / "reimport-source.json", std::ios::trunc) << c.record;
    const auto answer = *call("reimport_last_source", R"({"projectPath":)" + quoted(project_.string()) + "}");
    if (c.usable)
      EXPECT_EQ(answer, "{\"path\":" + path +
                            R"(,"fileName":"story.md","format":"markdown","exists":true,"changed":true})")
          << c.record;
    else
      EXPECT_EQ(answer, "null") << c.record;
  }
  // A record reached through a link is read as the record it names.
  std::ofstream(root() / "record.json") << "{\"path\":" + path + R"(,"format":"markdown","modifiedMs":1})";
  fs::remove(project_ / "reimport-source.json");
  fs::create_symlink(root() / "record.json", project_ / "reimport-source.json");
  EXPECT_EQ(
      *call("reimport_last_source", R"({"projectPath":)" + quoted(project_.string()) + "}"),
      "{\"path\":" + path + R"(,"fileName":"story.md","format":"markdown","exists":true,"changed":true})");
  fs::remove(project_ / "reimport-source.json");
  // A recorded path holding a NUL names no file, not the file named before the NUL.
  const std::string with_nul = quoted(source.string() + std::string("\0x", 2));
  std::ofstream(project_ / "reimport-source.json", std::ios::trunc)
      << "{\"path\":" << with_nul << R"(,"format":"markdown","modifiedMs":1})";
  EXPECT_EQ(*call("reimport_last_source", R"({"projectPath":)" + quoted(project_.string()) + "}"),
            "{\"path\":" + with_nul + R"(,"fileName":)" + quoted(std::string("story.md\0x", 10)) +
                R"(,"format":"markdown","exists":false,"changed":false})");
  // The file name is the path's last component, also when the recorded path ends in a separator.
  std::ofstream(project_ / "reimport-source.json", std::ios::trunc)
      << "{\"path\":" << quoted(source.string() + "/") << R"(,"format":"markdown","modifiedMs":1})";
  EXPECT_EQ(*call("reimport_last_source", R"({"projectPath":)" + quoted(project_.string()) + "}"),
            "{\"path\":" + quoted(source.string() + "/") +
                R"(,"fileName":"story.md","format":"markdown","exists":false,"changed":false})");
}

// A book of 60 nested volumes is past the reading depth: the refusal names the argument that
// holds it, whichever argument the command reads first, and the saved book stays.
TEST_F(ImportCommands, ABookNestedTooDeepIsRefusedUnderItsOwnArgument) {
  const std::string before = saved_book();
  auto book = pt::book_from(before);
  book.sections.clear();
  std::string deep =
      R"({"kind":"chapter","id":"c","title":"C","nodes":[{"kind":"paragraph","id":"p","runs":[{"text":"Deep."}]}]})";
  for (int i = 0; i < 60; ++i)
    deep = R"({"kind":"Volume","id":"v)" + std::to_string(i) + R"(","title":"V","sections":[)" + deep + "]}";
  std::string text = json::write_compact(book);
  const auto empty = text.find(R"("sections":[])");
  ASSERT_NE(empty, std::string::npos);
  text.replace(empty, 13, R"("sections":[)" + deep + "]");
  const std::string id = prepare_text("a.txt", "Text.");
  const struct {
    const char* command;
    std::string args;
  } cases[] = {
      {"save_book", R"({"path":)" + quoted(project_.string()) + R"(,"book":)" + text + "}"},
      {"commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                       R"(,"preparationIds":[)" + quoted(id) + R"(],"book":)" + text + "}"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.command, c.args);
    ASSERT_FALSE(answer) << c.command;
    const std::string refusal = answer.error();
    EXPECT_EQ(refusal.rfind(std::string("invalid args `book` for command `") + c.command +
                                "`: recursion limit exceeded at line 1 column ",
                            0),
              0u)
        << refusal;
  }
  EXPECT_EQ(saved_book(), before);
}

TEST_F(ImportCommands, CommitRefusesWhatChangedOrDoesNotBelong) {
  const std::string args_tail = R"(,"book":)" + json::write_compact(pt::book_from(saved_book())) + "}";
  auto commit = [&](const std::string& ids) {
    return call("commit_manuscript_import",
                R"({"projectPath":)" + quoted(project_.string()) + R"(,"preparationIds":)" + ids + args_tail);
  };
  EXPECT_EQ(commit("[]").error(), "IMPORT_PREPARATION_MISSING");
  const std::string id = prepare_text("a.txt", "Text.");
  EXPECT_EQ(commit("[" + quoted(id) + "," + quoted(id) + "]").error(), "IMPORT_PREPARATION_MISSING");
  EXPECT_EQ(commit("[" + quoted(id) + ",\"other\"]").error(), "IMPORT_PREPARATION_EXPIRED");

  const auto other = make_project("Other Book");
  const std::string foreign = prepare_text("b.txt", "Text.", other.string());
  EXPECT_EQ(commit("[" + quoted(foreign) + "]").error(), "IMPORT_OTHER_PROJECT");

  // The author saved the book after preparing: nothing is written.
  std::ofstream(project_ / "book.json", std::ios::app) << " ";
  const std::string saved = saved_book();
  EXPECT_EQ(commit("[" + quoted(id) + "]").error(),
            "The saved manuscript or project changed while preparing import. Import again.");
  EXPECT_EQ(saved_book(), saved);
  // A book of another id is refused too, after a fresh preparation.
  const std::string fresh = prepare_text("c.txt", "Text.");
  auto stranger = pt::book_from(saved_book());
  stranger.id = "someone-else";
  EXPECT_EQ(call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                 R"(,"preparationIds":[)" + quoted(fresh) + R"(],"book":)" +
                                                 json::write_compact(stranger) + "}")
                .error(),
            "The imported manuscript does not match its book or branch owner.");
}

// Every preparation stays held until it is committed or discarded, however many there are; the
// answer carries its eight keys in their order, and progress its three.
TEST_F(ImportCommands, PreparationsAreHeldWithoutLimitAndAnsweredInTheirOrder) {
  const std::string tail = R"(,"unreadable":[],"comments":[],"commentsDropped":0,"picturesDropped":0,)"
                           R"("leftBehind":[],"leftBehindDocuments":0})";
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    auto answer = call("prepare_pasted_manuscript",
                       R"({"text":"Text.","projectPath":)" + quoted(project_.string()) + "}");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->starts_with(R"({"preparationId":")")) << *answer;
    EXPECT_NE(answer->find(R"(","book":{)"), std::string::npos);
    EXPECT_TRUE(answer->ends_with(tail)) << *answer;
    ids.push_back(parsed(answer)["preparationId"].as_string());
  }
  const auto held = app_->states().find<app::ManuscriptImports>();
  EXPECT_EQ(held->prepared.size(), ids.size());
  for (const auto& id : ids) EXPECT_TRUE(held->prepared.count(id)) << id;

  const auto source = root() / "story.txt";
  std::ofstream(source) << "Text.";
  auto answer =
      call("prepare_manuscript_import", R"({"sourcePath":)" + quoted(source.string()) + R"(,"projectPath":)" +
                                            quoted(project_.string()) + R"(,"format":"txt"})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->ends_with(tail)) << *answer;
  std::vector<std::string> progress;
  for (const auto& event : events_.events())
    if (event.name == "import-progress") progress.push_back(event.payload_json);
  EXPECT_EQ(progress, (std::vector<std::string>{R"({"stage":"reading","done":0,"total":5})",
                                                R"({"stage":"parsing","done":1,"total":5})",
                                                R"({"stage":"building","done":4,"total":5})"}));
}

// The comments of a DOCX source are answered with each record's keys in their own order, the
// comment's and its messages'.
TEST_F(ImportCommands, APreparedDocxAnswersItsCommentsInTheirKeyOrder) {
  const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
  const std::string document =
      "<w:document " + w +
      R"(><w:body><w:p><w:r><w:t xml:space="preserve">It was a </w:t></w:r>)"
      R"(<w:commentRangeStart w:id="0"/><w:r><w:t>dark</w:t></w:r><w:commentRangeEnd w:id="0"/>)"
      R"(<w:r><w:commentReference w:id="0"/></w:r><w:r><w:t xml:space="preserve"> night.</w:t></w:r></w:p>)"
      "</w:body></w:document>";
  const std::string comments = "<w:comments " + w +
                               R"(><w:comment w:id="0" w:author="Ann" w:date="2024-01-01T00:00:00Z">)"
                               "<w:p><w:r><w:t>Too dark?</w:t></w:r></w:p></w:comment></w:comments>";
  const std::string relationships =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
      R"(comments" Target="comments.xml"/></Relationships>)";
  std::ofstream(root() / "commented.docx", std::ios::binary)
      << archive::testing::make_zip({{.name = "word/document.xml", .content = document},
                                     {.name = "word/_rels/document.xml.rels", .content = relationships},
                                     {.name = "word/comments.xml", .content = comments}});
  auto answer = call("prepare_manuscript_import",
                     R"({"sourcePath":)" + quoted((root() / "commented.docx").string()) +
                         R"(,"projectPath":)" + quoted(project_.string()) + R"(,"format":"docx"})");
  ASSERT_TRUE(answer) << answer.error();
  const auto value = parsed(answer);
  const auto& book = value["book"];
  const std::string section_id = book["sections"][0]["id"].as_string();
  const std::string block_id = book["sections"][0]["nodes"][0]["id"].as_string();
  EXPECT_NE(answer->find(R"(,"comments":[{"sectionId":)" + quoted(section_id) + R"(,"blockId":)" +
                         quoted(block_id) +
                         R"(,"quote":"dark","start":9,"end":13,"resolved":false,)"
                         R"("messages":[{"author":"Ann","text":"Too dark?","at":"2024-01-01T00:00:00Z"}]}],)"
                         R"("commentsDropped":0,)"),
            std::string::npos)
      << *answer;
}

// While a session is hosted or joined, preparing and committing are refused and the preparation
// stays held; discarding needs no session check.
TEST_F(ImportCommands, ALiveSessionRefusesPreparingAndCommittingButNotDiscarding) {
  const std::string id = prepare_text("a.txt", "Text.");
  const std::string other = prepare_text("b.txt", "Text.");
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(other.empty());
  const auto source = root() / "a.txt";
  const std::string commit = R"({"projectPath":)" + quoted(project_.string()) + R"(,"preparationIds":[)" +
                             quoted(id) + R"(],"book":)" + json::write_compact(pt::book_from(saved_book())) +
                             "}";
  const std::string paste = R"({"text":"Text.","projectPath":)" + quoted(project_.string()) + "}";
  const std::string file = R"({"sourcePath":)" + quoted(source.string()) + R"(,"projectPath":)" +
                           quoted(project_.string()) + R"(,"format":"txt"})";
  auto& collab = *app_->states().find<app::CollabState>();
  const std::string session = "Finish the editing session before reviewing or replacing saved project data";
  for (app::CollabRole role :
       {app::CollabRole(app::CollabRole::Guest{}), app::CollabRole(app::CollabRole::Host{})}) {
    collab.role = role;
    EXPECT_EQ(call("prepare_manuscript_import", file).error(), session);
    EXPECT_EQ(call("prepare_pasted_manuscript", paste).error(), session);
    EXPECT_EQ(call("commit_manuscript_import", commit).error(), session);
  }
  EXPECT_TRUE(call("discard_manuscript_import", R"({"preparationIds":[)" + quoted(other) + "]}"));
  collab.role = app::CollabRole::Idle{};
  collab.unusable = true;
  EXPECT_EQ(call("commit_manuscript_import", commit).error(), "The editing session state is unavailable");
  collab.unusable = false;
  const auto held = app_->states().find<app::ManuscriptImports>();
  EXPECT_EQ(held->prepared.size(), 1u);
  EXPECT_TRUE(held->prepared.count(id));
}

// What the commit checks among its preparations, in order: an id not held leaves the others held;
// a verified source edited since, or preparations made against different saved states, consume
// them and leave the project as it was.
TEST_F(ImportCommands, TheCommitChecksItsPreparationsSourcesAndSavedStates) {
  auto commit = [&](const std::vector<std::string>& ids) {
    std::string list;
    for (const auto& id : ids) list += (list.empty() ? "" : ",") + quoted(id);
    return call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                R"(,"preparationIds":[)" + list + R"(],"book":)" +
                                                json::write_compact(pt::book_from(saved_book())) + "}");
  };
  const auto held = app_->states().find<app::ManuscriptImports>();
  const std::string first = prepare_text("a.txt", "Text.");
  EXPECT_EQ(commit({first, "not-held"}).error(), "IMPORT_PREPARATION_EXPIRED");
  EXPECT_TRUE(held->prepared.count(first));

  // The author saves the book between two preparations.
  std::ofstream(project_ / "book.json", std::ios::app) << " ";
  const std::string second = prepare_text("b.txt", "Text.");
  const std::string saved = saved_book();
  EXPECT_EQ(commit({first, second}).error(), "IMPORT_PROJECT_CHANGED");
  EXPECT_TRUE(held->prepared.empty());

  // A verified DOCX edited after it was prepared.
  const auto docx = root() / "Template.docx";
  ASSERT_TRUE(call("download_manuscript_template",
                   R"({"format":"docx","outputPath":)" + quoted(docx.string()) + "}"));
  auto prepared = parsed(call("prepare_manuscript_import",
                              R"({"sourcePath":)" + quoted(docx.string()) + R"(,"projectPath":)" +
                                  quoted(project_.string()) + R"(,"format":"docx","verifySource":true})"));
  ASSERT_TRUE(prepared.is_object());
  std::ofstream(docx, std::ios::app) << "edited";
  EXPECT_EQ(commit({prepared["preparationId"].as_string()}).error(), "IMPORT_SOURCE_CHANGED");
  EXPECT_TRUE(held->prepared.empty());
  EXPECT_EQ(staging_folders(), 0u);
  EXPECT_EQ(saved_book(), saved);
  EXPECT_FALSE(fs::exists(project_ / "reimport-source.json"));

  // Only a DOCX is verified: a Markdown file asked to be verified and edited since still commits.
  const auto notes = root() / "Notes.md";
  std::ofstream(notes) << "# One\n\nText.\n";
  auto markdown = parsed(call("prepare_manuscript_import",
                              R"({"sourcePath":)" + quoted(notes.string()) + R"(,"projectPath":)" +
                                  quoted(project_.string()) + R"(,"format":"md","verifySource":true})"));
  ASSERT_TRUE(markdown.is_object());
  std::ofstream(notes, std::ios::app) << "Edited.\n";
  auto committed = commit({markdown["preparationId"].as_string()});
  EXPECT_TRUE(committed) << committed.error();
}

// A verified DOCX replaced while it is read: the second reading finds other bytes, nothing is
// held and the staging folder is gone.
std::atomic<int> docx_opens{0};
TEST_F(ImportCommands, AVerifiedDocxChangedDuringItsPreparationIsRefused) {
  const auto docx = root() / "Moving.docx";
  ASSERT_TRUE(call("download_manuscript_template",
                   R"({"format":"docx","outputPath":)" + quoted(docx.string()) + "}"));
  fs::copy_file(docx, root() / "Moving.docx.next");
  std::ofstream(root() / "Moving.docx.next", std::ios::app) << "edited";
  docx_opens = 0;
  persistence::set_read_hook([](const fs::path& path) {
    // After the first reading has opened the file, a new one takes its name.
    if (path.filename() == "Moving.docx" && ++docx_opens == 2)
      fs::rename(path.parent_path() / "Moving.docx.next", path);
  });
  auto answer = call("prepare_manuscript_import", R"({"sourcePath":)" + quoted(docx.string()) +
                                                      R"(,"projectPath":)" + quoted(project_.string()) +
                                                      R"(,"format":"docx","verifySource":true})");
  persistence::set_read_hook(nullptr);
  ASSERT_GE(docx_opens.load(), 2);
  EXPECT_EQ(answer ? *answer : answer.error(), "IMPORT_SOURCE_CHANGED");
  EXPECT_TRUE(app_->states().find<app::ManuscriptImports>()->prepared.empty());
  EXPECT_EQ(staging_folders(), 0u);
}

// A DOCX to verify is hashed whatever its size: one past 1 GiB (a sparse file, so it takes no
// disk) reaches the reader, which finds no package in it, instead of reading as unreadable.
TEST_F(ImportCommands, AVerifiedDocxOfAnySizeIsHashedNotRefused) {
  const auto docx = root() / "Large.docx";
  std::ofstream(docx, std::ios::binary).put('\0');
  fs::resize_file(docx, (std::uintmax_t{1} << 30) + 1);
  auto answer = call("prepare_manuscript_import", R"({"sourcePath":)" + quoted(docx.string()) +
                                                      R"(,"projectPath":)" + quoted(project_.string()) +
                                                      R"(,"format":"docx","verifySource":true})");
  EXPECT_EQ(answer ? *answer : answer.error(), "IMPORT_NOT_THIS_FORMAT:Large.docx");
}

// Pictures of two dropped book folders: one image id with two different records is refused,
// identical records are committed once, and two files of one name with different bytes are
// refused by name.
TEST_F(ImportCommands, PicturesOfSeveralPreparationsMustAgree) {
  const auto bundle = [&](const std::string& name, const std::string& asset, const std::string& bytes) {
    const auto folder = root() / name;
    fs::create_directories(folder / "assets");
    std::string text = pt::book_text();
    std::ofstream(folder / "book.json")
        << text.replace(text.find(R"("assets":[])"), 11, R"("assets":[)" + asset + "]");
    std::ofstream(folder / "assets" / "a.png", std::ios::binary) << bytes;
    auto answer = parsed(call("prepare_manuscript_import",
                              R"({"sourcePath":)" + quoted(folder.string()) + R"(,"projectPath":)" +
                                  quoted(project_.string()) + R"(,"format":"portable"})"));
    return answer.is_object() ? answer["preparationId"].as_string() : "";
  };
  const std::string plain = R"({"id":"i1","filename":"a.png","mimeType":"image/png"})";
  const std::string described = R"({"id":"i1","filename":"a.png","mimeType":"image/png","altText":"Map"})";
  const std::string renamed = R"({"id":"i2","filename":"a.png","mimeType":"image/png"})";
  auto merged = pt::book_from(saved_book());
  merged.assets.push_back(*json::read_record<model::ImageAsset>(plain));
  auto commit = [&](const std::string& a, const std::string& b) {
    return call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                R"(,"preparationIds":[)" + quoted(a) + "," + quoted(b) +
                                                R"(],"book":)" + json::write_compact(merged) + "}");
  };
  EXPECT_EQ(commit(bundle("one", plain, "A"), bundle("two", described, "A")).error(),
            "IMPORT_IMAGE_CONFLICT");
  EXPECT_EQ(commit(bundle("three", plain, "A"), bundle("four", renamed, "B")).error(),
            "Image a.png differs from an existing target image. No images were imported.");
  EXPECT_FALSE(fs::exists(project_ / "assets" / "a.png"));
  auto committed = commit(bundle("five", plain, "A"), bundle("six", plain, "A"));
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_EQ(pt::read_text(project_ / "assets" / "a.png"), "A");
  EXPECT_EQ(pt::book_from(saved_book()).assets.size(), 1u);
}

// The commit refuses a merged book that does not fit its preparation or the saved project, and
// then writes nothing at all, not even the snapshot.
TEST_F(ImportCommands, CommitRefusesAMergedBookThatDoesNotFit) {
  const std::string picture = R"({"id":"i1","filename":"a.png","mimeType":"image/png"})";
  int bundles = 0;
  const auto prepare_picture = [&] {
    const auto folder = root() / ("bundle-" + std::to_string(++bundles));
    fs::create_directories(folder / "assets");
    std::string text = pt::book_text();
    std::ofstream(folder / "book.json")
        << text.replace(text.find(R"("assets":[])"), 11, R"("assets":[)" + picture + "]");
    std::ofstream(folder / "assets" / "a.png", std::ios::binary) << "A";
    auto answer = parsed(call("prepare_manuscript_import",
                              R"({"sourcePath":)" + quoted(folder.string()) + R"(,"projectPath":)" +
                                  quoted(project_.string()) + R"(,"format":"portable"})"));
    return answer.is_object() ? answer["preparationId"].as_string() : "";
  };
  model::CompanionRecord companion;
  companion.id = "c1";
  const struct {
    const char* what;
    std::function<void(model::Book&)> merge;
    bool edit_manifest;
    std::string refusal;
  } cases[] = {
      {"the picture left out", [](model::Book&) {}, false,
       "An accepted image is missing from the merged manuscript."},
      {"the picture described otherwise",
       [&](model::Book& b) {
         b.assets.push_back(*json::read_record<model::ImageAsset>(picture));
         b.assets.back().alt_text = "Map";
       },
       false, "An accepted image does not match the merged manuscript."},
      {"a companion record added",
       [&](model::Book& b) {
         b.assets.push_back(*json::read_record<model::ImageAsset>(picture));
         b.metadata.world_companion = companion;
       },
       false,
       "Manuscript import cannot replace the companion generation record. Reopen the companion and import "
       "again."},
      {"the manifest edited meanwhile",
       [&](model::Book& b) { b.assets.push_back(*json::read_record<model::ImageAsset>(picture)); }, true,
       "The saved manuscript or project changed while preparing import. Import again."},
  };
  for (const auto& c : cases) {
    const std::string id = prepare_picture();
    ASSERT_FALSE(id.empty()) << c.what;
    if (c.edit_manifest) std::ofstream(project_ / "manifest.json", std::ios::app) << " ";
    const std::string book_before = saved_book();
    const std::string manifest_before = pt::read_text(project_ / "manifest.json");
    auto merged = pt::book_from(book_before);
    c.merge(merged);
    EXPECT_EQ(call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                   R"(,"preparationIds":[)" + quoted(id) + R"(],"book":)" +
                                                   json::write_compact(merged) + "}")
                  .error(),
              c.refusal)
        << c.what;
    EXPECT_EQ(saved_book(), book_before) << c.what;
    EXPECT_EQ(pt::read_text(project_ / "manifest.json"), manifest_before) << c.what;
    EXPECT_FALSE(fs::exists(project_ / "assets" / "a.png")) << c.what;
    EXPECT_FALSE(fs::exists(project_ / "snapshots")) << c.what;
  }
}

// A single file commit records its source; a commit of two preparations leaves the record as it was.
TEST_F(ImportCommands, OnlyASingleFileCommitReplacesTheSourceRecord) {
  const std::string book = json::write_compact(pt::book_from(saved_book()));
  auto commit = [&](const std::string& ids) {
    return call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                R"(,"preparationIds":[)" + ids + R"(],"book":)" + book + "}");
  };
  const auto docx = root() / "Novel.docx";
  ASSERT_TRUE(call("download_manuscript_template",
                   R"({"format":"docx","outputPath":)" + quoted(docx.string()) + "}"));
  auto prepared = parsed(
      call("prepare_manuscript_import", R"({"sourcePath":)" + quoted(docx.string()) + R"(,"projectPath":)" +
                                            quoted(project_.string()) + R"(,"format":"docx"})"));
  ASSERT_TRUE(commit(quoted(prepared["preparationId"].as_string())));
  const std::string record = pt::read_text(project_ / "reimport-source.json");
  EXPECT_NE(record.find("\"path\": " + quoted(fs::canonical(docx).string()) + ",\n  \"format\": \"docx\""),
            std::string::npos)
      << record;
  const std::string a = prepare_text("a.txt", "Text."), b = prepare_text("b.txt", "Text.");
  auto again = commit(quoted(a) + "," + quoted(b));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(pt::read_text(project_ / "reimport-source.json"), record);
}

// A holder of the prepared-import state that ended abnormally leaves it refused: nothing is held,
// taken or dropped afterwards, and a refused preparation leaves no staging folder behind.
TEST_F(ImportCommands, AnUnusableImportStateRefusesEveryCommandThatHoldsIt) {
  const std::string id = prepare_text("a.txt", "Text.");
  ASSERT_FALSE(id.empty());
  auto held = app_->states().find<app::ManuscriptImports>();
  held->unusable = true;
  const std::string poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(
      call("prepare_pasted_manuscript", R"({"text":"Text.","projectPath":)" + quoted(project_.string()) + "}")
          .error(),
      poisoned);
  EXPECT_EQ(call("discard_manuscript_import", R"({"preparationIds":[)" + quoted(id) + "]}").error(),
            poisoned);
  EXPECT_EQ(call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                 R"(,"preparationIds":[)" + quoted(id) + R"(],"book":)" +
                                                 json::write_compact(pt::book_from(saved_book())) + "}")
                .error(),
            poisoned);
  EXPECT_EQ(held->prepared.size(), 1u);
  EXPECT_EQ(staging_folders(), 1u);
}

// The book file changing into a folder between the commit's first reading of the project and its
// comparison with the baseline: the regular-file reader's refusal, and nothing is written.
std::atomic<bool> swap_book_on_open{false};
TEST_F(ImportCommands, ABookFileTurnedIntoAFolderDuringTheCommitIsRefused) {
  const std::string id = prepare_text("a.txt", "Text.");
  ASSERT_FALSE(id.empty());
  const std::string args = R"({"projectPath":)" + quoted(project_.string()) + R"(,"preparationIds":[)" +
                           quoted(id) + R"(],"book":)" + json::write_compact(pt::book_from(saved_book())) +
                           "}";
  swap_book_on_open = true;
  persistence::set_read_hook([](const fs::path& path) {
    if (path.filename() != "book.json" || !swap_book_on_open.exchange(false)) return;
    // The open file is read on; the name now holds a folder.
    fs::rename(path, path.parent_path() / "book.json.away");
    fs::create_directory(path);
  });
  auto committed = call("commit_manuscript_import", args);
  persistence::set_read_hook(nullptr);
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), "Expected a regular manuscript image file: " +
                                   persistence::path_display_text(fs::canonical(project_) / "book.json"));
  EXPECT_TRUE(fs::is_directory(project_ / "book.json"));
  EXPECT_FALSE(fs::exists(project_ / ".manuscript-import-transaction"));
}

// The baseline and the commit read the saved book without recovering anything: a journal left
// by a crash is refused (and stays for the next opening of the book), and a folder in the
// immutable base of a branch is refused as given and through a link.
TEST_F(ImportCommands, TheBaselineRefusesAPendingRecoveryAndABranchBase) {
  const std::string pending =
      "Reopen this book to finish its pending manuscript image recovery before editing.";
  const std::string id = prepare_text("a.txt", "Text.");
  ASSERT_FALSE(id.empty());
  fs::create_directories(project_ / ".manuscript-import-transaction");
  EXPECT_EQ(call("commit_manuscript_import", R"({"projectPath":)" + quoted(project_.string()) +
                                                 R"(,"preparationIds":[)" + quoted(id) + R"(],"book":)" +
                                                 json::write_compact(pt::book_from(saved_book())) + "}")
                .error(),
            pending);
  EXPECT_EQ(
      call("prepare_pasted_manuscript", R"({"text":"Text.","projectPath":)" + quoted(project_.string()) + "}")
          .error(),
      pending);
  EXPECT_TRUE(fs::is_directory(project_ / ".manuscript-import-transaction"));
  fs::remove(project_ / ".manuscript-import-transaction");

  const std::string base_text =
      "This folder is part of an immutable branch base. Open the working branch instead.";
  const auto copy_under = [&](const std::string& branch, const std::string& name) {
    fs::create_directories(root() / branch);
    std::ofstream(root() / branch / "branch.json") << "{}";
    fs::copy(project_, root() / branch / name, fs::copy_options::recursive);
    return root() / branch / name;
  };
  const auto base = copy_under("Winter", "base");
  fs::create_directory_symlink(base, root() / "into-base");
  const auto other_case = copy_under("Summer", "Base");
  const auto paste = [&](const fs::path& folder) {
    return call("prepare_pasted_manuscript",
                R"({"text":"Text.","projectPath":)" + quoted(folder.string()) + "}");
  };
  EXPECT_EQ(paste(base).error(), base_text);
  EXPECT_EQ(paste(root() / "into-base").error(), base_text);
  // Not the base: the branch's own checks judge it (this one holds no working copy's book).
  const auto not_base = paste(other_case);
  EXPECT_FALSE(!not_base && not_base.error() == base_text);
}

// The baseline keeps the saved bytes and the records read from exactly those bytes; the manifest
// compares as a value with the keys of its file. Its reader takes plain files only: a folder, a
// link or a pipe in place of a file is refused by name, and a pipe is never waited on.
TEST_F(ImportCommands, TheBaselineKeepsTheSavedBytesAndReadsPlainFilesOnly) {
  auto baseline = read_import_baseline(project_.string());
  ASSERT_TRUE(baseline) << baseline.error();
  EXPECT_EQ(baseline->project_folder, fs::canonical(project_));
  EXPECT_EQ(baseline->book_bytes, saved_book());
  EXPECT_EQ(baseline->manifest_bytes, pt::read_text(project_ / "manifest.json"));
  auto book = json::read_record<model::Book>(baseline->book_bytes);
  ASSERT_TRUE(book);
  EXPECT_EQ(json::write_compact(baseline->book), json::write_compact(*book));
  const json::Value manifest = persistence::project_manifest_to_value(baseline->manifest);
  EXPECT_EQ(manifest, *json::parse(baseline->manifest_bytes));
  std::vector<std::string> keys;
  for (const auto& member : manifest.as_object()) keys.push_back(member.first);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"assetsDir", "bookFile", "createdAt", "exportsDir", "name", "projectId",
                                      "stylesFile", "titleFromImport", "updatedAt", "version"}));

  std::ofstream(root() / "plain", std::ios::binary) << "bytes";
  fs::create_directory(root() / "folder");
  fs::create_symlink(root() / "plain", root() / "link");
  ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(read_regular_file_if_present(root() / "plain").value(), std::optional<std::string>("bytes"));
  EXPECT_EQ(read_regular_file_if_present(root() / "absent").value(), std::nullopt);
  for (const char* name : {"folder", "link", "pipe"}) {
    const auto path = root() / name;
    EXPECT_EQ(read_regular_file_if_present(path).error(),
              "Expected a regular manuscript image file: " + persistence::path_display_text(path))
        << name;
  }
}

TEST_F(ImportCommands, PreparationErrors) {
  EXPECT_EQ(call("prepare_pasted_manuscript", R"({"text":" \n ","projectPath":"/nowhere"})").error(),
            "IMPORT_EMPTY_PASTE");
  // No-break and ideographic spaces are white space too.
  EXPECT_EQ(call("prepare_pasted_manuscript", "{\"text\":\"\u00a0\\n\u3000\",\"projectPath\":\"/nowhere\"}")
                .error(),
            "IMPORT_EMPTY_PASTE");
  const auto source = root() / "story.txt";
  std::ofstream(source) << "x";
  EXPECT_EQ(
      call("prepare_manuscript_import", R"({"sourcePath":)" + quoted(source.string()) + R"(,"projectPath":)" +
                                            quoted(project_.string()) + R"(,"format":"docx"})")
          .error(),
      "IMPORT_UNSUPPORTED:story.txt");
  std::ofstream(root() / "latin1.txt", std::ios::binary) << "caf\xe9";
  EXPECT_EQ(call("prepare_manuscript_import", R"({"sourcePath":)" + quoted((root() / "latin1.txt").string()) +
                                                  R"(,"projectPath":)" + quoted(project_.string()) +
                                                  R"(,"format":"txt"})")
                .error(),
            "IMPORT_CANNOT_READ:latin1.txt");
  EXPECT_TRUE(app_->states().find<app::ManuscriptImports>()->prepared.empty());
}

// Readers that fail after writing into their staging folder (a DOCX whose second picture is
// missing from the package, after the first was staged), or before: the answer is the code,
// the project's files are as they were, nothing is held and no staging folder stays behind.
TEST_F(ImportCommands, AReaderFailingPartWayLeavesTheProjectUntouched) {
  const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29);
  const std::string document =
      R"(<w:document xmlns:w="w"><w:body><w:p><w:r><w:t>Text.</w:t></w:r></w:p></w:body></w:document>)";
  const std::string relationships = R"(<Relationships><Relationship Id="rId1" Target="media/a.png"/>)"
                                    R"(<Relationship Id="rId2" Target="media/b.png"/></Relationships>)";
  std::ofstream(root() / "broken.docx", std::ios::binary)
      << archive::testing::make_zip({{.name = "word/document.xml", .content = document},
                                     {.name = "word/_rels/document.xml.rels", .content = relationships},
                                     {.name = "word/media/a.png", .content = kPng}});
  fs::create_directories(root() / "Broken.scriv");
  std::ofstream(root() / "Broken.scriv" / "Broken.scrivx")
      << "<ScrivenerProject><Binder><BinderItem></Binder>";
  fs::create_directories(root() / "loose" / "assets");
  std::ofstream(root() / "loose" / "book.json") << [] {
    std::string text = pt::book_text();
    return text.replace(text.find(R"("assets":[])"), 11,
                        R"("assets":[{"id":"i1","filename":"gone.png","mimeType":"image/png"}])");
  }();

  const auto listing = [&] {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(project_))
      entries.push_back(entry.path().string() + ":" +
                        (entry.is_regular_file() ? persistence::testing::read_text(entry.path()) : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const auto before = listing();
  const struct {
    std::string source, format, error;
  } cases[] = {
      {"broken.docx", "docx",
       "broken.docx could not be imported: its picture word/media/b.png is missing from the file or damaged. "
       "Save it "
       "again from the program that made it, with its pictures, then import it."},
      {"Broken.scriv", "scriv", "SCRIVENER_BINDER_DAMAGED"},
      {"loose", "portable", "That folder's book references images it does not contain: gone.png."},
  };
  for (const auto& c : cases) {
    auto answer = call("prepare_manuscript_import",
                       R"({"sourcePath":)" + quoted((root() / c.source).string()) + R"(,"projectPath":)" +
                           quoted(project_.string()) + R"(,"format":)" + quoted(c.format) + "}");
    ASSERT_FALSE(answer) << c.source;
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(staging_folders(), 0u) << c.source;
    EXPECT_EQ(listing(), before) << c.source;
  }
  EXPECT_TRUE(app_->states().find<app::ManuscriptImports>()->prepared.empty());
}

// The guard only asks that the path exists: a plain file passes it and is refused where the
// command reads its book, and is left as it was.
TEST_F(ImportCommands, APlainFileGivenAsProjectFailsWhereItsBookIsRead) {
  const auto file = root() / "not-a-book.txt";
  std::ofstream(file) << "x";
  const auto draft = [&](const fs::path& path) {
    return call("draft_create", R"({"projectPath":)" + quoted(path.string()) + R"(,"name":"Second"})");
  };
  EXPECT_EQ(draft(root() / "missing").error(), "Project folder not found: " + (root() / "missing").string());
  EXPECT_EQ(draft(file).error(), "Not a directory (os error 20)");
  EXPECT_EQ(pt::read_text(file), "x");
  auto made = draft(project_);
  EXPECT_TRUE(made) << made.error();
}

TEST_F(ImportCommands, TheManuscriptTemplateReadsBackAsItsOwnLayout) {
  auto download = [&](const std::string& format, const fs::path& output) {
    return call("download_manuscript_template",
                R"({"format":)" + quoted(format) + R"(,"outputPath":)" + quoted(output.string()) + "}");
  };
  EXPECT_EQ(download("pdf", root() / "t.pdf").error(),
            "Sorvel offers the manuscript template as a Word document (.docx) or Markdown (.md).");
  // A bare file name names no folder at all: nothing is written where the application happens to run.
  for (const fs::path& output : {root() / "missing" / "t.docx", fs::path("bare-template.docx")}) {
    EXPECT_EQ(download("docx", output).error(),
              "That folder could not be found. Choose another location and try again.")
        << output;
    EXPECT_FALSE(fs::exists(output));
  }
  ASSERT_TRUE(download(" DOCX ", root() / "template.docx"));
  ASSERT_TRUE(download("markdown", root() / "template.md"));
  // Read back by the importers: the front matter page and the three chapters come out as such
  // (the Markdown file carries the book's title in its front matter and heads each section at level 1).
  for (const std::string format : {"docx", "md"}) {
    SCOPED_TRACE(format);
    const auto source = root() / ("template." + format);
    auto answer = parsed(call("prepare_manuscript_import",
                              R"({"sourcePath":)" + quoted(source.string()) + R"(,"projectPath":)" +
                                  quoted(project_.string()) + R"(,"format":)" + quoted(format) +
                                  (format == "md" ? R"(,"chapterSplit":"heading1"})" : "}")));
    ASSERT_TRUE(answer.is_object());
    auto book = json::read_value<model::Book>(*answer.as_object().find("book"));
    ASSERT_TRUE(book) << book.error();
    std::vector<std::string> titles;
    for (const auto& section : book->sections)
      titles.push_back(std::visit(
          [](const auto& s) -> std::string {
            if constexpr (requires { s.title.value(); })
              return s.title.value_or("");
            else
              return s.title;
          },
          section));
    EXPECT_EQ(titles, (std::vector<std::string>{"Copyright", "Chapter One", "Chapter Two", "Chapter Three"}));
  }
}

// A change list with nothing in it is no transaction: no journal folder, no refusal.
TEST_F(ImportCommands, AnImportTransactionWithNothingToChangeTouchesNothing) {
  const auto folder = fs::canonical(project_);
  const std::string before = saved_book();
  EXPECT_TRUE(run_manuscript_import_transaction(folder, {{"book", folder}}, {}, {}));
  EXPECT_FALSE(fs::exists(folder / ".manuscript-import-transaction"));
  EXPECT_EQ(saved_book(), before);
}

// The template is a new book like any other, not an imported one: no style profile of its own,
// the export settings and dates of a new book, fresh ids on every call.
TEST(ManuscriptTemplate, StartsFromANewBook) {
  const model::Book fresh = commands::new_book("Your Book Title");
  const model::Book book = commands::manuscript_template_book();
  EXPECT_TRUE(book.style_profiles.empty());
  EXPECT_EQ(book.active_style_profile_id, fresh.active_style_profile_id);
  EXPECT_EQ(json::write_compact(json::to_value(book.export_settings)),
            json::write_compact(json::to_value(fresh.export_settings)));
  EXPECT_EQ(book.created_at, fresh.created_at);
  EXPECT_EQ(book.metadata.title, "Your Book Title");
  EXPECT_EQ(book.metadata.author_name, "Your Name");
  EXPECT_EQ(book.metadata.language, "en-GB");
  const model::Book again = commands::manuscript_template_book();
  EXPECT_NE(book.id, again.id);
  EXPECT_EQ(json::write_compact(json::to_value(book.sections)).size(),
            json::write_compact(json::to_value(again.sections)).size());
  EXPECT_NE(std::get<model::Chapter>(book.sections[1]).id, std::get<model::Chapter>(again.sections[1]).id);
  for (const auto& [text, format] :
       std::vector<std::pair<std::string, std::optional<commands::TemplateFormat>>>{
           {" DOCX ", commands::TemplateFormat::docx},
           {"\u00a0Markdown\u3000", commands::TemplateFormat::markdown},
           {"md", commands::TemplateFormat::markdown},
           {"doc", std::nullopt},
           {"txt", std::nullopt},
           {"", std::nullopt}})
    EXPECT_EQ(commands::parse_template_format(text), format) << text;
}

// A temporary folder of the test's own, set as TMPDIR while it lives: other test processes
// sweep the shared one at the same time and could take a stale folder away before this test's
// sweep counts it.
struct OwnTemporaryFolder {
  std::string path = (std::filesystem::temp_directory_path() / "sorvel-sweep-XXXXXX").string();
  std::string saved;
  bool had = false;
  OwnTemporaryFolder() {
    if (::mkdtemp(path.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    const char* before = std::getenv("TMPDIR");
    had = before != nullptr;
    if (had) saved = before;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    if (had)
      ::setenv("TMPDIR", saved.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(StagingFolders, TheSweepRemovesOnlyFoldersNoProcessHolds) {
  OwnTemporaryFolder own;
  auto live = StagingFolder::create();
  ASSERT_TRUE(live);
  const auto stale = std::filesystem::path(own.path) / "sorvel-manuscript-stage-left-by-a-crash";
  std::filesystem::create_directories(stale / "assets");
  std::ofstream(stale / ".owner-lock") << "";
  EXPECT_GE(sweep_stale_staging_folders(), 1u);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists((*live)->path()));
  const auto path = (*live)->path();
  live->reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The system's error text in the form every other storage error uses.
TEST(StagingFolders, AMissingTemporaryFolderIsReportedWithTheSystemsError) {
  OwnTemporaryFolder own;
  const std::string missing = own.path + "/missing";
  ::setenv("TMPDIR", missing.c_str(), 1);
  auto made = StagingFolder::create();
  ::setenv("TMPDIR", own.path.c_str(), 1);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "Could not prepare manuscript import: " + persistence::os_error_text(ENOENT));
}

// Another Sorvel starting while a preparation makes its folder sweeps at that moment: the new
// folder must never be taken for one a crash left.
TEST(StagingFolders, AFolderBeingMadeSurvivesASweepAtTheSameTime) {
  OwnTemporaryFolder own;
  std::atomic<bool> done{false};
  std::thread sweeper([&] {
    while (!done) (void)sweep_stale_staging_folders(own.path);
  });
  int failed = 0;
  for (int i = 0; i < 300; ++i) {
    auto made = StagingFolder::create();
    if (!made || !std::filesystem::is_directory((*made)->path() / "")) ++failed;
  }
  done = true;
  sweeper.join();
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace sorvel::importers
