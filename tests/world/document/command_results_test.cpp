// What the command-result writer answers: the compact form of each record with its omissions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/feature/library/library_index.hpp"
#include "model/series/series.hpp"
#include "model/world/results/command_results.hpp"

namespace sorvel::model {
namespace {

// The pretty text with the white space between its tokens removed (strings kept whole).
std::string without_layout(const std::string& pretty) {
  // Walks the text once and remembers whether it is inside a string, so `{"a b": 1}` becomes `{"a
  // b":1}` with the blank in the key kept.
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (in_string) {
      out += c;
      if (c == '\\') {
        // Takes the escaped character along at once, so that `\"` doesn't end the string. This
        // relies on well-formed JSON, where a backslash in a string always has a character after
        // it.
        out += pretty[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      // Only blanks and line feeds count as layout; any other character, a tab included, is kept.
      out += c;
    }
  }
  return out;
}

TEST(CommandResults, KeysInOrderWithTheirOmissions) {
  WorldImportReview review;
  review.revision = "r";
  const std::string written = to_json_value_boxed(review);
  // An unset `schemaVersion` is written as null, while an unset `docx` leaves no key at all.
  EXPECT_EQ(written.rfind(R"({"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,)"
                          R"("targetSchemaVersion":37,)",
                          0),
            0u);
  EXPECT_NE(written.find(R"("missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],)"
                         R"("unsupportedFields":[],"canImport":false})"),
            std::string::npos);
  review.docx = DocxImportReport{};
  // Once set, `docx` goes in front of `revision`, so its place in the order is fixed as well as
  // its presence.
  EXPECT_EQ(to_json_value_boxed(review).rfind(R"({"docx":{"file":"","entryId":"","paragraphs":0,)", 0), 0u);
  EXPECT_NE(to_json_value_boxed(review).find(R"("missingMedia":[],"blocked":[]},"revision":"r")"),
            std::string::npos);

  // Here the unset book stays as null, so a reader can rely on the key.
  EXPECT_EQ(to_json_value_boxed(EntryChangeOutcome{"rc", json::Value(json::Object{}), std::nullopt}),
            R"({"receiptId":"rc","world":{},"book":null})");
  EXPECT_EQ(to_json_value_boxed(SeriesUpdateCounts{2, 1, 0}), R"({"books":2,"worlds":1,"apparatus":0})");
  // An empty plan still writes its entries as null and its lists as `[]`; only `retained` is left
  // out.
  EXPECT_EQ(to_json_value_boxed(EntryChangeReview{"s", "r", "t", EntryChangePlan{}, {}}),
            R"({"sourceRevision":"s","revision":"r","preparedAt":"t","world":{"sourceEntry":null,)"
            R"("targetEntry":null,"conflicts":[],"unresolved":[],"blockers":[],"rewrites":[],)"
            R"("proposed":null},"manuscripts":[]})");
  // The one time given to `new_world` fills both `createdAt` and `updatedAt`, and the World's
  // empty collections add no keys.
  EXPECT_EQ(to_json_value_boxed(MarkdownImportResult{new_world("w", "W", "t"), "b"}),
            R"({"world":{"schemaVersion":37,"id":"w","name":"W","createdAt":"t","updatedAt":"t"},"batchId":"b"})");
}

// An entry change's review is written from its records: the plan in its own key order
// (`retained`, `label` and `span` only when present) and each manuscript with its nine keys,
// `references` always.
TEST(CommandResults, EntryChangeReviewsAreWrittenFromTheirRecords) {
  EntryChangePlan plan;
  plan.retained.push_back({"/a", "kept"});
  plan.source_entry = json::Value(json::Object{{"id", json::Value("s")}, {"name", json::Value("S")}});
  plan.conflicts.push_back({"/c", "differs", {{"source", json::Value(1)}}});
  plan.blockers.push_back("b");
  // One rewrite without label and span and one with both, so each optional key is seen absent and
  // present.
  plan.rewrites.push_back({std::nullopt, "/p", "s", "t", std::nullopt});
  // Of the reference's seven values only the last four are written: "s" and "L" as `entryId` and
  // `label`, 3 and 4 as `start` and `end`. The leading `true`, 1 and 9 don't appear in the text.
  plan.rewrites.push_back({"Label", "/q", "s", "t", WikiReference{true, 1, 9, "s", "L", 3, 4}});
  plan.proposed = json::Value(json::Object{});
  // Has no references, to show that the key is then written as `[]` and not dropped.
  EntryChangeManuscript bare{"o", "/p", "book.json", "b1", "T", "d1", "Draft", false, {}};
  EntryChangeManuscript linked{"o", "/p", "book.json", "b1", "T", "d1", "Draft", true,
                               {{"/sections/0/nodes/0/runs/0/worldRef", "s", "c1", "n1", "x"}}};
  // The plan is moved into the review and must not be used after this. Its source and target
  // identifiers come out under the keys `from` and `to`.
  EXPECT_EQ(to_json_value_boxed(EntryChangeReview{"s", "r", "t", std::move(plan), {bare, linked}}),
            R"({"sourceRevision":"s","revision":"r","preparedAt":"t","world":{)"
            R"("retained":[{"path":"/a","reason":"kept"}],"sourceEntry":{"id":"s","name":"S"},)"
            R"("targetEntry":null,"conflicts":[{"path":"/c","reason":"differs",)"
            R"("options":[{"id":"source","value":1}]}],"unresolved":[],"blockers":["b"],)"
            R"("rewrites":[{"path":"/p","from":"s","to":"t"},{"label":"Label","path":"/q","from":"s",)"
            R"("to":"t","span":{"start":3,"end":4,"entryId":"s","label":"L"}}],"proposed":{}},)"
            R"("manuscripts":[{"owner":"o","projectPath":"/p","path":"book.json","bookId":"b1",)"
            R"("title":"T","draftId":"d1","draftName":"Draft","active":false,"references":[]},)"
            R"({"owner":"o","projectPath":"/p","path":"book.json","bookId":"b1","title":"T",)"
            R"("draftId":"d1","draftName":"Draft","active":true,"references":[{"path":)"
            R"("/sections/0/nodes/0/runs/0/worldRef","entryId":"s","sectionId":"c1","nodeId":"n1",)"
            R"("text":"x"}]}]})");
}

TEST(CommandResults, OptionalKeysOfTheSeriesAndLibraryAnswers) {
  Series series{"s1", "Saga", {}, std::nullopt};
  EXPECT_EQ(to_json_value_boxed(series), R"({"id":"s1","name":"Saga","books":[]})");
  // The key appears only once there is a path, and then behind `books`; it is never written as
  // null.
  series.world_path = "/w";
  EXPECT_EQ(to_json_value_boxed(series), R"({"id":"s1","name":"Saga","books":[],"worldPath":"/w"})");
  LibraryIndex index;
  EXPECT_EQ(to_json_value_boxed(index), R"({"version":1,"entries":[]})");
  // An empty list is left out, so an index without unavailable projects has just its version and
  // entries.
  index.unavailable_projects = {"/gone"};
  EXPECT_EQ(to_json_value_boxed(index), R"({"version":1,"entries":[],"unavailableProjects":["/gone"]})");
}

TEST(CommandResults, AWorldReplyIsItsStoredFormWithoutLayout) {
  for (const char* family : {"entries", "timeline", "knowledge", "links", "held", "boards", "rooms"}) {
    // Read from the source tree, in binary mode so that line ends arrive unchanged. A file that
    // can't be opened reaches the parser as empty text.
    std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/document/" + family + ".json",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto world = world_from_json_text(text.str());
    ASSERT_TRUE(world.ok()) << world.error();
    // Both sides are written from the same parsed World, so the layout of the fixture doesn't
    // matter. The check ties the two writers together: a key that one of them omits, adds or
    // orders differently shows up here.
    EXPECT_EQ(to_json_value_boxed(*world), without_layout(world_to_pretty_json(*world))) << family;
  }
}

}  // namespace
}  // namespace sorvel::model
