// The Markdown import of a World from its sources to its undo, and the editable export.
#include "src/persistence/world/markdown/import/markdown_import.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "json/text.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/archive/zip_writer.hpp"
#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/markdown/markdown_export.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// The series registry the undo is handed, as the command resolves it.
fs::path registry() { return *series_registry_path(); }

// Runs the Markdown import and export on real files in a temporary folder. An import goes from
// collected sources to a plan with a revision, then to an apply that must be given the same
// revision, and it leaves a receipt beside world.json from which history and undo work. The export
// writes the entries and their pictures into a new ZIP. Most calls take both the path and the
// World as loaded, and the two have to agree, so tests save a change to the file before loading it
// again. This small World has two entries named Bob, which makes that name ambiguous on purpose.
const char* kWorld =
    R"({"id":"w1","name":"Saga","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
 "entities":[{"id":"ann","kind":"person","name":"Ann","body":"Hi"},{"id":"bob","kind":"person","name":"Bob"},
             {"id":"b2","kind":"person","name":"Bob"}],
 "relations":[{"id":"r1","from":"bob","to":"ann","kind":"custom","label":"knows"}]})";

// Gives each test a World in the folder "w" and an empty folder "notes" beside it. Sources and
// World stay apart, so a file that turns up in "w" was put there by the test itself or by the code
// under test.
class MarkdownImportTest : public testing::TempFolderTest {
 protected:
  // The base step comes first because the lines after it create folders below root().
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(root() / "w");
    fs::create_directories(root() / "notes");
    write_text(world_file(), json::write_pretty(*json::parse(kWorld)));
  }
  fs::path world_file() const { return root() / "w/world.json"; }
  // Loads the World from the file on each call. The import compares the World it is given with the
  // one on disk, so a copy kept from before a change would be refused as changed.
  model::World saved() {
    auto world = model::world_from_json_text(read_text(world_file()));
    EXPECT_TRUE(world) << world.error();
    return *world;
  }
  // Creates the folders of the path first, so "people/Bob.md" works without further steps. Writing
  // the same path again replaces the note, which the test of a stale review uses.
  void note(const std::string& path, const std::string& text) {
    fs::create_directories((root() / "notes" / path).parent_path());
    write_text(root() / "notes" / path, text);
  }
  // Takes a new copy of the World with each request, so a request always matches the file at the
  // time it is made.
  MarkdownImportRequest request(std::vector<model::markdown_import::Choice> choices = {}) {
    return {world_file(), saved(), {(root() / "notes").string()}, std::move(choices)};
  }
  // Does the whole import: plan, check that nothing blocks it, then apply with the plan's
  // revision. The request is built twice with the same choices, which is why they are copied and
  // not moved. Other choices the second time would give another revision and a refusal.
  model::MarkdownImportResult apply(std::vector<model::markdown_import::Choice> choices = {}) {
    auto plan = prepare_markdown_import(request(choices));
    EXPECT_TRUE(plan) << plan.error();
    EXPECT_TRUE(plan->can_import) << json::write_pretty(markdown_import_plan_json(*plan));
    auto applied = apply_markdown_import(request(choices), plan->revision);
    EXPECT_TRUE(applied) << applied.error();
    // A failed apply gives an empty result, whose batch_id is empty too.
    return applied ? *applied : model::MarkdownImportResult{};
  }
  // The file as plain JSON, for checks on what was stored, without passing through the World
  // model.
  json::Value world_value() { return *json::parse(read_text(world_file())); }
};

// An input list may be one folder, one ZIP or a set of Markdown files, and these kinds cannot be
// mixed. The file b.MD shows that the ending is compared without regard to case: given twice it is
// refused as a duplicate, not as a wrong kind of file.
TEST_F(MarkdownImportTest, SourcesAreOneFolderOneZipOrNoteFilesUnderTheirRules) {
  note("a.md", "# A\n");
  write_text(root() / "x.txt", "");
  write_text(root() / "b.MD", "# B\n");
  const std::string folder = (root() / "notes").string();
  const std::string md = (root() / "b.MD").string();
  const std::pair<std::vector<std::string>, std::string> refusals[] = {
      {{}, "Choose between one and 1,000 Markdown inputs."},
      {{folder, md}, "Choose one folder, one ZIP, or multiple Markdown files."},
      {{(root() / "x.txt").string()}, "Choose Markdown files, a folder or a ZIP."},
      {{md, md}, "Duplicate or unsafe input path: b.MD"},
  };
  // The rows run from no input at all to the same file twice, and none of them depends on what the
  // notes contain.
  for (const auto& [inputs, message] : refusals) {
    auto sources = collect_markdown_sources(inputs);
    ASSERT_FALSE(sources);
    EXPECT_EQ(sources.error(), message);
  }
  // The link points to a good note, so it is refused for being a link and not for what it leads
  // to.
  fs::create_symlink(root() / "b.MD", root() / "link.md");
  EXPECT_EQ(collect_markdown_sources({(root() / "link.md").string()}).error(),
            "Import sources cannot be symbolic links.");

  // A missing file passes on the system's own text for ENOENT instead of a message of the import.
  EXPECT_EQ(collect_markdown_sources({(root() / "gone.md").string()}).error(), os_error_text(ENOENT));

  // Writes the given entries to a new archive and collects it. The ending is spelled "Zip" to show
  // that case does not matter for archives either. Each call replaces the file of the one before.
  auto zip_with = [&](const std::vector<std::pair<std::string, std::string>>& entries) {
    archive::ZipWriter writer;
    for (const auto& [name, bytes] : entries) EXPECT_TRUE(writer.add_deflated(name, bytes));
    write_text(root() / "n.Zip", writer.finish());
    return collect_markdown_sources({(root() / "n.Zip").string()});
  };
  auto good = zip_with({{"notes/", ""}, {"notes/a.md", "# A"}, {"p.png", "x"}});
  ASSERT_TRUE(good) << good.error();
  // Three entries but two files: the folder entry "notes/" is not counted, while the picture is
  // kept beside the note.
  EXPECT_EQ(good->files.size(), 2u);
  EXPECT_TRUE(good->files.contains("notes/a.md"));
  // Files alone are not enough. Without any Markdown note the archive is refused, even though its
  // entries are readable.
  EXPECT_EQ(zip_with({{"notes/", ""}, {"a.txt", "x"}}).error(), "No Markdown notes were found.");
  // Each name breaks the path rule in its own way: an empty part, a dot part, a colon, a step
  // upward, a leading slash, a drive letter and a backslash.
  for (const char* unsafe : {"a//b.md", "a/./b.md", "a:b.md", "../b.md", "/b.md", "C:/b.md", "a\\b.md"})
    EXPECT_EQ(zip_with({{unsafe, "x"}}).error(), "ZIP contains an unsafe path or symbolic link.") << unsafe;
  // A note that compresses very well is read like any other.
  auto plain = zip_with({{"long.md", std::string(domain::kMarkdownNoteLimit, 'a')}});
  ASSERT_TRUE(plain) << plain.error();
  // The note is exactly as long as the limit, so the limit is inclusive.
  EXPECT_EQ(plain->files.at("long.md").size(), domain::kMarkdownNoteLimit);

  // The fingerprint follows paths and bytes, not the order the inputs were chosen in.
  auto one = collect_markdown_sources({md, (root() / "notes/a.md").string()});
  auto two = collect_markdown_sources({(root() / "notes/a.md").string(), md});
  EXPECT_EQ(markdown_source_revision(*one), markdown_source_revision(*two));
  // Files chosen one by one are keyed by their file name alone, here "a.md". One added space is
  // enough to change the fingerprint.
  one->files["a.md"] += " ";
  EXPECT_NE(markdown_source_revision(*one), markdown_source_revision(*two));
}

// A chosen folder is read by the outside-folder reader with the Markdown folder's label: its
// limits and refusals, hidden entries left out.
TEST_F(MarkdownImportTest, AFolderIsReadWithTheMarkdownFolderRules) {
  const fs::path folder = root() / "notes";
  // One way to make a good folder unusable, with the refusal it has to give. The step is a
  // function, so it runs only after the folder has been set up anew.
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a link inside", [&] { fs::create_symlink(root() / "elsewhere.md", folder / "l.md"); },
       "Markdown folder cannot contain symbolic links outside excluded hidden folders."},
      {"a pipe inside", [&] { ::mkfifo((folder / "p.md").c_str(), 0600); },
       "Markdown folder can contain only regular files and folders."},
      {"a tab in a name", [&] { write_text(folder / "a\tb.md", "x"); },
       "Markdown folder contains an unsupported filename."},
      {"33 levels",
       [&] {
         // Builds d/d/... 33 levels below the chosen folder, one more than the 32 that are
         // allowed.
         fs::path deep = folder;
         for (int i = 0; i < 33; ++i) deep /= "d";
         fs::create_directories(deep);
       },
       "Markdown folder exceeds 32 folder levels."},
      {"1,001 entries",
       [&] {
         // 1,000 files and the a.md written before them make 1,001 entries. They end in .txt,
         // which shows that files that are no notes count towards the limit too.
         for (int i = 0; i < 1'000; ++i) write_text(folder / ("n" + std::to_string(i) + ".txt"), "");
       },
       "Markdown folder exceeds 1,000 file and folder entries."},
  };
  // The link's target lies outside the notes folder, so clearing that folder for each case does
  // not remove it.
  write_text(root() / "elsewhere.md", "# E\n");
  for (const auto& c : cases) {
    // Each case starts from a folder with one good note. Otherwise the link or pipe of an earlier
    // case would still be there and could cause the refusal instead.
    fs::remove_all(folder);
    note("a.md", "# A\n");
    c.spoil();
    EXPECT_EQ(collect_markdown_sources({folder.string()}).error(), c.refusal) << c.name;
  }
  fs::remove_all(folder);
  note("a.md", "# A\n");
  note("sub/b.md", "# B\n");
  note(".hidden/c.md", "# C\n");
  // The same kind of link that was refused above is passed over here, because it lies in a hidden
  // folder. Neither it nor the hidden note appears among the sources.
  fs::create_symlink(root() / "elsewhere.md", folder / ".hidden/l.md");
  auto sources = collect_markdown_sources({folder.string()});
  ASSERT_TRUE(sources) << sources.error();
  std::vector<std::string> keys;
  for (const auto& [path, bytes] : sources->files) keys.push_back(path);
  // Notes from a folder are keyed by their path below it, with the subfolder kept: "sub/b.md".
  EXPECT_EQ(keys, (std::vector<std::string>{"a.md", "sub/b.md"}));
}

// Every file enters through the import's input guard: its path test (32 parts at most, no
// control characters) and its limits.
TEST_F(MarkdownImportTest, EveryFileGoesThroughTheImportGuard) {
  note("ok.md", "# A\n");
  // A tab is a control character. The folder is the first place where it is met, and the archive
  // cases below reach the import's own path test.
  note("a\tb.md", "# B\n");
  // In a chosen folder the folder reader refuses the name first.
  EXPECT_EQ(collect_markdown_sources({(root() / "notes").string()}).error(),
            "Markdown folder contains an unsupported filename.");

  auto zip_with = [&](const std::vector<std::pair<std::string, std::string>>& entries) {
    archive::ZipWriter writer;
    for (const auto& [name, bytes] : entries) EXPECT_TRUE(writer.add_deflated(name, bytes));
    write_text(root() / "n.zip", writer.finish());
    return collect_markdown_sources({(root() / "n.zip").string()});
  };
  // 31 folders and the file name make 32 parts, the most that is allowed. Adding one more "d/"
  // gives 33 and is refused.
  std::string deep;
  for (int part = 0; part < 31; ++part) deep += "d/";
  EXPECT_TRUE(zip_with({{deep + "a.md", "# A"}}));  // 32 parts
  // Besides the path that is too deep, the names hold U+007F and, as the bytes C2 85, U+0085. Both
  // are control characters, one inside and one outside ASCII.
  for (const std::string& unsafe : {deep + "d/a.md", std::string("a\x7f.md"), std::string("a\xc2\x85.md")})
    EXPECT_EQ(zip_with({{unsafe, "# A"}}).error(), "ZIP contains an unsafe path or symbolic link.") << unsafe;
  // Bytes above ASCII are not refused as such: C3 A9 is the letter é.
  EXPECT_TRUE(zip_with({{"caf\xc3\xa9.md", "# A"}}));

  // Bytes that do not compress, so the note is large inside the archive too.
  std::string noise(domain::kMarkdownNoteLimit + 1, '\0');
  // A fixed start value makes the bytes the same in each run. It must not be zero, since shifts
  // and XORs of zero stay zero and the text would be one repeated letter.
  std::uint32_t state = 2463534242u;
  for (char& c : noise) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    // Maps the state to the letters a to z, so the note is valid text and its size is the one
    // thing wrong with it.
    c = static_cast<char>('a' + state % 26);
  }
  // The note is one byte over the limit. The message keeps the name as it stands in the archive,
  // capitals included.
  EXPECT_EQ(zip_with({{"C.MD", noise}}).error(), "Markdown note exceeds 2 MiB: C.MD");
}

// One plan with the main outcomes. ann.md names its entry by id and people/Bob.md by a name that
// two entries share, and both are skipped when no choice is given. The other three are additions:
// new.md with links that are ambiguous or missing, and c1.md and c2.md, which name each other as
// parent.
TEST_F(MarkdownImportTest, ThePlanMatchesNotesWithEntriesAndReportsWhatBlocksThem) {
  note("ann.md", "---\nid: ann\n---\nHi");
  note("people/Bob.md", "# Bob\n");
  note("new.md", "---\nkind: place\nparent: Bob\nconnections: [Ann]\n---\n[[Ann|my friend]] [[Zed]]");
  note("c1.md", "---\nname: C1\nkind: lore\nparent: c2.md\n---\n");
  note("c2.md", "---\nname: C2\nkind: lore\nparent: c1.md\n---\n");
  auto plan = prepare_markdown_import(request());
  ASSERT_TRUE(plan) << plan.error();
  // Rows are looked up by path, so most checks do not depend on their order. The map holds
  // pointers into plan->rows, which therefore has to stay unchanged while the map is used.
  std::map<std::string, const MarkdownImportRow*> rows;
  for (const auto& row : plan->rows) rows[row.path] = &row;
  EXPECT_EQ(rows["ann.md"]->action, "skip");
  EXPECT_EQ(rows["ann.md"]->target_id, "ann");
  EXPECT_EQ(rows["people/Bob.md"]->action, "skip");
  // Two entries share the name Bob, so the plan offers both ids as candidates instead of picking
  // one.
  EXPECT_EQ(rows["people/Bob.md"]->candidates, (std::vector<std::string>{"bob", "b2"}));
  const auto& added = *rows["new.md"];
  EXPECT_EQ(added.action, "add");
  // The prefix "markdown-" has 9 characters, so 64 more follow it to make 73.
  EXPECT_TRUE(added.target_id.starts_with("markdown-") && added.target_id.size() == 73);
  EXPECT_EQ(added.issues, (Issues{"Ambiguous reference: Bob", "Missing reference: Zed"}));
  // The link by name becomes a link by id and keeps its label, so [[Ann|my friend]] turns into
  // [[ann|my friend]]. Zed matches no entry, and its link stays as written while the row reports
  // it.
  EXPECT_EQ(added.after["body"].as_string(), "[[ann|my friend]] [[Zed]]");
  ASSERT_EQ(added.after_connections.size(), 1u);
  // The front matter gives only a name for the connection, and the label "related to" is filled
  // in.
  EXPECT_EQ(json::write_compact(added.after_connections[0]["label"]), R"("related to")");
  // Both notes of the cycle get the issue, since neither parent link is wrong by itself.
  EXPECT_EQ(rows["c1.md"]->issues, Issues{"Parent links would form a cycle."});
  EXPECT_EQ(rows["c2.md"]->issues, Issues{"Parent links would form a cycle."});
  EXPECT_FALSE(plan->can_import);
  // Rows with issues are still counted as additions: new.md, c1.md and c2.md make three.
  EXPECT_EQ(plan->added, 3u);
  EXPECT_EQ(plan->skipped, 2u);

  // Planning again gives the same ids and revision; a choice changes the revision.
  auto again = prepare_markdown_import(request());
  EXPECT_EQ(again->revision, plan->revision);
  // A planned addition gets the same id again, so ids are not drawn at random for each plan.
  // Applying depends on this, because it has to arrive at the revision that was reviewed.
  EXPECT_EQ(again->rows[2].target_id, plan->rows[2].target_id);
  auto chosen = prepare_markdown_import(request({{"c1.md", "skip", std::nullopt, std::nullopt}}));
  EXPECT_NE(chosen->revision, plan->revision);

  // Choices are checked before they are used. The action is compared with its case, so "Update" is
  // unknown, a path may have one choice, and the path has to belong to a note of the sources.
  const std::pair<std::vector<model::markdown_import::Choice>, std::string> refusals[] = {
      {{{"ann.md", "Update", std::nullopt, std::nullopt}}, "Unknown import action"},
      {{{"ann.md", "skip", std::nullopt, std::nullopt}, {"ann.md", "skip", std::nullopt, std::nullopt}},
       "Duplicate import choice"},
      {{{"pic.png", "skip", std::nullopt, std::nullopt}}, "An import choice names a missing note."},
  };
  for (const auto& [choices, message] : refusals)
    EXPECT_EQ(prepare_markdown_import(request(choices)).error(), message);
}

// A target that is one entry's id and another entry's name names two entries: the id wins no
// tie-break.
TEST_F(MarkdownImportTest, ATargetThatIsOneEntrysIdAndAnothersNameIsAmbiguous) {
  // Adds an entry with the id "x" and the name "ann", while the World already has an entry with
  // the id "ann". The target "ann" now fits both.
  auto value = *json::parse(kWorld);
  value.as_object()
      .find("entities")
      ->as_array()
      .push_back(*json::parse(R"({"id":"x","kind":"lore","name":"ann"})"));
  write_text(world_file(), json::write_pretty(value));
  note("n.md", "---\nkind: lore\nname: N\nparent: ann\n---\n");
  note("m.md", "---\nkind: lore\nname: M\nparent: Bob\n---\n");
  auto plan = prepare_markdown_import(request());
  ASSERT_TRUE(plan) << plan.error();
  // Rows come in the order of their paths, not the order of writing: m.md is row 0 and n.md row 1.
  EXPECT_EQ(plan->rows[1].issues, Issues{"Ambiguous reference: ann"});
  // An ambiguous parent is left out of the planned entry altogether, instead of being stored as
  // the text from the note.
  EXPECT_FALSE(plan->rows[1].after.find("parentId"));
  EXPECT_EQ(plan->rows[0].issues,
            Issues{"Ambiguous reference: Bob"});  // two entries named Bob, neither by id
}

TEST_F(MarkdownImportTest, ApplyWritesTheWorldReceiptAndPicturesAndUndoPutsThemBack) {
  // Changes one entry in three ways at once: a new summary, an empty list of connections and a
  // picture in the body.
  note("ann.md", "---\nid: ann\nsummary: Changed\nconnections: []\n---\nHi ![p](p.png)");
  note("p.png", "picture");
  // Kept as text before the import, so that the undo can be compared with it at the end.
  const std::string before = read_text(world_file());
  // An existing entry is updated only because a choice says so and names its id. Without one the
  // plan skips the note, as the test of the plan shows.
  const auto applied = apply({{"ann.md", "update", std::string("ann"), std::nullopt}});
  ASSERT_FALSE(applied.batch_id.empty());
  EXPECT_EQ(world_value()["entities"][0]["summary"].as_string(), "Changed");
  // The receipt stands beside world.json and starts with a dot. The batch id in its name is what
  // ties a later undo to this import.
  const std::string receipt_name = ".world-markdown-" + applied.batch_id + ".json";
  const std::string receipt_text = read_text(root() / "w" / receipt_name);
  // Compares the start of the text and not parsed values, so the order of the keys and the indent
  // of two spaces are fixed here too.
  EXPECT_TRUE(receipt_text.starts_with("{\n  \"version\": 1,\n  \"id\": \"" + applied.batch_id +
                                       "\",\n  \"worldId\": \"w1\""))
      << receipt_text;
  auto receipt = json::parse(receipt_text);
  ASSERT_TRUE(receipt);
  // One entity, because only Ann was changed. The connection r1 runs from Bob to Ann and so is no
  // connection of Ann's own.
  EXPECT_EQ((*receipt)["entities"].size(), 1u);
  EXPECT_EQ((*receipt)["relations"].size(), 0u);  // the empty list drops Ann's own connections only
  const std::string body = world_value()["entities"][0]["body"].as_string();
  // The picture was stored under a new name and the body now points to it. In "Hi
  // ![p](markdown-..." the name starts at 8 and runs up to the closing bracket.
  const std::size_t at = body.find("markdown-");
  ASSERT_NE(at, std::string::npos) << body;
  // Cuts the new name out of the body and reads that file, which shows that the link and the
  // stored picture belong together.
  EXPECT_EQ(read_text(root() / "w" / body.substr(at, body.find(')') - at)), "picture");

  // History, then undo; a second undo is refused.
  auto history = markdown_import_history(world_file(), saved());
  ASSERT_TRUE(history) << history.error();
  ASSERT_EQ(history->size(), 1u);
  // Nothing was edited since the import, so the history reports no conflict for the batch and an
  // undo is possible.
  EXPECT_TRUE((*history)[0].conflicts.empty());
  auto undone = undo_markdown_import(world_file(), saved(), applied.batch_id, registry());
  ASSERT_TRUE(undone) << undone.error();
  // Compares the entries and the connections and not the whole file, so other parts of the World
  // may differ after an undo.
  auto restored = world_value(), original = *json::parse(before);
  EXPECT_EQ(restored["entities"], original["entities"]);
  EXPECT_EQ(restored["relations"], original["relations"]);
  EXPECT_EQ(undo_markdown_import(world_file(), saved(), applied.batch_id, registry()).error(),
            "This import cannot be undone in this World.");
  history = markdown_import_history(world_file(), saved());
  // An undone import is not dropped from the history. It stays listed, marked as undone.
  EXPECT_TRUE((*history)[0].undone);
}

// A receipt is named by the batch id as given: any UUID spelling is accepted, and another
// spelling of the same id names another (here missing) receipt.
TEST_F(MarkdownImportTest, TheReceiptIsNamedByTheBatchIdAsGiven) {
  note("n.md", "---\nkind: lore\n---\n# Note\n");
  const auto applied = apply();
  // Other spellings of the same id: in capitals here, without its dashes below, and in the list
  // also with braces and with the prefix "urn:uuid:". The cast to unsigned char is needed because
  // std::toupper is undefined for negative values.
  std::string upper = applied.batch_id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string simple = applied.batch_id;
  std::erase(simple, '-');
  for (const std::string& spelling :
       {applied.batch_id, "{" + upper + "}", "urn:uuid:" + applied.batch_id, upper, simple}) {
    auto name = markdown_receipt_file_name(spelling);
    ASSERT_TRUE(name) << spelling;
    // The spelling goes into the file name unchanged, with nothing brought to a common form.
    EXPECT_EQ(*name, ".world-markdown-" + spelling + ".json");
  }
  // Text that is no UUID is refused before it becomes part of a file name. That covers an id with
  // a path in front of it and the empty text.
  for (const std::string& refused : {std::string("not-a-batch"), "../" + applied.batch_id, std::string()})
    EXPECT_EQ(markdown_receipt_file_name(refused).error(), "Invalid import batch") << refused;
  auto respelled = undo_markdown_import(world_file(), saved(), "{" + upper + "}", registry());
  ASSERT_FALSE(respelled);
  // The attempt fails, but not with the message for a receipt that was read and rejected: no
  // receipt stands under that spelling.
  EXPECT_NE(respelled.error(), "Unsupported import history.");
  // The refused attempt has left the import as it was, and the undo works with the spelling the
  // import gave.
  auto undone = undo_markdown_import(world_file(), saved(), applied.batch_id, registry());
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(undo_markdown_import(world_file(), saved(), applied.batch_id, registry()).error(),
            "This import cannot be undone in this World.");
  // Adds one for each file whose name starts like a receipt. One at the end means that the undo
  // marked the existing receipt instead of writing another.
  std::size_t receipts = 0;
  for (const auto& entry : fs::directory_iterator(root() / "w"))
    receipts += entry.path().filename().string().starts_with(".world-markdown-");
  EXPECT_EQ(receipts, 1u);
}

// The receipt is read by its record's rules: a change without `before`, the positional form, and
// the reader's own message for a receipt it refuses.
TEST_F(MarkdownImportTest, AReceiptIsReadByTheRulesOfItsRecord) {
  note("n.md", "---\nkind: lore\nname: Tale\n---\nOnce");
  const auto applied = apply();
  const fs::path file = root() / "w" / (".world-markdown-" + applied.batch_id + ".json");
  // The receipt as the import wrote it. The cases below start from this copy, and it is also the
  // base for the result expected at the end.
  const json::Value stored = *json::parse(read_text(file));
  ASSERT_EQ(stored["entities"].size(), 1u);
  // The note created a new entry, so there was nothing before it. The first case removes this null
  // to show that a missing key means the same.
  ASSERT_TRUE(stored["entities"][0]["before"].is_null());
  // Applies one change to a copy of the stored receipt and writes it, so the changes of the cases
  // do not add up.
  const auto rewrite = [&](const std::function<void(json::Object&)>& change) {
    json::Value receipt = stored;
    change(receipt.as_object());
    write_text(file, json::write_pretty(receipt));
  };
  // Writes the seven values as an array without keys. Their meaning comes from the position alone,
  // so the order of this list is part of the format.
  const auto positional = [&] {
    json::Array values;
    for (const char* key : {"version", "id", "worldId", "createdAt", "entities", "relations", "undone"})
      values.push_back(stored[key]);
    write_text(file, json::write_compact(json::Value(std::move(values))));
  };
  // A way to write the receipt and what the history has to say about it.
  const struct {
    const char* what;
    std::function<void()> write;
    std::string history;  // the refusal, or empty when the history lists the batch
  } cases[] = {
      {"a change without before",
       [&] {
         // Takes the key out instead of setting it to null. The receipt has to stay readable.
         rewrite([](json::Object& r) { r.find("entities")->as_array()[0].as_object().erase("before"); });
       },
       ""},
      {"seven values in order", positional, ""},
      {"an extra key",
       [&] { rewrite([](json::Object& r) { r.insert_or_assign("note", json::Value("n")); }); },
       "unknown field `note`, expected one of `version`, `id`, `worldId`, `createdAt`, `entities`, "
       "`relations`, `undone`"},
      {"undone null", [&] { rewrite([](json::Object& r) { r.insert_or_assign("undone", json::Value()); }); },
       "invalid type: null, expected a boolean"},
      {"version 2", [&] { rewrite([](json::Object& r) { r.insert_or_assign("version", json::Value(2u)); }); },
       "Unsupported import history."},
      {"the id in capitals",
       [&] {
         // The file name still holds the id in small letters, so the id inside no longer equals
         // the one in the name. The receipt is refused although both spell the same UUID.
         std::string upper = applied.batch_id;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         rewrite([&](json::Object& r) { r.insert_or_assign("id", json::Value(upper)); });
       },
       "Unsupported import history."},
  };
  for (const auto& c : cases) {
    c.write();
    auto history = markdown_import_history(world_file(), saved());
    // Accepted forms have to list the batch under its own id. The others have to fail with the
    // exact message, which also tells a shape that cannot be read from a receipt whose version or
    // id does not fit.
    if (c.history.empty()) {
      ASSERT_TRUE(history) << c.what << ": " << history.error();
      ASSERT_EQ(history->size(), 1u) << c.what;
      EXPECT_EQ((*history)[0].id, applied.batch_id) << c.what;
    } else {
      ASSERT_FALSE(history) << c.what;
      EXPECT_EQ(history.error(), c.history) << c.what;
    }
  }
  // Undone from its positional form, the created entry goes and the receipt is written as an object.
  positional();
  // The undo reads the receipt in its array form. The last case had left a refused receipt in the
  // file, so it is written again first.
  auto undone = undo_markdown_import(world_file(), saved(), applied.batch_id, registry());
  ASSERT_TRUE(undone) << undone.error();
  // The World began with three entries and the import added a fourth, which is gone again.
  EXPECT_EQ(world_value()["entities"].size(), 3u);
  // Apart from the mark for undone, the receipt holds what it held after the import.
  json::Value expected = stored;
  expected.as_object().insert_or_assign("undone", json::Value(true));
  EXPECT_EQ(*json::parse(read_text(file)), expected);
  EXPECT_TRUE(read_text(file).starts_with("{\n  \"version\": 1,"));
}

// Rows come greatest `createdAt` text first, by bytes: the offsets of the times are not read.
TEST_F(MarkdownImportTest, HistoryListsTheGreatestTimeTextFirst) {
  // By instant, the receipt of 06:00 UTC would come first. By text, "garbage" does, since "g" is a
  // greater byte than "2", followed by T10, T06 and T01. A text that is no time is sorted like the
  // others and causes no error.
  const std::pair<const char*, const char*> receipts[] = {
      {"11111111-1111-4111-8111-111111111111", "2026-03-01T10:00:00+05:00"},  // 05:00 UTC
      {"22222222-2222-4222-8222-222222222222", "2026-03-01T06:00:00+00:00"},
      {"AAAAAAAA-3333-4333-8333-333333333333", "2026-03-01T01:30:00-04:00"},  // 05:30 UTC, named in capitals
      {"44444444-4444-4444-8444-444444444444", "garbage"},
  };
  // The receipts are written directly, without an import. An id, the World's id and a time are
  // enough for the history to list them.
  for (const auto& [id, at] : receipts) {
    model::markdown_import::Receipt receipt;
    receipt.id = id;
    receipt.world_id = "w1";
    receipt.created_at = at;
    write_text(root() / "w" / (".world-markdown-" + std::string(id) + ".json"),
               markdown_receipt_json(receipt));
  }
  auto history = markdown_import_history(world_file(), saved());
  ASSERT_TRUE(history) << history.error();
  ASSERT_EQ(history->size(), 4u);
  EXPECT_EQ((*history)[0].id, receipts[3].first);
  EXPECT_EQ((*history)[1].id, receipts[0].first);
  EXPECT_EQ((*history)[2].id, receipts[1].first);
  EXPECT_EQ((*history)[3].id, receipts[2].first);

  // The part of the name that should be the batch id is empty here. One such file makes the whole
  // history fail instead of being passed over.
  write_text(root() / "w/.world-markdown-.json", "{}");
  EXPECT_EQ(markdown_import_history(world_file(), saved()).error(), "Invalid import batch");
}

TEST_F(MarkdownImportTest, UndoRefusesWhatTheAuthorChangedOrLinkedSinceTheImport) {
  note("n.md", "---\nkind: lore\nname: Tale\n---\nOnce");
  const auto applied = apply();
  auto value = world_value();
  auto& entities = value.as_object().find("entities")->as_array();
  // The import appends its entry, so the last one is the entry it created.
  const std::string created = entities.back()["id"].as_string();
  // An entry that was there before now links to the imported one. Removing the imported entry
  // would leave this link without its target.
  entities[0].as_object().insert_or_assign("body", json::Value("See [[" + created + "|the tale]]"));
  write_text(world_file(), json::write_pretty(value));
  // The imported entry itself is unchanged so far, so the message speaks of links alone.
  EXPECT_EQ(undo_markdown_import(world_file(), saved(), applied.batch_id, registry()).error(),
            "New links now refer to imported entries. Remove those links before undoing.");
  // Now the imported entry is edited as well, while the link from Ann stays in place.
  entities.back().as_object().insert_or_assign("summary", json::Value("edited"));
  entities.back().as_object().insert_or_assign("tags",
                                               json::Value(json::Array{}));  // an empty list is no change
  write_text(world_file(), json::write_pretty(value));
  // Both reasons are given at once, one to a line, and the changed entry is named by its name and
  // not by its id.
  EXPECT_EQ(undo_markdown_import(world_file(), saved(), applied.batch_id, registry()).error(),
            "Changed since import: Tale\nNew links now refer to imported entries. Remove those links before "
            "undoing.");
}

// The World of a book: a draft the author is not working in may link to an imported entry too.
class MarkdownUndoInABookTest : public testing::ProjectTest {};

// The undo looks beyond the World's own entries. The draft that links to the entry here is not the
// active one, so a check of the active manuscript alone would let the undo through.
TEST_F(MarkdownUndoInABookTest, UndoRefusesWhileAnyDraftOfTheBookLinksToAnImportedEntry) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  const fs::path world_file = book / "world.json";
  // Replaces the World that came with the new project, so the entries are known.
  write_text(world_file, json::write_pretty(*json::parse(kWorld)));
  fs::create_directories(root() / "notes");
  write_text(root() / "notes/n.md", "---\nkind: lore\nname: Tale\n---\nOnce");
  // Reads the file anew each time, as the import changes it between the calls.
  const auto saved = [&] { return *model::world_from_json_text(read_text(world_file)); };
  const MarkdownImportRequest request{world_file, saved(), {(root() / "notes").string()}, {}};
  auto plan = prepare_markdown_import(request);
  ASSERT_TRUE(plan) << plan.error();
  auto applied = apply_markdown_import(request, plan->revision);
  ASSERT_TRUE(applied) << applied.error();
  const std::string created =
      json::parse(read_text(world_file))->find("entities")->as_array().back()["id"].as_string();

  auto drafts = create_draft(book, std::string("Second"));
  ASSERT_TRUE(drafts) << drafts.error();
  std::string dormant;
  // The file of a draft is found through its id. With the draft just made there are at least two,
  // and one that is not active is taken.
  for (const auto& draft : drafts->drafts)
    if (draft.id != drafts->active_draft_id) dormant = "drafts/" + draft.id + ".json";
  ASSERT_FALSE(dormant.empty());
  const std::string unlinked = read_text(book / dormant);
  auto manuscript = *json::parse(unlinked);
  // A World reference is a run's `worldRef` mark; a title that only reads like the id is none.
  auto& section = manuscript.as_object().find("sections")->as_array()[0].as_object();
  // A copy of the section before the changes. The variable section is a reference into the
  // manuscript, so it would not keep the old state.
  const json::Value plain_section = json::Value(section);
  section.insert_or_assign("kind", json::Value("chapter"));
  json::Array nodes;
  // One paragraph with one run, whose worldRef holds the id of the imported entry. The visible
  // text, "the tale", plays no part in the refusal.
  nodes.push_back(*json::parse(R"({"kind":"paragraph","id":"p1","runs":[{"text":"the tale","worldRef":")" +
                               created + R"("}]})"));
  section.insert_or_assign("nodes", json::Value(std::move(nodes)));
  write_text(book / dormant, json::write_pretty(manuscript));
  EXPECT_EQ(undo_markdown_import(world_file, saved(), applied->batch_id, registry()).error(),
            "A manuscript now links to an imported entry. Remove that link before undoing.");

  // Assigning through the reference puts the old section back into the manuscript, which removes
  // the link.
  section = plain_section.as_object();
  // The title now holds the same id as plain text. The undo goes through, so drafts are not simply
  // searched for the id.
  section.insert_or_assign("title", json::Value(created));
  write_text(book / dormant, json::write_pretty(manuscript));
  auto undone = undo_markdown_import(world_file, saved(), applied->batch_id, registry());
  ASSERT_TRUE(undone) << undone.error();
  // Back to the three entries of the starting World.
  EXPECT_EQ(undone->entities.size(), 3u);
}

TEST_F(MarkdownImportTest, ApplyRefusesAStaleReviewAPendingTransactionAndAChangedPicture) {
  note("n.md", "---\nkind: lore\n---\n![p](p.png)");
  note("p.png", "picture");
  auto plan = prepare_markdown_import(request());
  ASSERT_TRUE(plan);
  // The note changes after the review. The second request therefore gives another revision than
  // the one reviewed, and nothing the author has not seen is imported.
  note("n.md", "---\nkind: lore\n---\n![p](p.png) more");
  EXPECT_EQ(apply_markdown_import(request(), plan->revision).error(),
            "The source, choices or World changed. Review before importing.");
  plan = prepare_markdown_import(request());
  // Puts other bytes under the name the new picture is to have. The import refuses instead of
  // replacing the file or linking the entry to the wrong picture.
  write_text(root() / "w" / plan->new_media.begin()->first, "other bytes");
  EXPECT_EQ(apply_markdown_import(request(), plan->revision).error(),
            "An imported asset changed. Review again.");
  // A folder of this name stands for an import that did not finish. While it is there, not even a
  // plan is made.
  fs::create_directories(root() / "w/.world-import-transaction");
  EXPECT_EQ(prepare_markdown_import(request()).error(),
            "Reopen this World to finish its pending import recovery before editing.");
  fs::remove_all(root() / "w/.world-import-transaction");
  // The World that is passed in differs from the file by its name alone, which is enough for a
  // refusal. This is why saved() reads the file on each call.
  auto other = saved();
  other.name = "Other";
  EXPECT_EQ(prepare_markdown_import({world_file(), other, {(root() / "notes").string()}, {}}).error(),
            "The World changed. Save and review the import again.");
  // The file name has to be exactly world.json. One capital letter already makes it a different
  // file.
  EXPECT_EQ(
      prepare_markdown_import({root() / "w/World.json", saved(), {(root() / "notes").string()}, {}}).error(),
      "Choose the current World's world.json.");
}

TEST_F(MarkdownImportTest, TheExportWritesOneFileOfFrontMatterAndBodyPerEntry) {
  // Ann's body gets three things the export treats differently: a link to an existing entry, a
  // link to one that does not exist and a picture.
  auto value = *json::parse(kWorld);
  value.as_object()
      .find("entities")
      ->as_array()[0]
      .as_object()
      .insert_or_assign("body", json::Value("Knows [[bob|Bob]] and [[zed|Zed]]. ![x](pic.png)"));
  write_text(world_file(), json::write_pretty(value));
  write_text(root() / "w/pic.png", "pic");
  const fs::path zip = root() / "out.zip";
  auto count = export_world_markdown(world_file(), saved(), zip);
  ASSERT_TRUE(count) << count.error();
  // The count is the number of entries. The picture in the archive is not included.
  EXPECT_EQ(*count, 3u);
  auto archive = archive::ZipArchive::open_file(zip);
  ASSERT_TRUE(archive);
  std::vector<std::string> names;
  for (const auto& entry : archive->entries()) names.push_back(entry.name);
  const std::string ann = markdown_entry_stem(json::Value("Ann"), "ann");
  const std::string bob = markdown_entry_stem(json::Value("Bob"), "bob");
  // Three characters for "Ann", a dash and 12 more. That last part keeps two entries of the same
  // name, such as the two Bobs, in separate files.
  EXPECT_EQ(ann.size(), 3 + 1 + 12u);
  // Three notes and one picture, with the picture after the notes.
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.back(), "pic.png");
  // The link to bob now points to the name of his note, while the link to zed has no note and
  // stays as it was. The keys of the front matter are in alphabetical order, and an entry without
  // connections still gets an empty list.
  EXPECT_EQ(*archive->read(ann + ".md"),
            "---\nconnections: []\nid: \"ann\"\nkind: \"person\"\nname: \"Ann\"\n---\nKnows [[" + bob +
                "|Bob]] and [[zed|Zed]]. ![x](pic.png)");
  // The connection is written with the entry it starts from, so r1 is found in Bob's note, and
  // Ann's list above is empty. Bob has no body, so the note ends after the front matter.
  EXPECT_EQ(*archive->read(bob + ".md"),
            "---\nconnections: [{\"id\":\"r1\",\"kind\":\"custom\",\"label\":\"knows\",\"to\":\"ann\"}]\nid: "
            "\"bob\"\n"
            "kind: \"person\"\nname: \"Bob\"\n---\n");
  // The exclamation mark is left out of the file name and the space is kept.
  EXPECT_EQ(markdown_entry_stem(json::Value("Mara Voss!"), "x").substr(0, 10), "Mara Voss-");
  // Nothing of " !! " can be used, so the word "Entry" takes the place of the name.
  EXPECT_EQ(markdown_entry_stem(json::Value(" !! "), "x").substr(0, 6), "Entry-");

  // An existing file is never replaced; a stale World and an unsafe picture name are refused.
  EXPECT_TRUE(export_world_markdown(world_file(), saved(), zip)
                  .error()
                  .starts_with("Choose a new export filename: "));
  // The ending is checked before anything is written, and ZIP in capitals is accepted on the next
  // line.
  EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / "out.md").error(),
            "Choose a .zip output file.");
  EXPECT_TRUE(export_world_markdown(world_file(), saved(), root() / "upper.ZIP"));
  auto other = saved();
  // The World in memory no longer equals the file, so the export would not show what is saved.
  other.name = "Other";
  EXPECT_EQ(export_world_markdown(world_file(), other, root() / "o2.zip").error(),
            "The World changed. Save before exporting.");
  value.as_object()
      .find("entities")
      ->as_array()[1]
      .as_object()
      .insert_or_assign("image", json::Value("../up.png"));
  write_text(world_file(), json::write_pretty(value));
  // A step to the folder above could bring a file from outside the World's folder into the
  // archive, so the name is refused as such.
  EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / "o3.zip").error(),
            "An image needs a safe local filename before export.");
  // A stored picture that is a web address is not passed over: it is no bare file name.
  value.as_object()
      .find("entities")
      ->as_array()[1]
      .as_object()
      .insert_or_assign("image", json::Value("https://example.org/p.png"));
  write_text(world_file(), json::write_pretty(value));
  EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / "o3.zip").error(),
            "An image needs a safe local filename before export.");
  // A body picture with an empty destination names no unsafe file: it is read, and the World's
  // folder is no regular file.
  value.as_object().find("entities")->as_array()[1].as_object().erase("image");
  json::Object& second = value.as_object().find("entities")->as_array()[1].as_object();
  // Bob has no body in this World, so this is null and stands for "no body" when the entry is put
  // back below.
  const json::Value kept_body = second.find("body") ? *second.find("body") : json::Value();
  second.insert_or_assign("body", json::Value("See ![a]() here."));
  write_text(world_file(), json::write_pretty(value));
  EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / "o3.zip").error(),
            "Portable World file exceeds the supported size limit or is not a regular file.");
  // A picture inside another picture's description travels too.
  second.insert_or_assign("body", json::Value("![![i](inner.png)](outer.png)"));
  write_text(world_file(), json::write_pretty(value));
  write_text(world_file().parent_path() / "inner.png", "inner");
  write_text(world_file().parent_path() / "outer.png", "outer");
  ASSERT_TRUE(export_world_markdown(world_file(), saved(), root() / "nested.zip"));
  auto nested = archive::ZipArchive::open_file(root() / "nested.zip");
  ASSERT_TRUE(nested);
  // The outer picture and the one in its description are separate files, and both have to be in
  // the archive, or the exported note would point to a missing picture.
  EXPECT_EQ(*nested->read("inner.png"), "inner");
  EXPECT_EQ(*nested->read("outer.png"), "outer");
  // Puts Bob back as he was. Without this the exports that follow would still need the two nested
  // pictures.
  if (kept_body.is_null())
    second.erase("body");
  else
    second.insert_or_assign("body", kept_body);
  // The refusals above left no file behind, not even an incomplete archive.
  EXPECT_FALSE(fs::exists(root() / "o2.zip") || fs::exists(root() / "o3.zip"));
  // Any failure to give the archive its name asks for another name, not only a name taken.
  value.as_object().find("entities")->as_array()[1].as_object().erase("image");
  write_text(world_file(), json::write_pretty(value));
  // The name is 304 characters long, more than common file systems allow, so the system answers
  // with ENAMETOOLONG although no file of that name exists.
  const std::string overlong = std::string(300, 'o') + ".zip";
  EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / overlong).error(),
            "Choose a new export filename: " + os_error_text(ENAMETOOLONG));
  // A new archive may stand anywhere, a book's folder too: it never replaces a file.
  fs::create_directories(root() / "Novel.bookproj");
  EXPECT_TRUE(export_world_markdown(world_file(), saved(), root() / "Novel.bookproj" / "entries.zip"));
}

// The window shows an entry's picture from the World's pictures folder: where a copy of that
// name also stands beside world.json with other bytes, the archive took the one the author never
// saw. A picture only beside world.json, where older imports put it, still travels.
TEST_F(MarkdownImportTest, TheExportTakesThePictureTheWindowShowsNotAnOlderCopyBesideTheWorld) {
  auto value = *json::parse(kWorld);
  auto& entities = value.as_object().find("entities")->as_array();
  // Ann uses a picture that stands in both places, and Bob one that is only beside world.json. A
  // single export thus covers the choice between copies and the fallback.
  entities[0].as_object().insert_or_assign("image", json::Value("ann.png"));
  entities[1].as_object().insert_or_assign("body", json::Value("![old](old.png)"));
  write_text(world_file(), json::write_pretty(value));
  fs::create_directories(root() / "w/world");
  // The two copies differ in their bytes, so what is read from the archive tells which one was
  // taken.
  write_text(root() / "w/ann.png", "imported long ago");
  write_text(root() / "w/world/ann.png", "chosen in the window");
  write_text(root() / "w/old.png", "only beside");
  ASSERT_TRUE(export_world_markdown(world_file(), saved(), root() / "both.zip"));
  auto archive = archive::ZipArchive::open_file(root() / "both.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(*archive->read("ann.png"), "chosen in the window");
  EXPECT_EQ(*archive->read("old.png"), "only beside");
}

// Each row puts something under the picture's name in the pictures folder that cannot be exported.
// A good copy beside world.json is then used, and the refusal comes only when there is none.
TEST_F(MarkdownImportTest, WhatTheExportCannotTakeInThePictureFolderDoesNotHideTheGoodCopyBesideTheWorld) {
  auto value = *json::parse(kWorld);
  value.as_object()
      .find("entities")
      ->as_array()[0]
      .as_object()
      .insert_or_assign("image", json::Value("ann.png"));
  write_text(world_file(), json::write_pretty(value));
  const fs::path kept = root() / "w/world/ann.png";
  // The link leads to a readable file of the World itself, so it is passed over for being a link.
  const std::vector<std::pair<std::string, std::function<void()>>> rows = {
      {"a link", [&] { fs::create_symlink(root() / "w/world.json", kept); }},
      {"a folder", [&] { fs::create_directories(kept); }},
      {"a file past 64 MiB",
       [&] {
         write_text(kept, "");
         // 64 MiB are 67,108,864 bytes, and this is one more. Resizing sets the length without the
         // test having to write all those bytes.
         fs::resize_file(kept, 67'108'865);
       }},
  };
  for (const auto& [what, make] : rows) {
    SCOPED_TRACE(what);
    // Clears what the row before put there, as a link, a folder or a large file would get in the
    // way of the next one.
    fs::remove_all(root() / "w/world");
    fs::create_directories(root() / "w/world");
    make();
    const fs::path out = root() / (what + ".zip");
    // Written in each pass, because the second half of the pass removes it again.
    write_text(root() / "w/ann.png", "beside");
    ASSERT_TRUE(export_world_markdown(world_file(), saved(), out));
    EXPECT_EQ(*archive::ZipArchive::open_file(out)->read("ann.png"), "beside");
    // With nothing beside, the refusal is the one of what stands in the pictures folder.
    fs::remove(root() / "w/ann.png");
    EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / "none.zip").error(),
              "Portable World file exceeds the supported size limit or is not a regular file.");
  }
}

// The picture is named only in Bob's body and no such file exists. The message names both the file
// and the entry, so the author can find the place among many entries.
TEST_F(MarkdownImportTest, APictureInNeitherPlaceIsNamedWithItsEntryAndNoArchiveIsWritten) {
  auto value = *json::parse(kWorld);
  value.as_object()
      .find("entities")
      ->as_array()[1]
      .as_object()
      .insert_or_assign("body", json::Value("![map](map.png)"));
  write_text(world_file(), json::write_pretty(value));
  EXPECT_EQ(export_world_markdown(world_file(), saved(), root() / "out.zip").error(),
            "The picture \u201cmap.png\u201d of the entry \u201cBob\u201d is neither in the World's pictures "
            "folder nor beside world.json, so nothing was exported.");
  EXPECT_FALSE(fs::exists(root() / "out.zip"));
}

// A pictures folder that is a link was read through, and a file from another place went into
// the archive the author shares. Only the copy beside world.json may travel.
TEST_F(MarkdownImportTest, APicturesFolderLinkedOutsideTheWorldPutsNoOutsideFileInTheArchive) {
  auto value = *json::parse(kWorld);
  value.as_object()
      .find("entities")
      ->as_array()[0]
      .as_object()
      .insert_or_assign("image", json::Value("ann.png"));
  write_text(world_file(), json::write_pretty(value));
  fs::create_directories(root() / "elsewhere");
  write_text(root() / "elsewhere/ann.png", "from another place");
  // The whole pictures folder is a link here, unlike the test before, where the link was a single
  // file in a real folder.
  fs::create_directory_symlink(root() / "elsewhere", root() / "w/world");
  write_text(root() / "w/ann.png", "beside");
  ASSERT_TRUE(export_world_markdown(world_file(), saved(), root() / "out.zip"));
  auto archive = archive::ZipArchive::open_file(root() / "out.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(*archive->read("ann.png"), "beside");
  // Looks through the bytes of all entries of the archive, so the outside file would also be
  // noticed under another name.
  for (const auto& entry : archive->entries())
    EXPECT_EQ(archive->read(entry.name)->find("from another place"), std::string::npos) << entry.name;

  // Without the copy beside world.json nothing is left to export. The file behind the link is
  // still not used, and the message says that the link is the reason.
  fs::remove(root() / "w/ann.png");
  auto refused = export_world_markdown(world_file(), saved(), root() / "none.zip");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "The picture \u201cann.png\u201d of the entry \u201cAnn\u201d is not beside world.json, and the "
            "World's pictures folder is a link to another place, which Sorvel does not read through, so "
            "nothing was exported.");
  EXPECT_FALSE(fs::exists(root() / "none.zip"));
}

// A note's picture was judged the World's own against a file reached through a linked pictures
// folder and kept by name, so the entry went on naming the other copy beside world.json, the
// one the export ships: the author's picture was lost. The import copies it instead.
TEST_F(MarkdownImportTest,
       APictureMatchingOnlyAFileThroughALinkedPicturesFolderIsCopiedNotTakenForTheWorlds) {
  // The two rows cover the two places where an entry can name a picture: its image field and its
  // body. The second raw string needs the delimiter j, because its text contains a closing bracket
  // followed by a quote, which would end a plain raw string.
  const std::pair<const char*, const char*> rows[] = {
      {R"({"image":"ann.png"})", "---\nid: ann\nimage: ann.png\n---\nHi"},
      {R"j({"body":"Hi ![p](ann.png)"})j", "---\nid: ann\n---\nHi ![p](ann.png)"},
  };
  fs::create_directories(root() / "elsewhere");
  write_text(root() / "elsewhere/ann.png", "from another place");
  fs::create_directory_symlink(root() / "elsewhere", root() / "w/world");
  write_text(root() / "w/ann.png", "beside");
  // The note's picture has the same bytes as the file behind the link and other bytes than the one
  // beside world.json. Comparing it with the wrong file would make it look as if the World had it
  // already.
  note("ann.png", "from another place");
  for (const auto& [fields, text] : rows) {
    SCOPED_TRACE(text);
    auto value = *json::parse(kWorld);
    const json::Value given = *json::parse(fields);
    // Adds the row's field to Ann, so the stored entry already names ann.png before the note is
    // read.
    for (const auto& [key, field] : given.as_object())
      value.as_object().find("entities")->as_array()[0].as_object().insert_or_assign(key, field);
    write_text(world_file(), json::write_pretty(value));
    note("ann.md", text);
    auto plan = prepare_markdown_import(request({{"ann.md", "update", std::string("ann"), std::nullopt}}));
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_EQ(plan->rows.size(), 1u);
    const std::string after = json::write_compact(plan->rows[0].after);
    // The planned entry points to a new copy and no longer names ann.png, which would lead to the
    // other picture.
    EXPECT_NE(after.find("markdown-"), std::string::npos) << after;
    EXPECT_EQ(after.find("ann.png"), std::string::npos) << after;
    EXPECT_EQ(plan->new_media.size(), 1u);
  }
}

// A `world` that is a link or a file refused every import bringing a picture, so the author
// could not take such notes in at all. The picture goes beside world.json only, and nothing is
// made or written through the link.
TEST_F(MarkdownImportTest, APictureImportIsNotRefusedNorWrittenThroughAWorldFolderThatIsNoPlainFolder) {
  const fs::path pictures = root() / "w/world";
  const fs::path outside = root() / "elsewhere";
  // Four things that can stand where the pictures folder is expected. Each is made after a full
  // reset, and the checks below tell them apart by what they find on disk.
  const std::pair<const char*, std::function<void()>> rows[] = {
      {"a link to a folder",
       [&] {
         fs::create_directories(outside);
         write_text(outside / "kept.txt", "outside");
         fs::create_directory_symlink(outside, pictures);
       }},
      {"a link to a file",
       [&] {
         write_text(outside, "outside");
         fs::create_symlink(outside, pictures);
       }},
      {"a link to nothing", [&] { fs::create_symlink(outside, pictures); }},
      {"a file", [&] { write_text(pictures, "not a folder"); }},
  };
  note("ann.md", "---\nid: ann\n---\nHi ![p](p.png)");
  note("p.png", "picture");
  const std::string world_before = read_text(world_file());
  for (const auto& [what, make] : rows) {
    SCOPED_TRACE(what);
    // Puts back the World and removes what the row before left. The copied pictures have to go
    // too, or a picture from an earlier row could pass for the one this row should write. Removing
    // the link does not follow it, so its target is cleared on a line of its own.
    write_text(world_file(), world_before);
    fs::remove_all(pictures);
    fs::remove_all(outside);
    for (const auto& entry : fs::directory_iterator(root() / "w"))
      if (entry.path().filename().string().starts_with("markdown-")) fs::remove(entry.path());
    make();
    // Noted before the import, so that afterwards the link can be shown to be still a link and not
    // replaced by a folder.
    const bool was_link = fs::is_symlink(pictures);
    apply({{"ann.md", "update", std::string("ann"), std::nullopt}});
    const std::string body = world_value()["entities"][0]["body"].as_string();
    const std::size_t at = body.find("markdown-");
    EXPECT_NE(at, std::string::npos) << body;
    // Without a match the position is npos and substr would throw, so the read is left out and the
    // EXPECT above reports the failure.
    if (at != std::string::npos) {
      EXPECT_EQ(read_text(root() / "w" / body.substr(at, body.find(')') - at)), "picture");
    }
    EXPECT_EQ(fs::is_symlink(pictures), was_link);
    if (!was_link) {
      EXPECT_EQ(read_text(pictures), "not a folder");
    } else if (fs::is_directory(fs::symlink_status(outside))) {
      std::vector<std::string> listing;
      for (const auto& entry : fs::directory_iterator(outside)) listing.push_back(entry.path().filename());
      // The folder behind the link holds the one file it had, so no picture was written through
      // the link.
      EXPECT_EQ(listing, std::vector<std::string>{"kept.txt"});
    } else if (fs::exists(fs::symlink_status(outside))) {
      EXPECT_EQ(read_text(outside), "outside");
    } else {
      EXPECT_EQ(std::string(what), "a link to nothing");  // the link's target is not made
    }
  }
}

TEST_F(MarkdownImportTest, TemplatesHoldOneSampleForEachOfTheSevenKinds) {
  TemplateFields fields;
  // The seven kinds are required as a set. They are first entered with no fields, and the person's
  // fields are filled in on their own below.
  for (const char* kind : {"person", "place", "thing", "event", "lore", "faction", "ecology"})
    fields[kind] = {};
  fields["person"] = {{"wants", ""}, {"age", "?"}};
  ASSERT_TRUE(world_markdown_templates_write(root() / "t.zip", fields));
  auto archive = archive::ZipArchive::open_file(root() / "t.zip");
  ASSERT_TRUE(archive);
  // One README and one sample for each of the seven kinds.
  ASSERT_EQ(archive->entries().size(), 8u);
  EXPECT_EQ(archive->entries()[0].name, "README.txt");
  // The samples follow in alphabetical order of their kinds: ecology, event, faction, lore and
  // then person, which is entry 5 when the README is entry 0.
  EXPECT_EQ(archive->entries()[5].name, "person/sample.md");
  // The fields come out sorted, with age before wants, although they were given the other way
  // round. A field's given text, such as "?", is kept as its value.
  EXPECT_EQ(*archive->read("person/sample.md"),
            "---\naliases: []\nconnections: []\nfields: {\"age\":\"?\",\"wants\":\"\"}\nkind: \"person\"\n"
            "name: \"New person\"\nparent: \"\"\nsummary: \"\"\ntags: []\n---\nWrite the article here.\n");
  fields.erase("lore");
  // There are still seven kinds, but one is not a standard kind, so the names are checked and not
  // just their number.
  fields["spells"] = {};
  EXPECT_EQ(world_markdown_templates_write(root() / "t2.zip", fields).error(),
            "Choose the seven standard entry templates.");
  fields.erase("spells");
  // The kinds are right again, so this refusal comes from the length of a single field value.
  fields["lore"] = {{"x", std::string(4097, 'a')}};
  EXPECT_EQ(world_markdown_templates_write(root() / "t2.zip", fields).error(),
            "Template exceeds supported size.");
}

}  // namespace
}  // namespace sorvel::persistence
