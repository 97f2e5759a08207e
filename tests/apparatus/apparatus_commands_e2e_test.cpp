// The apparatus commands through `sorvel invoke`: checks, citation preview, snapshots, source
// attachments kept inside the project, bounded PDF reads, the shelf read, and saves that a kill
// at any moment leaves whole.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/projects/invoke_fixture.hpp"

extern char** environ;

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

// The apparatus most tests here save first. Its parts are matched to the findings asserted in
// CheckAndPreview: citation c2 names a source id that no source has, no citation names s2, and s2
// carries just its id, kind, citekey and title. Adding a citation or filling in s2 changes the
// findings and the counts asserted later, such as the two sources expected after a restore.
const char* kApparatus = R"({"version":2,"style":"chicago-note",
 "sources":[{"id":"s1","kind":"book","citekey":"smith","title":"The Harbour","authors":[{"family":"Smith","given":"Ann"}],
   "publisher":"Tide Press","place":"Bristol","issuedYear":2001},
  {"id":"s2","kind":"webpage","citekey":"w","title":"A page"}],
 "citations":[{"id":"c1","sourceId":"s1","locator":"12"},{"id":"c2","sourceId":"gone"}]})";

class ApparatusCommands : public InvokeTest {
 protected:
  // The base set-up has to run first, since root_ and the command helpers come from InvokeTest.
  // The project path is then taken from the command's own answer rather than put together here.
  void SetUp() override {
    InvokeTest::SetUp();
    project_ =
        ok("create_project", "{\"name\":\"Tide\",\"parentDir\":" + json_string(root_.string()) + "}")["path"]
            .as_string();
  }
  // Builds the argument object for a command on this project. The text in `more` is pasted in raw
  // before the closing brace, so it must be empty or begin with a comma: `,"citationId":"c1"`
  // gives `{"projectPath":"…","citationId":"c1"}`.
  std::string at(const std::string& more = "") {
    return "{\"projectPath\":" + json_string(project_) + more + "}";
  }
  // Takes raw JSON text, not a string to be quoted, so a test can pass the apparatus as an object
  // with any style or kind form it wants to try.
  void save(const std::string& apparatus) { ok("apparatus_save", at(",\"apparatus\":" + apparatus)); }
  // The folder as create_project reported it. Later expectations build on this exact text, for
  // instance when they compare an attachment path with project_ + "/sources/…".
  std::string project_;
};

TEST_F(ApparatusCommands, CheckAndPreview) {
  save(kApparatus);
  auto findings = ok("apparatus_check", at());
  // An ASSERT, because the lines below index into the list and mean nothing if it is shorter. The
  // order of the findings is part of what is checked.
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0]["kind"].as_string(), "dangling_citation");
  EXPECT_EQ(findings[0]["targetId"].as_string(), "c2");
  EXPECT_EQ(findings[1]["kind"].as_string(), "uncited_source");
  EXPECT_EQ(findings[2]["kind"].as_string(), "missing_source_field");

  // The note style previews the whole note, without its italics.
  EXPECT_EQ(ok("apparatus_preview_citation", at(",\"citationId\":\"c1\"")).as_string(),
            "Ann Smith, The Harbour (Bristol: Tide Press, 2001), 12.");
  // c2 exists but its source does not, while "nope" is no citation at all. The two cases have to
  // stay apart, since each has its own message for the user.
  EXPECT_EQ(refused("apparatus_preview_citation", at(",\"citationId\":\"c2\"")),
            "The reference this citation points at is no longer in your library.");
  EXPECT_EQ(refused("apparatus_preview_citation", at(",\"citationId\":\"nope\"")),
            "That citation is no longer in the apparatus.");
  // A damaged book does not stop the preview: the English terms are used.
  spit(fs::path(project_) / "book.json", "{");
  std::string apa = kApparatus;
  // The 12 is the length of "chicago-note", so exactly the style's name is swapped and the quotes
  // around it stay.
  apa.replace(apa.find("chicago-note"), 12, "apa");
  save(apa);
  // The same locator, 12, that the note style printed bare now gets the English "p." in front of
  // it, although book.json cannot be parsed at this point.
  EXPECT_EQ(ok("apparatus_preview_citation", at(",\"citationId\":\"c1\"")).as_string(),
            "(Smith, 2001, p. 12)");
  // Unlike the preview, the check is refused while book.json is damaged. This has to come after
  // the file was overwritten with "{" above.
  EXPECT_FALSE(refused("apparatus_check", at()).empty());

  // The closing brace is left off so that each call below can add its own further arguments before
  // closing the object. Nothing creates the "moved" folder, so the path leads nowhere.
  const std::string gone = "{\"projectPath\":" + json_string((root_ / "moved").string());
  for (const char* command : {"apparatus_check", "apparatus_get_for_shelf"})
    EXPECT_EQ(refused(command, gone + "}"), "The project folder is missing.") << command;
  EXPECT_EQ(refused("apparatus_preview_citation", gone + ",\"citationId\":\"c1\"}"),
            "The project folder is missing.");

  // A link whose target is gone is no project folder either, for every command that asks.
  fs::create_symlink(root_ / "moved", root_ / "link");
  const std::string dangling = "{\"projectPath\":" + json_string((root_ / "link").string());
  for (const char* command : {"apparatus_get", "apparatus_check", "apparatus_get_for_shelf"})
    EXPECT_EQ(refused(command, dangling + "}"), "The project folder is missing.") << command;
  // Empty text, and an empty list in the next call, would give these commands no work to do. The
  // missing folder is still reported, so it is not hidden by an early success.
  EXPECT_EQ(refused("apparatus_import_sources", dangling + ",\"text\":\"\"}"),
            "The project folder is missing.");
  EXPECT_EQ(refused("source_check_attachments", dangling + ",\"named\":[]}"),
            "The project folder is missing.");
  EXPECT_EQ(refused("source_attachment_path", dangling + ",\"filename\":\"a.pdf\"}"),
            "The project folder is missing.");
}

// The `apparatus` argument is read from the parsed arguments in both forms; a bad one rejects the
// save with the reader's text, and the stored file stays as it was.
TEST_F(ApparatusCommands, ABadApparatusArgumentRejectsTheSave) {
  // A valid file must be on disk before the bad saves, otherwise the comparison at the end of the
  // test could not show that they left it alone.
  save(kApparatus);
  const fs::path file = fs::path(project_) / "apparatus.json";
  const std::string before = slurp(file);
  const std::string prefix = "invalid args `apparatus` for command `apparatus_save`: ";
  // Each pair is an argument and the reader's message after the common prefix. An array is read as
  // the positional form with ten places: `[]` fails for having none, and the list of eleven fails
  // on its surplus last value. The last row has two wrong types, and the expected text names the 6
  // of citekey, not the 5 of kind that stands before it.
  const std::pair<const char*, const char*> cases[] = {
      {"null", "invalid type: null, expected struct ApparatusFile"},
      {"[]", "invalid length 0, expected struct ApparatusFile with 10 elements"},
      {R"([2,"apa",[],[],[],[2,true,true,"I"],[],false,[],[],1])",
       "invalid length 11, expected fewer elements in array"},
      {R"({"version":2,"sources":[null]})", "invalid type: null, expected struct Source"},
      {R"({"version":2,"sources":[["s","book","k"]]})",
       "invalid length 3, expected struct Source with 24 elements"},
      {R"({"version":2,"sources":[{"kind":5,"citekey":6,"id":"s","title":"T"}]})",
       "invalid type: integer `6`, expected a string"},
  };
  for (const auto& [argument, message] : cases) {
    EXPECT_EQ(refused("apparatus_save", at(std::string(",\"apparatus\":") + argument)), prefix + message)
        << argument;
  }
  EXPECT_EQ(slurp(file), before);
  // A positional apparatus may stop after the version. The other nine members take their defaults,
  // which the next lines sample: the style, an empty source list and the index title.
  const auto saved = ok("apparatus_save", at(",\"apparatus\":[2]"));
  EXPECT_EQ(saved["style"].as_string(), "chicago-note");
  EXPECT_EQ(saved["sources"].size(), 0u);
  EXPECT_EQ(saved["indexSettings"]["title"].as_string(), "Index");
}

TEST_F(ApparatusCommands, ShelfReadReportsADamagedFileThatGetIgnores) {
  // A lone brace is not complete JSON, so it stands for a file that was cut off.
  spit(fs::path(project_) / "apparatus.json", "{");
  EXPECT_EQ(ok("apparatus_get", at())["sources"].size(), 0u);
  // rfind with start position 0 can match nowhere but at the beginning, so this tests that the
  // message starts with the text. The parser's detail after it is left open.
  EXPECT_EQ(refused("apparatus_get_for_shelf", at()).rfind("Could not read apparatus.json: ", 0), 0u);
  // Neither of the two reads above may move the damaged file away. This has to be asserted before
  // apparatus_check runs, because that command sets a damaged file aside.
  EXPECT_TRUE(fs::exists(fs::path(project_) / "apparatus.json"));
  ok("apparatus_check", at());
  EXPECT_TRUE(fs::exists(fs::path(project_) / "apparatus.corrupt.json")) << "the check loads leniently";
}

TEST_F(ApparatusCommands, AStoredKindOrStyleInTheObjectFormReadsAndStays) {
  const fs::path file = fs::path(project_) / "apparatus.json";
  // Written straight to disk, so that the object form reaches the reader from the stored file. The
  // save further down covers the same form arriving as an argument.
  spit(file, R"({"version":2,"style":{"apa":null},)"
             R"("sources":[{"id":"s","kind":{"webpage":null},"citekey":"k","title":"T"}]})");
  const auto got = ok("apparatus_get", at());
  ASSERT_EQ(got["sources"].size(), 1u);
  EXPECT_EQ(got["sources"][0]["kind"].as_string(), "webpage");
  EXPECT_EQ(got["style"].as_string(), "apa");
  EXPECT_EQ(ok("apparatus_get_for_shelf", at())["sources"].size(), 1u);
  save(R"({"version":2,"style":{"mla":null},)"
       R"("sources":[{"id":"s","kind":{"book":null},"citekey":"k","title":"T"}]})");
  // A reader that took the object form for damage would have set the file aside under this name,
  // as the damaged-file test shows. It is checked after both reads and the save, so it covers them
  // all.
  EXPECT_FALSE(fs::exists(fs::path(project_) / "apparatus.corrupt.json"));
  const auto saved = ok("apparatus_get", at());
  EXPECT_EQ(saved["style"].as_string(), "mla");
  EXPECT_EQ(saved["sources"][0]["kind"].as_string(), "book");
}

TEST_F(ApparatusCommands, SnapshotsThroughTheCommands) {
  // With nothing saved yet there is nothing to keep: the command succeeds with null, and the list
  // stays empty.
  EXPECT_EQ(invoke("apparatus_snapshot", at(",\"reason\":\"x\"")).out, "null");
  EXPECT_EQ(ok("apparatus_snapshots", at()).size(), 0u);
  save(kApparatus);
  auto first = ok("apparatus_snapshot", at(",\"reason\":\"Before: Big edit!!\""));
  // The apparatus has not changed since the first snapshot, so the first record comes back as it
  // was, with its own reason and not "again". No second snapshot is made, which the count of two
  // further down relies on.
  EXPECT_EQ(ok("apparatus_snapshot", at(",\"reason\":\"again\"")), first);
  EXPECT_EQ(first["wordCount"].as_uint(), 4u);
  // Empties the apparatus, so that the two sources seen after the restore can have come from
  // nowhere but the snapshot.
  save(R"({"version":2})");
  auto restored = ok("apparatus_restore_snapshot", at(",\"file\":" + json_string(first["file"].as_string())));
  EXPECT_EQ(restored["sources"].size(), 2u);
  // Two entries: the one made by hand, and one of the emptied apparatus that the restore took
  // before overwriting it. The newest comes first, so "pre-restore" is at index 0.
  auto list = ok("apparatus_snapshots", at());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["reason"].as_string(), "pre-restore");
  // A well-formed name no folder can hold is looked up, and not found, like any other.
  EXPECT_EQ(invoke("apparatus_restore_snapshot", at(R"(,"file":"a\u0000b.json.gz")")).err,
            "That snapshot could not be found. It may have been removed.");
}

TEST_F(ApparatusCommands, AttachmentsStayInsideTheProject) {
  const fs::path papers = root_ / "papers";
  fs::create_directories(papers);
  // A size that is easy to recognise when source_check_attachments reports it as 1234 bytes.
  spit(papers / "paper.pdf", std::string(1234, 'x'));
  spit(papers / "archive.tar.gz", "a");
  spit(papers / ".profile", "p");
  // Returns the whole result of the run rather than just the answer, because the calls below
  // compare the output on success and the error text on failure.
  const auto attach = [&](const fs::path& file) {
    return invoke("source_attach_file", at(",\"filePath\":" + json_string(file.string())));
  };
  // A name already taken gets a number, starting at 2, before its last extension: "paper (2).pdf",
  // and "archive.tar (2).gz" for a double one. In ".profile" the leading dot starts no extension,
  // so the number goes at the end.
  EXPECT_EQ(attach(papers / "paper.pdf").out, "\"paper.pdf\"");
  EXPECT_EQ(attach(papers / "paper.pdf").out, "\"paper (2).pdf\"");
  EXPECT_EQ(attach(papers / "paper.pdf").out, "\"paper (3).pdf\"");
  attach(papers / "archive.tar.gz");
  EXPECT_EQ(attach(papers / "archive.tar.gz").out, "\"archive.tar (2).gz\"");
  attach(papers / ".profile");
  EXPECT_EQ(attach(papers / ".profile").out, "\".profile (2)\"");
  // A folder exists at this path but is no file, and it gets the same message as a path with
  // nothing there.
  EXPECT_EQ(attach(papers).err, "That file could not be found.");

  // The answers come in the order of the pairs asked for. A name that would leave the folder, like
  // "../x", is reported as absent and does not fail the call, so the other pairs are still
  // answered.
  auto checks = ok("source_check_attachments",
                   at(",\"named\":[[\"s1\",\"paper.pdf\"],[\"s2\",\"../x\"],[\"s3\",\"gone.pdf\"]]"));
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_TRUE(checks[0]["present"].as_bool());
  EXPECT_EQ(checks[0]["bytes"].as_uint(), 1234u);
  EXPECT_FALSE(checks[1]["present"].as_bool());
  EXPECT_EQ(checks[2]["bytes"].as_uint(), 0u);
  // An entry that is not a pair, here three texts or a bare one, fails the whole call. That
  // differs from a pair with an unusable name, which is just absent.
  for (const char* bad : {"[[\"s\",\"a\",\"b\"]]", "[\"bare\"]"})
    EXPECT_EQ(invoke("source_check_attachments", at(std::string(",\"named\":") + bad)).status, 1) << bad;

  EXPECT_EQ(ok("source_attachment_path", at(",\"filename\":\"paper (2).pdf\"")).as_string(),
            project_ + "/sources/paper (2).pdf");
  // A colon is a plain file name's character here: only separators and ".." are refused.
  for (const char* bad : {"..", "a/b.pdf", "a\\\\b.pdf", "a..b.pdf", ""}) {
    // The four backslashes become two in the JSON text and one in the decoded name, `a\b.pdf`. The
    // name "a..b.pdf" climbs nowhere but is refused as well, because ".." is not accepted in any
    // position.
    EXPECT_EQ(refused("source_detach_file", at(",\"filename\":\"" + std::string(bad) + "\"")),
              "That attachment name is not one this project made.")
        << bad;
  }
  // Detaching twice succeeds both times: a file that is already gone is the wanted outcome, not an
  // error. The path lookup after it does report the absence.
  EXPECT_EQ(invoke("source_detach_file", at(",\"filename\":\"paper.pdf\"")).out, "null");
  EXPECT_EQ(invoke("source_detach_file", at(",\"filename\":\"paper.pdf\"")).out, "null");
  EXPECT_EQ(refused("source_attachment_path", at(",\"filename\":\"paper.pdf\"")),
            "That attachment is no longer in the project.");

  // A link planted inside `sources` is reported and its path given to open as any file is
  // opened, links followed, while it leads to a file; detaching it removes the link, never the
  // file it leads to.
  fs::create_symlink(papers / "paper.pdf", fs::path(project_) / "sources" / "link.pdf");
  EXPECT_EQ(ok("source_attachment_path", at(",\"filename\":\"link.pdf\"")).as_string(),
            project_ + "/sources/link.pdf");
  fs::create_symlink(papers / "none.pdf", fs::path(project_) / "sources" / "dangling.pdf");
  EXPECT_EQ(refused("source_attachment_path", at(",\"filename\":\"dangling.pdf\"")),
            "That attachment is no longer in the project.");
  // Present and bytes describe what the link leads to. link.pdf has the 1234 bytes of the paper,
  // not the size of the link itself, and a link with no target counts as absent with 0 bytes.
  const auto linked =
      ok("source_check_attachments", at(",\"named\":[[\"s\",\"link.pdf\"],[\"t\",\"dangling.pdf\"]]"));
  EXPECT_TRUE(linked[0]["present"].as_bool());
  EXPECT_EQ(linked[0]["bytes"].as_uint(), fs::file_size(papers / "paper.pdf"));
  EXPECT_FALSE(linked[1]["present"].as_bool());
  EXPECT_EQ(linked[1]["bytes"].as_uint(), 0u);
  ok("source_detach_file", at(",\"filename\":\"link.pdf\""));
  // Checks both sides of the detach: the file outside the project is still there, and the link
  // inside is gone.
  EXPECT_TRUE(fs::exists(papers / "paper.pdf"));
  EXPECT_FALSE(fs::is_symlink(fs::path(project_) / "sources" / "link.pdf"));
  // A `sources` folder replaced by a link out of the project is not written into.
  fs::remove_all(fs::path(project_) / "sources");
  // The folder has to be removed before a link can take its name. Removing it does not follow the
  // links inside, so the files in `papers` survive for the next check.
  fs::create_symlink(papers, fs::path(project_) / "sources");
  EXPECT_EQ(attach(papers / "archive.tar.gz").err, "The sources folder could not be made.");
  // `papers` already holds archive.tar.gz, so a copy written through the link would have been
  // given this numbered name.
  EXPECT_FALSE(fs::exists(papers / "archive.tar (2).gz"));
}

TEST_F(ApparatusCommands, PdfReadsLookOnlyAtTheirPrefix) {
  const fs::path big = root_ / "big.pdf";
  // The title stands in the first bytes. 4 MiB of spaces (4,194,304 bytes) then push the author
  // and the page box behind the part that the metadata read looks at.
  std::string bytes = "%PDF-1.4\n1 0 obj << /Title (Early) >> endobj\n";
  bytes += std::string(4'194'304, ' ');
  bytes += "2 0 obj << /Author (Late) /MediaBox [0 0 612 792] >> endobj";
  spit(big, bytes);
  auto meta = ok("source_read_pdf_metadata", "{\"filePath\":" + json_string(big.string()) + "}");
  // Comparing the whole compact text shows that no author key is present, which a check of the
  // title alone would miss.
  EXPECT_EQ(json::write_compact(meta), "{\"title\":\"Early\"}");
  auto measured = ok("measure_pdf_page", "{\"filePath\":" + json_string(big.string()) + "}");
  // PDF lengths are in points, 72 to the inch, so the box's width of 612 is 612 / 72 = 8.5 inches.
  // The box lies behind the padding, where the metadata read did not find the author.
  EXPECT_EQ(measured["trimWidthIn"]["value"].as_double(), 8.5);
  for (const char* command : {"source_read_pdf_metadata", "measure_pdf_page"}) {
    EXPECT_EQ(refused(command, "{\"filePath\":" + json_string(root_.string()) + "}"),
              "That file could not be read.");
    EXPECT_EQ(refused(command, "{\"filePath\":" + json_string((root_ / "none.pdf").string()) + "}"),
              "That file could not be read.");
  }
}

// Saves killed at random moments leave the old or the new apparatus, whole, never a mixture.
TEST_F(ApparatusCommands, KilledSavesLeaveAWholeFile) {
  // About 2 MB of JSON: 20,000 sources of nearly 100 characters each. The size stretches the save
  // so that a kill has a fair chance of landing in the middle of it.
  std::string big = "{\"version\":2,\"sources\":[";
  for (int i = 0; i < 20000; ++i)
    big += std::string(i ? "," : "") + "{\"id\":\"s" + std::to_string(i) +
           "\",\"kind\":\"book\",\"citekey\":\"k\",\"title\":\"A fairly long title to make the file large\"}";
  big += "]}";
  const fs::path args_new = root_ / "new.json";
  // The arguments go through a file, named with a leading "@" on the command line, because a text
  // of this size is too long for a single process argument.
  spit(args_new, "{\"projectPath\":" + json_string(project_) + ",\"apparatus\":" + big + "}");
  save(kApparatus);
  // The file as the program writes it, not kApparatus itself, whose spacing and member order
  // differ. The rounds below compare with this exact text.
  const std::string old_text = slurp(fs::path(project_) / "apparatus.json");
  // The fixed seed repeats the same delays in each run. The point a save has reached when the kill
  // arrives still depends on the machine.
  std::mt19937 random(7);
  std::string new_text;
  int whole_new = 0;
  for (int round = 0; round < 25; ++round) {
    // Named strings, because argv and envp hold plain pointers into them and those must stay valid
    // until posix_spawn has returned.
    const std::string program = SORVEL_PROGRAM, arg = "@" + args_new.string();
    const std::string home = "HOME=" + (root_ / "home").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("invoke"),
                    const_cast<char*>("apparatus_save"), const_cast<char*>(arg.c_str()), nullptr};
    // The child gets HOME and nothing else of the environment, so it uses the test's own folder
    // instead of the settings of whoever runs the test.
    char* envp[] = {const_cast<char*>(home.c_str()), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp), 0);
    // A delay from 0 to just under 150 milliseconds. If the child has finished by then, the kill
    // does no harm: its process id is not reused before waitpid collects it.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read after waitpid, when the child is certainly dead and can no longer change the file.
    const std::string now = slurp(fs::path(project_) / "apparatus.json");
    if (now != old_text) {
      // The first finished save gives the reference: it must parse, and its text is kept. Later
      // rounds must equal it exactly, so a file that mixes old and new text fails in one check or
      // the other.
      if (new_text.empty()) {
        ASSERT_TRUE(json::parse(now).ok()) << "round " << round;
        new_text = now;
      }
      EXPECT_EQ(now, new_text) << "round " << round;
      ++whole_new;
      // Puts the small apparatus back, so the next round again starts from old_text and a change
      // can be told from no change.
      save(kApparatus);
    }
    // The final dot in the searched text matters: it passes over apparatus.json itself and catches
    // names that continue after it.
    for (const auto& entry : fs::directory_iterator(project_))
      EXPECT_EQ(entry.path().filename().string().find("apparatus.json."), std::string::npos)
          << "a temporary was left: " << entry.path();
  }
  // How many saves finish depends on the machine's speed, so the count is recorded with the result
  // and not compared with a number.
  RecordProperty("saves_completed", whole_new);
}

}  // namespace
}  // namespace sorvel::test_support
