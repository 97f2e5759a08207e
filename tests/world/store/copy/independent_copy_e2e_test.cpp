// An independent copy through `sorvel invoke`, as the window calls it: entries of one World are
// reviewed and copied into another, the copy judged by an outside walk (Python) to share no
// identity with its original, the original left byte for byte, and the undo giving the
// destination's bytes back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/text.hpp"
#include "json/value.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using sorvel::json::Value;
using sorvel::test_support::slurp;

// Makes one shell word of any text. Inside single quotes just the single quote itself needs care:
// it closes the word, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Copying ada and bo leaves three things behind: house, which is Ada's parent; port, named by
// fields, a link in the text and a relation; and section s9, to which the note on Ada's board is
// bound.
constexpr const char* kSource = R"({"id":"w-coast","name":"Coast","createdAt":"2026-01-02T03:04:05Z",
"updatedAt":"2026-01-02T03:04:05Z","schemaVersion":37,
"entities":[
 {"id":"ada","kind":"character","name":"Ada","body":"Sails with [[bo|Bo]] from [[port|the port]].",
  "parentId":"house","fields":{"home":"port","age":"40"}},
 {"id":"bo","kind":"character","name":"Bo","fields":{"home":"port"}},
 {"id":"house","kind":"faction","name":"House Vell"},
 {"id":"port","kind":"place","name":"Port Sel"}],
"propertyTemplates":[{"id":"t-char","kind":"character","name":"Characters",
  "fields":[{"id":"home","label":"Home","type":"entity"},{"id":"age","label":"Age","type":"number"}]}],
"relations":[{"id":"r1","from":"ada","to":"bo","kind":"sibling_of","label":"sister of"},
 {"id":"r2","from":"bo","to":"port","kind":"lives_in"}],
"boards":[{"id":"b1","name":"Ada's shelf","entityId":"ada","nodes":[
 {"id":"n1","kind":"note","x":10,"y":20,"text":"Storm scene","binding":{"kind":"section","id":"s9"}}]}]})";

// This World already has a character named Ada, so the copied Ada needs another name.
constexpr const char* kDestination = R"({"id":"w-isle","name":"Isle","createdAt":"2026-01-02T03:04:05Z",
"updatedAt":"2026-01-02T03:04:05Z","schemaVersion":37,
"entities":[{"id":"x1","kind":"character","name":"Ada"}]})";

// Gives each test a temporary home with two Worlds. The program runs as a new process for each
// command, so whatever one command leaves for the next has to lie in files.
class IndependentCopyInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X letters, so the pattern has to be a buffer that
    // can be changed.
    std::string pattern = ::testing::TempDir() + "/independent-copy-XXXXXX";
    home_ = ::mkdtemp(pattern.data());
    for (const char* name : {"Coast", "Isle"}) fs::create_directories(home_ / name);
    std::ofstream(source_file(), std::ios::binary) << kSource;
    std::ofstream(destination_file(), std::ios::binary) << kDestination;
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path source_file() const { return home_ / "Coast/world.json"; }
  fs::path destination_file() const { return home_ / "Isle/world.json"; }

  // Runs one command and answers its output, or its error text when it fails. The arguments go
  // through a file, which spares quoting the JSON for the shell. The three files are reused, so
  // each call overwrites the last one's results.
  std::string run(const std::string& command, const Value& args, bool& ok) {
    const fs::path in = home_ / "args.json", out = home_ / "out", err = home_ / "err";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the program reads it.
    std::ofstream(in, std::ios::binary) << sorvel::json::write_compact(args);
    const std::string h = home_.string();
    // The home and XDG folders point into the temporary home, which keeps the run away from the
    // settings and data of whoever starts the tests.
    const std::string line = "HOME=" + quote(h) + " XDG_CONFIG_HOME=" + quote(h + "/config") +
                             " XDG_DATA_HOME=" + quote(h + "/data") +
                             " XDG_CACHE_HOME=" + quote(h + "/cache") + " " + quote(SORVEL_PROGRAM) +
                             " invoke " + command + " @" + quote(in.string()) + " >" + quote(out.string()) +
                             " 2>" + quote(err.string());
    const int raw = std::system(line.c_str());
    // system() answers a wait status, not an exit code. An end by a signal counts as a failure
    // too.
    ok = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    return ok ? slurp(out) : slurp(err);
  }
  Value answer(const std::string& command, const Value& args) {
    bool ok = false;
    const std::string text = run(command, args, ok);
    EXPECT_TRUE(ok) << command << ": " << text;
    auto value = sorvel::json::parse(text);
    // Text that does not parse becomes a null value, the same as a command that answers null; the
    // expectation above tells a failed command apart.
    return value ? *value : Value();
  }
  std::string refusal(const std::string& command, const Value& args) {
    bool ok = false;
    std::string text = run(command, args, ok);
    EXPECT_FALSE(ok) << command << " answered " << text.substr(0, 200);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Hands both World files, source first, to a script outside the tested program, so the program
  // does not judge its own copy.
  Value walk() {
    const fs::path out = home_ / "walk.json";
    const std::string line =
        "python3 " + quote(std::string(SORVEL_SOURCE_DIR) + "/tests/world/store/copy/copy_identity_walk.py") +
        " " + quote(source_file().string()) + " " + quote(destination_file().string()) + " >" +
        quote(out.string());
    EXPECT_EQ(std::system(line.c_str()), 0);
    auto value = sorvel::json::parse(slurp(out));
    return value ? *value : Value();
  }
  // The references are put into the request as JSON text, so they must be a complete object such
  // as {}. Both entries and their notes are asked for.
  Value args(const std::string& operation, const std::string& references) {
    auto request =
        sorvel::json::parse(R"({"operationId":")" + operation + R"(","entries":["ada","bo"],"references":)" +
                            references + R"(,"includeNotes":true})");
    return Value(sorvel::json::Object{{"sourceFile", Value(source_file().string())},
                                      {"destinationFile", Value(destination_file().string())},
                                      {"request", *request}});
  }

  fs::path home_;
};

TEST_F(IndependentCopyInvoke, TheCopySharesNoIdentityAndTheUndoGivesTheBytesBack) {
  const std::string op = "5b0e3c1a-7d2f-4e8a-9b6c-0a1b2c3d4e5f";
  // The first review lists what leaves the selection, undecided.
  Value review = answer("world_prepare_independent_copy", args(op, "{}"));
  const Value& plan = review["plan"];
  // Indexes 0 to 2 are read below, so a wrong count has to stop the test here.
  ASSERT_EQ(plan["unresolved"].size(), 3u) << sorvel::json::write_compact(plan["unresolved"]);
  EXPECT_EQ(plan["entries"][0]["name"].as_string(), "Ada (copy 1)");
  EXPECT_EQ(plan["notes"].as_uint(), 1u);
  // In key order: the parent, the note's manuscript binding (detach-only), the place.
  EXPECT_EQ(plan["unresolved"][0].as_string(), "house");
  const std::string note_key = plan["unresolved"][1].as_string();
  // The key joins the board, b1, and the copied note's identity, which starts with the operation's
  // own. The remainder is taken from the plan and not worked out again here.
  EXPECT_EQ(note_key.rfind("note-binding:b1:copy-" + op + "-", 0), 0u) << note_key;
  EXPECT_EQ(plan["unresolved"][2].as_string(), "port");

  // An empty choice is a decision to detach, unlike a missing one: with all three given, nothing
  // stays unresolved.
  Value applying = args(op, R"({"house":"","port":"",")" + note_key + R"(":""})");
  Value decided_review = answer("world_prepare_independent_copy", applying);
  EXPECT_EQ(decided_review["plan"]["unresolved"].size(), 0u);
  Value stale = applying;
  // The revision of the first review goes with the decided choices. No file has changed in
  // between, so the refusal shows that the revision covers the choices as well.
  stale.as_object().insert_or_assign("revision", Value(review["revision"].as_string()));
  EXPECT_EQ(refusal("world_apply_independent_copy", stale),
            "The source, destination or images changed after review. Review the independent copy again.");
  applying.as_object().insert_or_assign("revision", Value(decided_review["revision"].as_string()));
  Value applied = answer("world_apply_independent_copy", applying);
  EXPECT_FALSE(applied["alreadyCompleted"].as_bool());
  ASSERT_EQ(applied["entryIds"].size(), 2u);

  EXPECT_EQ(slurp(source_file()), kSource);
  Value judged = walk();
  EXPECT_EQ(judged["shared"].size(), 0u) << sorvel::json::write_compact(judged);
  // Without a lower bound, a walk that found no identities at all would also report none shared.
  EXPECT_GE(judged["sourceIdentities"].as_uint(), 8u);

  // The identity is kept as sent: another spelling of it is another operation, with no receipt.
  std::string upper = "{" + op + "}";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Value other(sorvel::json::Object{{"destinationFile", Value(destination_file().string())},
                                   {"operationId", Value(upper)}});
  EXPECT_EQ(refusal("world_undo_independent_copy", other), "The independent-copy receipt is unavailable.");

  Value undo(sorvel::json::Object{{"destinationFile", Value(destination_file().string())},
                                  {"operationId", Value(op)}});
  answer("world_undo_independent_copy", undo);
  // Compared as text, so the undo must bring back the line breaks and spacing of the first file,
  // not just equal JSON.
  EXPECT_EQ(slurp(destination_file()), kDestination);
  EXPECT_EQ(slurp(source_file()), kSource);
  // Once undone, the identity is used up: a second undo and a new apply are both refused, each
  // with its own text.
  EXPECT_EQ(refusal("world_undo_independent_copy", undo), "This independent copy has already been undone.");
  EXPECT_EQ(refusal("world_apply_independent_copy", applying),
            "This copy was undone. Start a new review to copy again.");
}

TEST_F(IndependentCopyInvoke, ResolvingAnswersACompletedCopyAndRetiresAnUnappliedReview) {
  const std::string done = "7c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e";
  const std::string abandoned = "8d2e3f40-5b6c-4d7e-9f80-a12b3c4d5e6f";
  const std::string choices = R"({"house":"","port":""})";
  // Notes left out, so the detached choices above are all this copy needs.
  const auto without_notes = [&](const std::string& op) {
    Value a = args(op, choices);
    // Changes the request in place inside the arguments. With notes left out there is no note
    // binding, so house and port are the only choices to make.
    a.as_object().find("request")->as_object().insert_or_assign("includeNotes", Value(false));
    return a;
  };
  // The review is asked for with the same arguments that are applied; just the revision it answers
  // is added.
  Value applying = without_notes(done);
  applying.as_object().insert_or_assign(
      "revision", Value(answer("world_prepare_independent_copy", applying)["revision"].as_string()));
  answer("world_apply_independent_copy", applying);
  const std::string copied = slurp(destination_file());

  // Resolving needs no revision. It finds the completed copy by operation and request and answers
  // its two entries again.
  Value resolved = answer("world_resolve_independent_copy", without_notes(done));
  EXPECT_TRUE(resolved["alreadyCompleted"].as_bool());
  EXPECT_EQ(resolved["entryIds"].size(), 2u);

  // A review the author walked away from: resolving it retires its identity, writes no World
  // change, and its old review can no longer be applied.
  Value stale = without_notes(abandoned);
  stale.as_object().insert_or_assign(
      "revision", Value(answer("world_prepare_independent_copy", stale)["revision"].as_string()));
  // Null says that nothing was completed under this identity. Asking again below gives the same
  // answer, so retiring can be repeated.
  EXPECT_TRUE(answer("world_resolve_independent_copy", without_notes(abandoned)).is_null());
  EXPECT_EQ(slurp(destination_file()), copied);
  EXPECT_TRUE(answer("world_resolve_independent_copy", without_notes(abandoned)).is_null());
  // The revision is the right one for this review, but the retired identity comes first.
  EXPECT_EQ(refusal("world_apply_independent_copy", stale),
            "This uncommitted copy was retired by a new review. Use the new reviewed operation.");
  EXPECT_EQ(slurp(destination_file()), copied);
  EXPECT_EQ(slurp(source_file()), kSource);
}

}  // namespace
