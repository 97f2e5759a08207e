// A series of three books driven through `sorvel invoke --lines` as the series view drives it:
// every change lands in the books' files, after a snapshot with the change's reason, and the
// batch export's files pass qpdf and epubcheck.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "json/value.hpp"
#include "tests/support/epubcheck.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = sorvel::json;
using sorvel::test_support::slurp;

// A single quote cannot stand inside a single-quoted shell word, so each one closes the word, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Each test runs the real program against a home folder of its own. Every session is a new
// process, so what one session changes reaches the next just through the files in that folder, and
// the tests may read or edit those files in between.
class SeriesInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/series-home-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string. The assignment copies the name before the pattern goes away.
    home_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    // The error code overload keeps a failed cleanup from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // One `--lines` session; one answer per line.
  std::vector<json::Value> session(const std::vector<std::string>& lines) {
    // A command ends at its newline, so no line passed in may hold a raw one; JSON text has it
    // escaped.
    std::string input;
    for (const auto& line : lines) input += line + "\n";
    const std::string in = home_ + "/lines.txt", out = home_ + "/out.txt";
    // The temporary stream is closed at the end of this statement, so the whole input is on disk
    // before the shell opens it.
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = "HOME=" + quote(home_) + " XDG_CONFIG_HOME=" + quote(home_ + "/config") +
                                " XDG_DATA_HOME=" + quote(home_ + "/data") +
                                " XDG_CACHE_HOME=" + quote(home_ + "/cache") + " " + quote(SORVEL_PROGRAM) +
                                " invoke --lines <" + quote(in) + " >" + quote(out) + " 2>/dev/null";
    // The exit status is 0 even when single commands answer with an error; such errors are part of
    // the answers, and the tests look for them there.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<json::Value> answers;
    const std::string text = slurp(out);
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      json::Value answer = json::parse(text.substr(start, end - start)).value();
      start = end + 1;
      // Events arrive on the same output as the answers. Taking them out here is what makes
      // answers[i] the answer to lines[i].
      if (answer.find("event") != nullptr) {
        events_.push_back(std::move(answer));
      } else {
        answers.push_back(std::move(answer));
      }
    }
    EXPECT_EQ(answers.size(), lines.size()) << text;
    // After a failed count the missing answers are filled in with default values, so a test that
    // indexes the result stays inside the vector and goes on to report its own failures.
    answers.resize(lines.size());
    return answers;
  }
  json::Value one(const std::string& command, const std::string& args) {
    return session({line(command, args)})[0];
  }
  // The arguments must already be a complete JSON object, as they are pasted in unchanged.
  static std::string line(const std::string& command, const std::string& args) {
    return R"({"command":")" + command + R"(","args":)" + args + "}";
  }
  // Gives the string as a quoted JSON literal with its escapes, ready to be pasted into arguments.
  static std::string text(const std::string& s) { return json::write_compact(json::Value(s)); }

  // A new book with a chapter and an "About the author" page, saved through the program.
  std::string book(const std::string& name) {
    fs::create_directories(home_ + "/books");
    json::Value created =
        one("create_project", R"({"name":)" + text(name) + R"(,"parentDir":)" + text(home_ + "/books") + "}");
    json::Value book = created["ok"]["book"];
    const std::string folder = created["ok"]["path"].as_string();
    // The name is pasted into the JSON as it stands, so it must need no escaping. The order
    // matters to the tests: the chapter is section 0 and the "about" page is section 1, and they
    // reach that page by its index.
    const std::string sections =
        R"([{"kind":"chapter","id":"c1","title":"The Crossing","labels":[],"nodes":[)"
        R"({"kind":"paragraph","id":"p1","runs":[{"text":"The ferry left at dawn, and )" +
        name +
        R"( watched the harbour lights go out one by one."}]}]},)"
        R"({"kind":"back_matter","id":"about","role":"about_author","title":"About the Author","nodes":[)"
        R"({"kind":"paragraph","id":"a1","runs":[{"text":"The author lives by the sea."}]}]}])";
    book.as_object().insert_or_assign("sections", json::parse(sections).value());
    book.as_object()["metadata"].as_object().insert_or_assign("authorName",
                                                              json::Value(std::string("R. Marsh")));
    save(folder, std::move(book));
    return folder;
  }
  // Series "s" holds books a and b; series "t" holds an entry of the text `nul` and book b.
  void write_source_and_nul_series(const std::string& a, const std::string& b, const std::string& nul) {
    // The registry is written by hand because series_add_book refuses a path that names no folder,
    // so an entry holding NUL could not be made through the program. The text `nul` has to carry
    // the NUL as a JSON escape.
    fs::create_directories(home_ + "/.sorvel");
    std::ofstream(home_ + "/.sorvel/series.json", std::ios::binary)
        << R"([{"id":"s","name":"S","books":[{"projectPath":")" << a << R"(","position":1},{"projectPath":")"
        << b << R"(","position":2}]},{"id":"t","name":"T","books":[{"projectPath":")" << nul
        << R"(","position":1},{"projectPath":")" << b << R"(","position":2}]}])";
  }
  // Saves a whole book as the editor does; the save must succeed.
  void save(const std::string& folder, json::Value book) {
    json::Object args;
    args.insert_or_assign("path", json::Value(folder));
    args.insert_or_assign("book", std::move(book));
    EXPECT_EQ(json::write_compact(one("save_book", json::write_compact(json::Value(std::move(args))))),
              R"({"ok":null})");
  }
  // Reads the file and not an answer, so a check on it proves that the change was saved.
  static json::Value stored_book(const std::string& folder) {
    return json::parse(slurp(folder + "/book.json")).value();
  }
  // An index that does not parse gives an empty list, so has_reason then answers false.
  static std::vector<std::string> snapshot_reasons(const std::string& folder) {
    std::vector<std::string> reasons;
    auto index = json::parse(slurp(folder + "/snapshots/index.json"));
    if (!index) return reasons;
    for (const json::Value& entry : index->as_array()) reasons.push_back(entry["reason"].as_string());
    return reasons;
  }
  static bool has_reason(const std::string& folder, const std::string& reason) {
    const auto reasons = snapshot_reasons(folder);
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
  }

  std::string home_;
  // Holds the events of all the test's sessions in the order they came. A test that cares about
  // one session notes the size beforehand and looks from there on.
  std::vector<json::Value> events_;
};

// The steps build on one another: the order set by the first session decides the positions and row
// numbers checked later, and Flood, books[1], is the source that the other two books are matched
// to.
TEST_F(SeriesInvoke, ThreeBooksThroughEveryCommand) {
  const std::vector<std::string> books = {book("Ebb"), book("Flood"), book("Slack")};
  const json::Value created = one("series_create", R"({"name":"  Tides  "})");
  ASSERT_EQ(created["ok"]["name"].as_string(), "Tides");
  // Holds the id already quoted as JSON, so it can be pasted straight into the member below.
  const std::string id = text(created["ok"]["id"].as_string());
  const std::string sid = R"("seriesId":)" + id;
  auto path = [&](int i) { return text(books[i]); };

  // The fourth line adds Slack once more with a slash at the end of its path and must be refused
  // as a duplicate. The reorder then puts Flood first, so the series runs Flood, Ebb, Slack while
  // `books` keeps the order Ebb, Flood, Slack.
  auto membership = session({
      line("series_add_book", "{" + sid + R"(,"projectPath":)" + path(0) + "}"),
      line("series_add_book", "{" + sid + R"(,"projectPath":)" + path(1) + "}"),
      line("series_add_book", "{" + sid + R"(,"projectPath":)" + path(2) + "}"),
      line("series_add_book", "{" + sid + R"(,"projectPath":)" + text(books[2] + "/") + "}"),
      line("series_reorder",
           "{" + sid + R"(,"orderedPaths":[)" + path(1) + "," + path(0) + "," + path(2) + "]}"),
      line("series_set_book_details",
           "{" + sid + R"(,"projectPath":)" + path(1) + R"(,"blurb":"  Where it begins "})"),
      line("series_list", "{}"),
      line("series_get", "{" + sid + "}"),
  });
  EXPECT_EQ(membership[3]["error"].as_string(), "That book is already in this series.");
  EXPECT_EQ(membership[4]["ok"]["books"][0]["projectPath"].as_string(), books[1]);
  EXPECT_EQ(membership[5]["ok"]["books"][0]["blurb"].as_string(), "Where it begins");
  EXPECT_EQ(membership[6]["ok"][0]["bookCount"].as_uint(), 3u);
  EXPECT_EQ(membership[7]["ok"]["name"].as_string(), "Tides");
  // The file is read as well, to show that the new order was stored. Positions count from 1.
  const json::Value registry = json::parse(slurp(home_ + "/.sorvel/series.json")).value();
  EXPECT_EQ(registry[0]["books"][0]["position"].as_uint(), 1u);
  EXPECT_EQ(registry[0]["books"][0]["projectPath"].as_string(), books[1]);

  // Series facts, "Also by" lists, matched settings and a pushed style, each after its snapshot.
  json::Value flood = stored_book(books[1]);
  // Just Flood gets a publisher and a style profile, so finding them in the other books later
  // proves that they were copied there.
  flood.as_object()["metadata"].as_object().insert_or_assign("publisher",
                                                             json::Value(std::string("Harbour Press")));
  // The profile is borrowed from the fixture book, so it is a complete one, and gets an id of its
  // own that the push can name.
  json::Value profile = json::parse(slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json"))
                            .value()["styleProfiles"][0];
  profile.as_object().insert_or_assign("id", json::Value(std::string("style-tides")));
  json::Array profiles;
  profiles.push_back(std::move(profile));
  flood.as_object().insert_or_assign("styleProfiles", json::Value(std::move(profiles)));
  save(books[1], std::move(flood));

  // The fifth line names a field that does not exist. Its error must not stop the lines after it,
  // which is why the loop below passes over index 4 and still checks 5 to 7.
  auto updates = session({
      line("series_sync_metadata", "{" + sid + R"(,"seriesName":"Tides"})"),
      line("series_apply_also_by", "{" + sid + "}"),
      line("series_match_values", "{" + sid + "}"),
      line("series_match_apply",
           "{" + sid + R"(,"sourceProjectPath":)" + path(1) + R"(,"fields":["publisher"]})"),
      line("series_match_apply",
           "{" + sid + R"(,"sourceProjectPath":)" + path(1) + R"(,"fields":["colour"]})"),
      line("series_push_style",
           "{" + sid + R"(,"sourceProjectPath":)" + path(1) + R"(,"profileId":"style-tides"})"),
      line("series_summary", "{" + sid + "}"),
      line("series_stale_books", "{" + sid + "}"),
  });
  for (std::size_t i = 0; i < updates.size(); ++i) {
    if (i == 4) continue;
    ASSERT_TRUE(updates[i]["ok"].is_array()) << i << ": " << json::write_compact(updates[i]);
  }
  // These three commands answer with a row for each book they handled, and a row can fail while
  // the command itself succeeds, so the rows are checked one by one.
  for (int i : {0, 1, 5}) {
    for (const json::Value& row : updates[i]["ok"].as_array())
      EXPECT_TRUE(row["ok"].as_bool()) << json::write_compact(row);
  }
  // Two rows for three books: the source is not matched to itself.
  EXPECT_EQ(updates[3]["ok"].as_array().size(), 2u);
  EXPECT_NE(updates[4]["error"].as_string().find("invalid args `fields`"), std::string::npos);
  // The summary follows the order of the series, where Flood now comes first.
  EXPECT_EQ(updates[6]["ok"][0]["title"].as_string(), "Flood");
  // Each "Also by" list holds the 2 other books of the 3. The source of the match and of the push,
  // i == 1, is left as it was: its active style stays empty and it has no snapshot for either
  // reason.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(books[i]);
    const json::Value stored = stored_book(books[i]);
    EXPECT_EQ(stored["metadata"]["series"]["name"].as_string(), "Tides");
    EXPECT_EQ(stored["metadata"]["series"]["totalBooks"].as_uint(), 3u);
    EXPECT_EQ(stored["alsoBy"].as_array().size(), 2u);
    EXPECT_EQ(stored["metadata"]["publisher"].as_string(), "Harbour Press");
    EXPECT_EQ(stored["activeStyleProfileId"].as_string(), i == 1 ? "" : "style-tides");
    EXPECT_TRUE(has_reason(books[i], "series-sync"));
    EXPECT_TRUE(has_reason(books[i], "also-by-sync"));
    EXPECT_EQ(has_reason(books[i], "series-match"), i != 1);
    EXPECT_EQ(has_reason(books[i], "style-push"), i != 1);
  }
  // Ebb was added first, but the reorder made it second, and the sync wrote that position into the
  // book.
  EXPECT_EQ(stored_book(books[0])["metadata"]["series"]["position"].as_uint(), 2u);

  // Shared blocks: promote Flood's page, link it from the others by syncing after a push.
  const std::string about = R"("sectionId":"about")";
  auto blocks = session({
      line("shared_block_promote", R"({"projectPath":)" + path(1) + "," + about + R"(,"name":"About me"})"),
      line("shared_blocks_list", "{}"),
  });
  // The block's id is not known beforehand, so it is taken from the answer to link the other books
  // by.
  const std::string block_id = blocks[0]["ok"]["id"].as_string();
  EXPECT_EQ(blocks[1]["ok"][0]["name"].as_string(), "About me");
  EXPECT_EQ(stored_book(books[1])["sections"][1]["sharedBlockId"].as_string(), block_id);
  EXPECT_TRUE(has_reason(books[1], "shared-promote"));
  for (int i : {0, 2}) {  // the other books' pages are linked as an author would after promoting
    json::Value other = stored_book(books[i]);
    other.as_object()["sections"].as_array()[1].as_object().insert_or_assign("sharedBlockId",
                                                                             json::Value(block_id));
    save(books[i], std::move(other));
  }
  // The new text goes into Flood's own page first. The shared block still holds the old text until
  // the push in the next session copies it over.
  json::Value changed = stored_book(books[1]);
  changed.as_object()["sections"]
      .as_array()[1]
      .as_object()["nodes"]
      .as_array()[0]
      .as_object()["runs"]
      .as_array()[0]
      .as_object()
      .insert_or_assign("text", json::Value(std::string("New bio, new town.")));
  save(books[1], std::move(changed));
  // The order carries the test. The stale books are listed after the push but before the syncs,
  // while Ebb still holds the old text. Slack is synced before it is detached, and the block is
  // deleted twice so that the second try finds nothing.
  auto shared = session({
      line("shared_block_push", R"({"projectPath":)" + path(1) + "," + about + "}"),
      line("series_stale_books", "{" + sid + "}"),
      line("shared_blocks_sync", R"({"projectPath":)" + path(0) + "}"),
      line("shared_blocks_sync", R"({"projectPath":)" + path(2) + "}"),
      line("shared_block_detach", R"({"projectPath":)" + path(2) + "," + about + "}"),
      line("shared_block_delete", R"({"id":)" + text(block_id) + "}"),
      line("shared_block_delete", R"({"id":)" + text(block_id) + "}"),
  });
  // Row 1 is Ebb, second in the series order, and the one stale section named for it is the linked
  // page.
  EXPECT_EQ(json::write_compact(shared[1]["ok"][1]["staleSharedBlocks"]), R"(["about"])");
  EXPECT_EQ(json::write_compact(shared[2]["ok"]), R"([{"sectionId":"about","updated":true}])");
  EXPECT_EQ(json::write_compact(shared[4]), R"({"ok":null})");
  EXPECT_EQ(shared[6]["error"].as_string(),
            "That shared block could not be found. It may have been deleted.");
  EXPECT_EQ(stored_book(books[0])["sections"][1]["nodes"][0]["runs"][0]["text"].as_string(),
            "New bio, new town.");
  EXPECT_TRUE(has_reason(books[0], "shared-sync"));
  EXPECT_TRUE(has_reason(books[2], "shared-detach"));
  // Detaching takes the key out of the section altogether; an empty id left behind would fail
  // here.
  EXPECT_FALSE(stored_book(books[2])["sections"][1].as_object().contains("sharedBlockId"));

  // The rename: the registry, then the reviewed plan for every book.
  std::string plan = "{" + sid + R"(,"updates":[)";
  for (int i = 0; i < 3; ++i) {
    // Each update carries the book as it was read and the book as it should become, so the program
    // can tell whether the file has changed since the plan was made.
    const json::Value before = stored_book(books[i]);
    json::Value after = before;
    after.as_object()["metadata"].as_object()["series"].as_object().insert_or_assign(
        "name", json::Value(std::string("Tides of Salt")));
    plan += std::string(i ? "," : "") + R"({"projectPath":)" + path(i) + R"(,"expectedBook":)" +
            json::write_compact(before) + R"(,"book":)" + json::write_compact(after) + "}";
  }
  plan += "]}";
  // The same plan is sent twice. The first time every stored book still equals its expectedBook,
  // which also shows that series_rename left the books' files alone. The second time the books
  // already carry the new name, so the plan is refused, and the error names the first book in it,
  // books[0].
  auto renamed = session({line("series_rename", "{" + sid + R"(,"name":"Tides of Salt"})"),
                          line("series_apply_book_updates", plan), line("series_apply_book_updates", plan)});
  EXPECT_EQ(renamed[0]["ok"]["name"].as_string(), "Tides of Salt");
  EXPECT_EQ(renamed[1]["ok"]["books"].as_uint(), 3u);
  // The plan holds books alone, so the other two counts are zero.
  EXPECT_EQ(renamed[1]["ok"]["worlds"].as_uint(), 0u);
  EXPECT_EQ(renamed[1]["ok"]["apparatus"].as_uint(), 0u);
  EXPECT_EQ(renamed[2]["error"].as_string(),
            books[0] + " changed after the rename preview, so nothing was renamed. Run the preview again.");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stored_book(books[i])["metadata"]["series"]["name"].as_string(), "Tides of Salt");
    EXPECT_TRUE(has_reason(books[i], "series-rename"));
  }

  // Batch export of the three books: every PDF and EPUB checked by qpdf and epubcheck.
  const std::size_t events_before = events_.size();
  // The export takes a preset with two formats, so three books should give three PDFs and three
  // EPUBs, as the counts further down check.
  auto exported = session(
      {line("series_batch_export",
            "{" + sid +
                R"(,"preset":{"name":"Launch","formats":["generic_epub","print_pdf"],"watermark":false}})")});
  ASSERT_EQ(exported[0]["ok"].as_array().size(), 3u) << json::write_compact(exported[0]);
  int pdfs = 0;
  std::vector<fs::path> epubs;
  for (const json::Value& row : exported[0]["ok"].as_array()) {
    EXPECT_TRUE(row["ok"].as_bool()) << json::write_compact(row);
    for (const json::Value& artifact : row["artifacts"].as_array()) {
      // The field holds either a path or the text of an error. An error text names no existing
      // file, so the next check fails for it and prints it.
      const std::string file = artifact["pathOrError"].as_string();
      ASSERT_TRUE(fs::exists(file)) << file;
      if (file.ends_with(".pdf")) {
        ++pdfs;
        EXPECT_EQ(std::system(("qpdf --check " + quote(file) + " >/dev/null 2>&1").c_str()), 0) << file;
      } else if (file.ends_with(".epub")) {
        // EPUBs are gathered here and checked together after the loop, where checks[i] belongs to
        // epubs[i].
        epubs.push_back(file);
      }
    }
  }
  // The counts keep the checks from passing on nothing: with no PDF or EPUB among the artifacts,
  // no checker would have run and nothing would have failed.
  EXPECT_EQ(pdfs, 3);
  const auto checks = sorvel::test_support::epubcheck_each(epubs);
  for (std::size_t i = 0; i < epubs.size(); ++i)
    EXPECT_EQ(checks[i].status, 0) << epubs[i] << "\n" << checks[i].out;
  // The batch sends the window no progress at all: neither per book nor per product.
  for (std::size_t i = events_before; i < events_.size(); ++i) {
    EXPECT_NE(events_[i]["event"].as_string(), "series-export-progress");
    EXPECT_NE(events_[i]["event"].as_string(), "export-progress");
  }
  EXPECT_EQ(epubs.size(), 3u);

  // The three lines run in this order in one process, so the last asks for a series that the line
  // before it has just deleted.
  auto removed = session({line("series_remove_book", "{" + sid + R"(,"projectPath":)" + path(0) + "}"),
                          line("series_delete", "{" + sid + "}"), line("series_get", "{" + sid + "}")});
  EXPECT_EQ(removed[0]["ok"]["books"].as_array().size(), 2u);
  EXPECT_EQ(json::write_compact(removed[1]), R"({"ok":null})");
  EXPECT_EQ(removed[2]["error"].as_string(), "That series could not be found. It may have been deleted.");
  // Leaving a series, or deleting it, does not touch the book's own folder.
  EXPECT_TRUE(fs::exists(books[0] + "/book.json"));
}

// A path holding NUL names no folder: it is checked and compared like any other text, so a
// hand-edited entry that holds one can still be described and removed by its exact text.
TEST_F(SeriesInvoke, APathHoldingNulIsOnlyEverItsOwnText) {
  const std::string nul = home_ + "/books/A.bookproj\\u0000x";
  fs::create_directories(home_ + "/books/A.bookproj");
  fs::create_directories(home_ + "/.sorvel");
  std::ofstream(home_ + "/.sorvel/series.json", std::ios::binary)
      << R"([{"id":"s","name":"S","books":[{"projectPath":")" << nul << R"(","position":1}]}])";
  // Left without its closing brace, so that each line below can add members of its own before
  // closing the object.
  const std::string entry = R"({"seriesId":"s","projectPath":")" + nul + "\"";
  // The entry is described, then removed, and both commands are tried again. The errors of the
  // last two lines show that the removal matched the entry by its exact text.
  auto answers = session({line("series_add_book", R"({"seriesId":"s","projectPath":")" + nul + "\"}"),
                          line("series_set_book_details", entry + R"(,"blurb":" First "})"),
                          line("series_remove_book", entry + "}"), line("series_remove_book", entry + "}"),
                          line("series_set_book_details", entry + R"(,"blurb":"x"})")});
  EXPECT_EQ(answers[0]["error"].as_string(), "That project folder could not be found.");
  EXPECT_EQ(answers[1]["ok"]["books"][0]["blurb"].as_string(), "First");
  EXPECT_EQ(answers[2]["ok"]["books"].size(), 0u);
  EXPECT_EQ(answers[3]["error"].as_string(), "That book is not part of this series.");
  EXPECT_EQ(answers[4]["error"].as_string(), "That book is not part of this series.");
}

// The book to match is named by its text: one holding NUL is no member unless an entry holds the
// same text, and then it opens nothing (never the folder named by the text before the NUL).
TEST_F(SeriesInvoke, AMatchSourceHoldingNulIsOnlyEverItsOwnText) {
  const std::string a = book("A");
  const std::string b = book("B");
  const std::string nul = a + "\\u0000x";
  // The two series part the two refusals: in "s" the text with the NUL is no member at all, in "t"
  // it is a member that cannot be opened.
  write_source_and_nul_series(a, b, nul);
  const auto apply = [&](const std::string& series, const std::string& fields) {
    return line("series_match_apply", R"({"seriesId":")" + series + R"(","sourceProjectPath":")" + nul +
                                          R"(","fields":)" + fields + "}");
  };
  // The middle call has two things wrong, no fields and a source outside the series. It gets the
  // answer about the fields, so that check comes before the one for membership.
  auto answers = session({apply("s", R"(["author"])"), apply("s", "[]"), apply("t", R"(["author"])")});
  EXPECT_EQ(answers[0]["error"].as_string(), "The book to match is not part of this series.");
  EXPECT_EQ(answers[1]["error"].as_string(), "Choose at least one thing to match.");
  EXPECT_EQ(answers[2]["error"].as_string(), "The book to match could not be opened, so nothing was changed.");
  EXPECT_EQ(stored_book(b)["metadata"]["authorName"].as_string(), "R. Marsh");
}

// The source of a style push is text too: one holding NUL is no member unless an entry holds the
// same text, and then it opens nothing.
TEST_F(SeriesInvoke, AStyleSourceHoldingNulIsOnlyEverItsOwnText) {
  const std::string a = book("A");
  const std::string b = book("B");
  const std::string nul = a + "\\u0000x";
  write_source_and_nul_series(a, b, nul);
  const auto push = [&](const std::string& series) {
    return line("series_push_style", R"({"seriesId":")" + series + R"(","sourceProjectPath":")" + nul +
                                         R"(","profileId":"p"})");
  };
  // The first push fails on membership and the second on opening the book, since the entry in "t"
  // matches the text but names no folder.
  auto answers = session({push("s"), push("t")});
  EXPECT_EQ(answers[0]["error"].as_string(), "The source book is not part of this series.");
  EXPECT_EQ(answers[1]["error"].as_string(), "The source book could not be opened, so no styles were pushed.");
  EXPECT_FALSE(has_reason(b, "style-push"));
}

// A book path holding NUL is a book that cannot be opened, for the shared blocks and the shelf
// alike: the blocks' own checks come first, and the book the text names before the NUL is never
// read or written.
TEST_F(SeriesInvoke, ABookPathHoldingNulOpensNoBookForBlocksOrShelf) {
  // Here the path holds a real NUL byte, which text() escapes for the JSON, so no escape is typed
  // by hand as in the tests above.
  const std::string a = book("A");
  const std::string nul = text(a + std::string(1, '\0') + "x");
  const std::string before = slurp(a + "/book.json");
  const std::string opened =
      "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
      "project.";
  const std::string on = R"({"projectPath":)" + nul + R"(,"sectionId":"about")";
  // The first promote has both a blank name and a path that cannot be opened. Its answer is about
  // the name, which shows that this is checked before the book is opened.
  auto answers = session({line("shared_block_promote", on + R"(,"name":"  "})"),
                          line("shared_block_promote", on + R"(,"name":"Bio"})"),
                          line("shared_block_push", on + "}"), line("shared_block_detach", on + "}"),
                          line("shared_blocks_sync", R"({"projectPath":)" + nul + "}"),
                          line("shelf_status", R"({"projectPath":)" + nul + "}")});
  EXPECT_EQ(answers[0]["error"].as_string(), "A shared block needs a name.");
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(answers[i]["error"].as_string(), opened) << i;
  // The shelf does not answer with an error as the block commands do: a book it cannot read is a
  // state of its own, with a detail beside it.
  EXPECT_EQ(answers[5]["ok"]["state"].as_string(), "unreadable");
  EXPECT_NE(answers[5]["ok"].find("detail"), nullptr);
  // The file is compared whole with the text read before the session, so a save through the
  // shortened path would show.
  EXPECT_EQ(slurp(a + "/book.json"), before);
  // The file that would hold the shared blocks must not appear, so a refused promote leaves no
  // block behind.
  EXPECT_FALSE(fs::exists(home_ + "/.sorvel/shared-blocks.json"));
}

}  // namespace
