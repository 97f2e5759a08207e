// The records of suggested edits as `suggestions.json` and the commands give them: every key
// required but the patch's neighbours, unknown keys refused, both forms, and the messages that
// name the first fault (value_error checks that the text road agrees, with its position).
#include <gtest/gtest.h>

#include "model/feature/writing/suggestion_patch.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::Case;
using testing::value_error;

// The parsed-value path alone, where the text path's words are not fixed.
template <class T>
std::string value_only(std::string_view text) {
  auto r = json::read_value<T>(json::parse(text).value());
  return r ? std::string() : r.error();
}

const std::string kPatch = R"({"sectionId":"c1","before":[],"after":[]})";
std::string suggestion(const std::string& extra, const std::string& status = R"("pending")") {
  return R"({"id":"s","revision":1,"authorKey":"k","authorName":"n","createdAt":"a","updatedAt":"b","status":)" +
         status + R"(,"patch":)" + kPatch + extra + "}";
}

// In the file's text a status is its word and nothing else: a one-key object or a number is refused.
TEST(SuggestionRecords, AStatusInTheTextIsItsWordAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"rejected":null})", "invalid type: map, expected variant identifier at line 1 column 97"},
      {"1", "invalid type: integer `1`, expected variant identifier at line 1 column 98"},
  };
  for (const auto& [status, message] : cases) {
    auto read = json::read_text<Suggestion>(suggestion("", status));
    ASSERT_FALSE(read) << status;
    EXPECT_EQ(read.error(), message) << status;
  }
}

TEST(SuggestionRecords, ReadAndRefuseByTheirTables) {
  testing::run_cases({
      {"without patch", value_error<Suggestion>,
       R"({"id":"s","revision":1,"authorKey":"k","authorName":"n","createdAt":"a","updatedAt":"b","status":"pending"})",
       "missing field `patch`"},
      {"without id and revision", value_error<Suggestion>, R"({"authorKey":"k"})", "missing field `id`"},
      {"a note", value_error<Suggestion>, suggestion(R"(,"note":1)"),
       "unknown field `note`, expected one of `id`, `revision`, `authorKey`, `authorName`, `createdAt`, "
       "`updatedAt`, `status`, `patch`"},
      {"a note in the patch", value_error<SuggestionPatch>,
       R"({"sectionId":"c","before":[],"after":[],"note":1})",
       "unknown field `note`, expected one of `sectionId`, `before`, `after`, `precedingId`, `followingId`"},
      {"a note in the document", value_error<Document>,
       R"({"version":1,"bookId":"b","revision":0,"suggestions":[],"note":1})",
       "unknown field `note`, expected one of `version`, `bookId`, `revision`, `suggestions`"},
      {"revision -1", value_error<Suggestion>,
       R"({"id":"s","revision":-1,"authorKey":"k","authorName":"n","createdAt":"a","updatedAt":"b","status":"pending","patch":)" +
           kPatch + "}",
       "invalid value: integer `-1`, expected u64"},
      {"revision 2.0", value_error<Suggestion>,
       R"({"id":"s","revision":2.0,"authorKey":"k","authorName":"n","createdAt":"a","updatedAt":"b","status":"pending","patch":)" +
           kPatch + "}",
       "invalid type: floating point `2.0`, expected u64"},
      {"the largest revision", value_error<Suggestion>,
       R"({"id":"s","revision":18446744073709551615,"authorKey":"k","authorName":"n","createdAt":"a","updatedAt":"b","status":"pending","patch":)" +
           kPatch + "}",
       ""},
      {"version 4294967296", value_error<Document>,
       R"({"version":4294967296,"bookId":"b","revision":0,"suggestions":[]})",
       "invalid value: integer `4294967296`, expected u32"},
      {"status Accepted", value_error<Suggestion>, suggestion("", R"("Accepted")"),
       "unknown variant `Accepted`, expected one of `pending`, `accepted`, `rejected`"},
      {"status as a one-key object, parsed", value_only<Suggestion>, suggestion("", R"({"rejected":null})"),
       ""},
      {"status as a two-key object", value_only<Suggestion>,
       suggestion("", R"({"rejected":null,"pending":null})"),
       "invalid value: map, expected map with a single key"},
      {"seven by position", value_error<Suggestion>, R"(["s",1,"k","n","a","b","pending"])",
       "invalid length 7, expected struct Suggestion with 8 elements"},
      {"nine by position", value_error<Suggestion>, R"(["s",1,"k","n","a","b","pending",)" + kPatch + ",0]",
       "invalid length 9, expected fewer elements in array"},
      {"a patch of three", value_error<SuggestionPatch>, R"(["c",[],[]])",
       "invalid length 3, expected struct SuggestionPatch with 5 elements"},
      {"a patch without neighbours", value_error<SuggestionPatch>, kPatch, ""},
      {"an empty id and book", value_error<Document>,
       R"({"version":7,"bookId":"","revision":0,"suggestions":[)" + suggestion("").replace(7, 1, "") + "]}",
       ""},
  });
  EXPECT_EQ(testing::text_error<Suggestion>(suggestion(R"(,"status":"pending")"))
                .rfind("duplicate field `status`", 0),
            0u);
}

// The records' own key identifiers and status words: the readers above go through them.
TEST(SuggestionRecords, KeysAndStatusWordsHaveTheirNamedReaders) {
  EXPECT_EQ(match_suggestion_field("id").value(), 0u);
  EXPECT_EQ(match_suggestion_field("patch").value(), 7u);
  EXPECT_EQ(suggestion_patch_field_from_key("followingId").value(), 4u);
  EXPECT_EQ(suggestions_document_field_from_key("suggestions").value(), 3u);
  EXPECT_EQ(
      match_suggestion_field("Patch").error(),
      "unknown field `Patch`, expected one of `id`, `revision`, `authorKey`, `authorName`, `createdAt`, "
      "`updatedAt`, `status`, `patch`");
  EXPECT_EQ(suggestions_document_field_from_key("note").error(),
            "unknown field `note`, expected one of `version`, `bookId`, `revision`, `suggestions`");

  EXPECT_EQ(suggestion_status_from_name("rejected").value(), Status::rejected);
  EXPECT_EQ(suggestion_status_from_name("Accepted").error(),
            "unknown variant `Accepted`, expected one of `pending`, `accepted`, `rejected`");
  EXPECT_EQ(read_suggestion_status(R"( "accepted" )").value(), Status::accepted);
  EXPECT_FALSE(read_suggestion_status(R"({"rejected":null})"));
  EXPECT_EQ(json::write_compact(suggestion_status_to_value(Status::pending)), R"("pending")");

  const std::string document =
      R"({"version":1,"bookId":"b","revision":2,"suggestions":[)" + suggestion("") + "]}";
  auto read = read_suggestions_document("\n " + document + " \n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->revision, 2u);
  ASSERT_EQ(read->suggestions.size(), 1u);
  EXPECT_EQ(read->suggestions[0].patch.section_id, "c1");
  EXPECT_EQ(
      read_suggestions_document(document + " x").error().rfind("trailing characters at line 1 column", 0),
      0u);
}

TEST(SuggestionRecords, APatchIsWrittenWithEveryKeyInTableOrder) {
  auto patch = testing::value_read<SuggestionPatch>(
      R"({"sectionId":"c","before":[],"after":[{"text":"t","id":"p"}],"precedingId":null})");
  EXPECT_EQ(
      json::write_compact(patch),
      R"({"sectionId":"c","before":[],"after":[{"id":"p","text":"t"}],"precedingId":null,"followingId":null})");
}

}  // namespace
}  // namespace sorvel::model
