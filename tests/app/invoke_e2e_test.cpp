// Runs the real program the way scripts do and checks what it prints and returns.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "tests/narration/capture_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

// Runs the program through the shell inside a private home folder and compares its exit status and
// both output streams with what a script should see. `invoke` is the base: it quotes the
// arguments, redirects the streams to files, waits for the end and reads them back. `session`
// builds on it for `--lines`, pairing each request line with its parsed answer. Programs started
// one after another share nothing but the files under `test_home()`, so a project made by one run
// is found by the next. Tests in one process share that home too, hence a parent folder of its own
// for each test that creates a project.
struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

using sorvel::test_support::slurp;

// Inside single quotes the shell expands nothing, so JSON with its double quotes arrives intact. A
// single quote has to close the text, add an escaped quote and reopen: `it's` becomes `'it'\''s'`.
// An empty argument becomes `''` and still counts as one.
std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// A home of the test's own: nothing a command reads or writes touches the real one.
// It holds books of several megabytes, so it goes when the process ends.
const std::string& test_home() {
  struct Home {
    std::string path;
    Home() {
      // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
      std::string pattern = ::testing::TempDir() + "/invoke-home-XXXXXX";
      path = ::mkdtemp(pattern.data());
    }
    ~Home() {
      // The overload with an error code does not throw for a failed removal; an exception leaving
      // a destructor would end the process.
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  // Made at the first call and destroyed at normal process exit, so the returned reference stays
  // valid throughout the tests.
  static const Home home;
  return home.path;
}

// `stdin_path` (when not empty) becomes the program's standard input.
Run invoke(const std::vector<std::string>& args, const std::string& stdin_path = "") {
  // Each test is its own process under ctest -j: the files carry the process id.
  std::string base = ::testing::TempDir() + "/invoke-" + std::to_string(::getpid());
  // Every call in this process uses the same two names, so calls must not overlap. Each one reads
  // and removes its files before it returns.
  std::string out = base + ".out", err = base + ".err";
  const std::string& home = test_home();
  // Assignments in front of the command hold for that program alone. The rest of the test's
  // environment is inherited, so a variable set here beforehand reaches the program.
  std::string command = "HOME=" + quote(home) + " XDG_CONFIG_HOME=" + quote(home + "/config") +
                        " XDG_DATA_HOME=" + quote(home + "/data") + " " + quote(SORVEL_PROGRAM) + " invoke";
  for (const auto& a : args) command += " " + quote(a);
  command += " >" + quote(out) + " 2>" + quote(err);
  // Without a path the program inherits the test's own standard input.
  if (!stdin_path.empty()) command += " <" + quote(stdin_path);
  Run run;
  int raw = std::system(command.c_str());
  // system() gives a wait status, not the exit code, so the code has to be unpacked. Anything but
  // a normal exit becomes -1, which no test expects: they ask for 0, 1 or 2.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

std::string write_input(const std::string& name, const std::string& text) {
  const std::string path = test_home() + "/" + name;
  // The unnamed stream is closed at the end of this statement, so the text is on disk before a
  // program is given the path. Writing the same name again replaces the earlier file.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Invoke, AnswersARealCommandAsCompactJson) {
  auto run = invoke({"snapshot_policy"});
  EXPECT_EQ(run.status, 0);
  // Compared as text rather than parsed, so the order of the keys, the absence of spaces and the
  // one final newline all count.
  EXPECT_EQ(
      run.out,
      "{\"keepEverythingHours\":48,\"oneADayForDays\":30,\"thenOneAWeek\":true,\"maxSnapshots\":200}\n");
  EXPECT_EQ(run.err, "");
}

TEST(Invoke, AnUnbuiltCommandAnswersTheNotAvailableText) {
  auto run = invoke({"font_export_plan", "{\"projectPath\":\"/nowhere\"}"});
  EXPECT_EQ(run.status, 1);
  // A failed command leaves standard output empty; its message goes to standard error alone.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "`font_export_plan` is not available in this build.\n");
}

TEST(Invoke, AnUnknownCommandIsRefused) {
  auto run = invoke({"export_PDF"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Command export_PDF not found\n");
}

TEST(Invoke, ABadCommandLineShowsUsage) {
  auto run = invoke({});
  // Status 2 stands for a call that could not be made, such as no name or an unreadable arguments
  // file. Status 1 stands for a command that was asked for and refused.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: sorvel invoke NAME [JSON | - | @FILE]"), std::string::npos);
  EXPECT_NE(run.err.find("sorvel invoke --lines"), std::string::npos);
}

TEST(Invoke, ArgumentsComeFromStandardInputOrAFile) {
  const std::string args = write_input("args.json", R"({"name":"x"})");
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string stdin_path;
    int status;
    std::string out;
    std::string err;
  };
  // The missing file and the folder fail before the command runs and give 2. The broken JSON is
  // read successfully and refused afterwards, so it gives 1.
  const Case cases[] = {
      {"stdin", {"snapshot_policy", "-"}, args, 0, "", ""},
      {"a file", {"snapshot_policy", "@" + args}, "", 0, "", ""},
      {"a missing file",
       {"snapshot_policy", "@" + test_home() + "/none.json"},
       "",
       2,
       "",
       "The arguments file cannot be read: "},
      {"a folder", {"snapshot_policy", "@" + test_home()}, "", 2, "", "The arguments file cannot be read: "},
      // The arguments still go through the command's readers.
      {"bad JSON on stdin",
       {"hyphenation_word", "-"},
       write_input("bad.json", "{\"a\":"),
       1,
       "",
       "invalid args `language` for command `hyphenation_word`: EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = invoke(c.argv, c.stdin_path);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      // rfind with position 0 can match only at the start, which makes this a test for a prefix.
      // The rest of the text, such as a path or the system's reason, is left open.
      EXPECT_EQ(run.out.rfind("{\"keepEverythingHours\":48", 0), 0u) << run.out;
    }
    if (!c.err.empty()) {
      EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
  }
}

TEST(Invoke, LinesRunSeveralCommandsInOneProcess) {
  const std::string input =
      write_input("lines.txt",
                  "{\"command\":\"project_delete_mode\"}\n"
                  "\n"
                  "{\"command\":\"spelling_suggestions\",\"args\":{\"window\":\"main\"}}\n"
                  "not JSON\n"
                  "[\"snapshot_policy\"]\n"
                  "{\"args\":{}}\n"
                  "{\"command\":\"export_PDF\",\"args\":{}}\n"
                  "{\"command\":\"snapshot_policy\",\"args\":{}}");  // no final newline
  auto run = invoke({"--lines"}, input);
  // Five of the lines fail, yet the status is 0 and standard error is empty: in this mode each
  // failure is an answer in the output.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  // A last line without its newline must stop the test here: `npos + 1` wraps to 0 and the loop
  // would begin again from the start.
  for (std::size_t start = 0; start < run.out.size();) {
    std::size_t end = run.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "every line ends";
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  // Eight lines go in and seven answers come out, because the blank one gets none. From there on
  // the numbers shift: `lines[1]` answers the third input line, and `lines[6]` the last one, which
  // has no newline.
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], R"({"ok":"trash"})");
  EXPECT_EQ(lines[1].rfind(R"({"error":"invalid args `)", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(R"({"error":"The line is not JSON: )", 0), 0u) << lines[2];
  // The next three answers tell apart text that is no JSON, JSON that is no object, and an object
  // without a command.
  EXPECT_EQ(lines[3], R"({"error":"Each line must be a JSON object with \"command\" and \"args\"."})");
  EXPECT_EQ(lines[4], R"({"error":"The line has no \"command\" text."})");
  EXPECT_EQ(lines[5], R"({"error":"Command export_PDF not found"})");
  EXPECT_EQ(
      lines[6],
      R"({"ok":{"keepEverythingHours":48,"oneADayForDays":30,"thenOneAWeek":true,"maxSnapshots":200}})");
  // Every line is one JSON value.
  for (const auto& line : lines) EXPECT_TRUE(sorvel::json::parse(line).ok()) << line;
}

// A session hosted in `--lines` is stopped at the end of the input, as the window stops it at
// its end: a guest has joined, the input ends, and the program ends normally.
TEST(Invoke, LinesStopAHostedSessionAtTheEndOfTheInput) {
  namespace json = sorvel::json;
  std::string pattern = test_home() + "/hosting-XXXXXX";
  const std::string parent = ::mkdtemp(pattern.data());
  auto created = invoke({"create_project", R"({"name":"Tide","parentDir":")" + parent + R"("})"});
  ASSERT_EQ(created.status, 0) << created.err;
  const std::string folder = json::parse(created.out).value()["path"].as_string();

  // The host's input is a pipe, so that the guest joins before it ends.
  const std::string base = ::testing::TempDir() + "/invoke-host-" + std::to_string(::getpid());
  // These names differ from those in `invoke`, because the guest runs through it while the host is
  // still writing here.
  const std::string out = base + ".out", err = base + ".err";
  const std::string& home = test_home();
  const std::string command = "HOME=" + quote(home) + " XDG_CONFIG_HOME=" + quote(home + "/config") +
                              " XDG_DATA_HOME=" + quote(home + "/data") + " " + quote(SORVEL_PROGRAM) +
                              " invoke --lines >" + quote(out) + " 2>" + quote(err);
  // The pipe is the host's standard input, so the host sees no end of input until it is closed
  // below.
  FILE* host = ::popen(command.c_str(), "w");
  ASSERT_NE(host, nullptr);
  // write_compact gives the path as a quoted and escaped JSON string, which is why no quotes stand
  // around it here.
  const std::string start = R"({"command":"collab_host_start","args":{"hostName":"Hana","projectPath":)" +
                            sorvel::json::write_compact(json::Value(folder)) + R"(,"code":"TIDE7"}})" + "\n";
  std::fputs(start.c_str(), host);
  // Without the flush the line would stay in this process's buffer, and the wait below would run
  // to its limit.
  std::fflush(host);
  std::string answer;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The file is read again until it holds a newline, so a half-written answer is not parsed. After
  // 120 seconds the loop gives up and whatever was read is judged below.
  while (answer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // pacing only
    answer = slurp(out);
  }
  auto invitation = json::parse(answer.substr(0, answer.find('\n')));
  ASSERT_TRUE(invitation.ok()) << answer;
  // The request names no port, so the guest has to take it from the host's answer.
  const std::string port = std::to_string((*invitation)["ok"]["port"].as_uint());

  // The guest's input is a single line, so it joins, reaches its own end of input and exits while
  // the host still runs. It gives the code in lower case and is still expected to be let in.
  auto guest = invoke({"--lines"}, write_input("join.txt", R"({"command":"collab_join","args":{"host":"127.0.0.1","port":)" +
                                                              port + R"(,"code":"tide7","name":"Ines"}})" "\n"));
  EXPECT_EQ(guest.status, 0) << guest.err;
  EXPECT_NE(guest.out.find(R"({"ok":{"selfId":)"), std::string::npos) << guest.out;

  // pclose closes the pipe, which ends the host's input, and then waits for the host. Only after
  // this are its output files complete enough to read.
  const int status = ::pclose(host);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string host_out = slurp(out), host_err = slurp(err);
  EXPECT_NE(host_out.find(R"({"event":"collab-guest-joined")"), std::string::npos) << host_out;
  // The C++ runtime prints this word when it aborts, for instance when a thread object is
  // destroyed without being joined.
  EXPECT_EQ(host_err.find("terminate"), std::string::npos) << host_err;
  std::remove(out.c_str());
  std::remove(err.c_str());
}

// A book of more than 20 MB cannot travel as one command-line argument; it goes on stdin.
// The microphone test answers bytes, a WAV clip: alone, its bytes and nothing else; in a line,
// the Base64 text of them, since a line holds JSON only.
TEST(Invoke, AByteAnswerIsWrittenAsItsBytes) {
  const std::string microphone = test_home() + "/microphone.wav";
  sorvel::capture_testing::write_source(microphone, std::vector<double>(16000, 3000), 8000, 1, 16);
  sorvel::capture_testing::use_microphone(microphone);
  const std::string args = R"({"meter":"__CHANNEL__:1"})";
  auto alone = invoke({"narration_microphone_test", args});
  auto lined =
      invoke({"--lines"},
             write_input("clip.txt", R"({"command":"narration_microphone_test","args":)" + args + "}\n"));
  ::unsetenv("SORVEL_TEST_MICROPHONE");
  ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
  // Both microphone variables are cleared before this first ASSERT, so an early return cannot
  // leave them set for a later test.
  ASSERT_EQ(alone.status, 0) << alone.err;
  // A 44-byte WAV header and 32000 bytes of sound. The exact size also shows that no newline is
  // added, as it is after a JSON answer.
  EXPECT_EQ(alone.out.size(), 44u + 32000u);
  EXPECT_EQ(alone.out.substr(0, 4), "RIFF");
  ASSERT_EQ(lined.status, 0) << lined.err;
  // Other lines may come before the answer, so it is found by its opening and not taken as the
  // first line.
  const std::size_t at = lined.out.find("{\"ok\":");
  ASSERT_NE(at, std::string::npos) << lined.out;
  auto line = sorvel::json::parse(lined.out.substr(at, lined.out.find('\n', at) - at));
  ASSERT_TRUE(line) << lined.out;
  const std::string base64 = (*line)["ok"].as_string();
  // Base64 writes 4 characters for every 3 bytes, rounded up: 32044 bytes make 10682 groups, or
  // 42728 characters.
  EXPECT_EQ(base64.size(), (44u + 32000u + 2) / 3 * 4);
  // Five characters carry 30 of the 32 bits of "RIFF"; a sixth would depend on the byte that
  // follows.
  EXPECT_EQ(base64.substr(0, 5), "UklGR");  // "RIFF"
}

TEST(Invoke, SavesATwentyMegabyteBookFromStandardInput) {
  namespace json = sorvel::json;
  const std::string parent = test_home() + "/books";
  std::filesystem::create_directories(parent);
  auto created = invoke({"create_project", R"({"name":"Large","parentDir":")" + parent + R"("})"});
  ASSERT_EQ(created.status, 0) << created.err;
  json::Value answer = json::parse(created.out).value();
  json::Value book = answer["book"];
  const std::string folder = answer["path"].as_string();

  const json::Value fixture =
      json::parse(slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json")).value();
  const json::Array& more = fixture["sections"].as_array();
  // This refers into `book`, so it must not be used once `book` is moved into `args`. The count is
  // taken before that.
  json::Array& sections = book.as_object().find("sections")->as_array();
  const std::size_t one = json::write_compact(json::Value(more)).size();
  // `one` counts the brackets of the list too, so the sum runs slightly ahead of the real size.
  // Aiming for 21 MiB leaves room above the 20 MiB required below.
  for (std::size_t bytes = 0; bytes < 21u * 1024 * 1024; bytes += one)
    sections.insert(sections.end(), more.begin(), more.end());
  const std::size_t count = sections.size();
  json::Object args;
  args.insert_or_assign("path", json::Value(folder));
  args.insert_or_assign("book", std::move(book));
  const std::string args_path = write_input("save.json", json::write_compact(json::Value(std::move(args))));
  ASSERT_GT(std::filesystem::file_size(args_path), 20u * 1024 * 1024);

  auto saved = invoke({"save_book", "-"}, args_path);
  EXPECT_EQ(saved.status, 0) << saved.err;
  // A command with nothing to answer prints JSON `null`.
  EXPECT_EQ(saved.out, "null\n");
  EXPECT_GT(std::filesystem::file_size(folder + "/book.json"), 20u * 1024 * 1024);

  auto opened = invoke({"open_project", R"({"path":")" + folder + R"("})"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(json::parse(opened.out).value()["book"]["sections"].as_array().size(), count);

  // The same arguments from a file.
  auto again = invoke({"save_book", "@" + args_path});
  EXPECT_EQ(again.status, 0) << again.err;
}

// The answers of one `--lines` session, one JSON value per line.
std::vector<sorvel::json::Value> session(const std::vector<std::string>& lines) {
  std::string input;
  for (const auto& line : lines) input += line + "\n";
  auto run = invoke({"--lines"}, write_input("session.txt", input));
  // EXPECT and not ASSERT: ASSERT returns without a value, which a function with a result does not
  // allow.
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<sorvel::json::Value> answers;
  for (std::size_t start = 0; start < run.out.size();) {
    const std::size_t end = run.out.find('\n', start);
    answers.push_back(sorvel::json::parse(run.out.substr(start, end - start)).value());
    start = end + 1;
  }
  EXPECT_EQ(answers.size(), lines.size()) << run.out;
  // After a wrong count the list is padded or cut, so callers can still index an answer for every
  // line they sent.
  answers.resize(lines.size());
  return answers;
}

// `args` goes in as finished JSON; callers escape their own strings.
std::string line(const std::string& command, const std::string& args) {
  return R"({"command":")" + command + R"(","args":)" + args + "}";
}

// A World opened, saved unchanged, changed, saved and opened again, as the front end does it.
TEST(Invoke, KeepsAWorldThroughOpenChangeSaveAndReopen) {
  namespace json = sorvel::json;
  const std::string parent = test_home() + "/world-books";
  std::filesystem::create_directories(parent);
  auto created = invoke({"create_project", R"({"name":"Tide","parentDir":")" + parent + R"("})"});
  ASSERT_EQ(created.status, 0) << created.err;
  const std::string folder = json::parse(created.out).value()["path"].as_string();
  const std::string project = R"({"projectPath":)" + json::write_compact(json::Value(folder)) + "}";
  const std::string world_file = folder + "/world.json";
  const std::string target = R"("worldFile":)" + json::write_compact(json::Value(world_file));

  auto made =
      session({line("world_create_for_book", R"({"projectPath":)" + json::write_compact(json::Value(folder)) +
                                                 R"(,"name":"Marches"})"),
               line("world_for_book", project)});
  // `world_for_book` wraps the World in a `world` member, while `world_create_for_book` answers
  // the World itself.
  const json::Value world = made[1]["ok"]["world"];
  ASSERT_EQ(world, made[0]["ok"]);
  // Taken before any save, as the bytes that the unchanged save must leave alone.
  const std::string stored = slurp(world_file);

  json::Value changed = world;
  json::Object entry;
  entry.insert_or_assign("id", json::Value(std::string("e1")));
  entry.insert_or_assign("name", json::Value(std::string("Harbour Gate")));
  entry.insert_or_assign("kind", json::Value(std::string("place")));
  entry.insert_or_assign("summary", json::Value(std::string("Où la marée s'arrête.")));
  json::Array entities;
  entities.push_back(json::Value(std::move(entry)));
  changed.as_object().insert_or_assign("entities", json::Value(std::move(entities)));
  changed.as_object().insert_or_assign("description", json::Value(std::string("Salt, fog and ferries")));
  changed.as_object().insert_or_assign("updatedAt", json::Value(std::string("2026-12-20T01:00:00Z")));

  auto unchanged =
      session({line("world_save", "{" + target + R"(,"world":)" + json::write_compact(world) + "}")});
  EXPECT_EQ(json::write_compact(unchanged[0]), R"({"ok":null})");
  EXPECT_EQ(slurp(world_file), stored);  // nothing changed, not a byte

  auto saved =
      session({line("world_save", "{" + target + R"(,"world":)" + json::write_compact(changed) + "}"),
               line("world_for_book", project)});
  EXPECT_EQ(json::write_compact(saved[0]), R"({"ok":null})");
  const json::Value reopened = saved[1]["ok"]["world"];
  EXPECT_EQ(reopened["entities"][0]["name"].as_string(), "Harbour Gate");
  EXPECT_EQ(reopened["entities"][0]["summary"].as_string(), "Où la marée s'arrête.");
  EXPECT_EQ(reopened["description"].as_string(), "Salt, fog and ferries");
  // The time comes back as the caller sent it, so saving must not put its own in its place.
  EXPECT_EQ(reopened["updatedAt"].as_string(), "2026-12-20T01:00:00Z");
  // Every key sent comes back with its value.
  for (const auto& [key, value] : changed.as_object()) EXPECT_EQ(reopened[key], value) << key;

  // A World of a newer release is neither opened nor replaced.
  std::string newer = slurp(world_file);
  // Both texts are 19 characters long. The search needs the file's present version and its space
  // after the colon; when the schema number rises, both numbers here must follow, or replace
  // throws.
  newer.replace(newer.find("\"schemaVersion\": 37"), 19, "\"schemaVersion\": 38");
  std::ofstream(world_file, std::ios::binary) << newer;
  auto refused =
      session({line("world_for_book", project),
               line("world_save", "{" + target + R"(,"world":)" + json::write_compact(changed) + "}")});
  const std::string unsupported =
      "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has not "
      "been "
      "changed.";
  EXPECT_EQ(refused[0]["error"].as_string().rfind(
                "Your world file appears to be damaged and could not be read (" + world_file + "): ", 0),
            0u);
  EXPECT_NE(refused[0]["error"].as_string().find(unsupported), std::string::npos)
      << refused[0]["error"].as_string();
  // Saving gives the bare reason, while opening wraps it in a message that names the file.
  EXPECT_EQ(refused[1]["error"].as_string(), unsupported);
  EXPECT_EQ(slurp(world_file), newer);
}

// The working World of an experimental branch is the branch's own: it is labelled, kept marked
// when saved, and never taken as a book's separate or a series' shared World.
TEST(Invoke, ABranchWorldKeepsItsMarkAndIsRefusedWhereCanonIsNeeded) {
  namespace json = sorvel::json;
  const std::string parent = test_home() + "/branch-books";
  std::filesystem::create_directories(parent);
  auto created = invoke({"create_project", R"({"name":"Tide","parentDir":")" + parent + R"("})"});
  ASSERT_EQ(created.status, 0) << created.err;
  const std::string folder = json::parse(created.out).value()["path"].as_string();
  const std::string project = R"({"projectPath":)" + json::write_compact(json::Value(folder)) + "}";
  // The World is made first, so that the branch has one to take over. The answer of
  // `branch_source` is then handed back unchanged as `expected`.
  auto source =
      session({line("world_create_for_book", R"({"projectPath":)" + json::write_compact(json::Value(folder)) +
                                                 R"(,"name":"Marches"})"),
               line("branch_source", project)});
  auto branch = session({line(
      "branch_create", R"({"projectPath":)" + json::write_compact(json::Value(folder)) +
                           R"(,"name":"Dark","expected":)" + json::write_compact(source[1]["ok"]) + "}")});
  ASSERT_TRUE(branch[0].find("ok")) << json::write_compact(branch[0]);
  const std::string working = branch[0]["ok"]["projectPath"].as_string();
  const std::string working_project = R"({"projectPath":)" + json::write_compact(json::Value(working)) + "}";

  // The same folder is asked about twice: one command opens it with a label, the other refuses it.
  auto opened =
      session({line("world_for_book", working_project), line("world_for_book_local", working_project)});
  ASSERT_TRUE(opened[0].find("ok")) << json::write_compact(opened[0]);
  EXPECT_EQ(opened[0]["ok"]["branchLabel"].as_string(), "Experimental branch: Dark");
  EXPECT_EQ(
      opened[1]["error"].as_string(),
      "An experimental branch cannot be a canonical series member. Remove it from this series and review its "
      "selected changes from the original book instead.");

  // Neither a series' World nor its repaired folder may be a branch's World.
  std::filesystem::create_directories(test_home() + "/.sorvel");
  // `saga` already points at the branch's folder, while `other` has no World and is offered that
  // folder as a repair. Both ways must end in the same refusal.
  std::ofstream(test_home() + "/.sorvel/series.json", std::ios::binary)
      << R"([{"id":"saga","name":"Saga","books":[],"worldPath":)" << json::write_compact(json::Value(working))
      << R"(},{"id":"other","name":"Other","books":[]}])";
  const std::string registry = slurp(test_home() + "/.sorvel/series.json");
  auto shared = session({line("world_for_series", R"({"seriesId":"saga"})"),
                         line("world_repair_path", R"({"seriesId":"other","worldDir":)" +
                                                       json::write_compact(json::Value(working)) + "}")});
  const std::string branch_refusal =
      "A branch World cannot become a shared canonical World through path repair, seeding or promotion. "
      "Review "
      "and accept its selected changes into canon instead.";
  EXPECT_EQ(shared[0]["error"].as_string(), branch_refusal);
  EXPECT_EQ(shared[1]["error"].as_string(), branch_refusal);
  EXPECT_EQ(slurp(test_home() + "/.sorvel/series.json"), registry);
  // Removed so that no later test in this home finds these series.
  std::filesystem::remove(test_home() + "/.sorvel/series.json");

  // Saved from the branch, its World keeps the branch's record.
  json::Value world = opened[0]["ok"]["world"];
  world.as_object().insert_or_assign("description", json::Value(std::string("Only in the branch")));
  const std::string world_file = working + "/world.json";
  auto saved = session({line("world_save", R"({"worldFile":)" + json::write_compact(json::Value(world_file)) +
                                               R"(,"world":)" + json::write_compact(world) + "}")});
  EXPECT_EQ(json::write_compact(saved[0]), R"({"ok":null})");
  // Read straight from the disk, so the mark is shown to be in the file itself and not added when
  // a World is opened.
  const json::Value stored = json::parse(slurp(world_file)).value();
  EXPECT_EQ(stored["experimentalBranch"]["name"].as_string(), "Dark");
  EXPECT_EQ(stored["description"].as_string(), "Only in the branch");
}

}  // namespace
