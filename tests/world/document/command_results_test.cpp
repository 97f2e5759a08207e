// What the command-result writer answers: the compact form of each record with its omissions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/feature/library/library_index.hpp"
#include "model/series/series.hpp"
#include "model/world/command_results.hpp"

namespace sorvel::model {
namespace {

// The pretty text with the white space between its tokens removed (strings kept whole).
std::string without_layout(const std::string& pretty) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (in_string) {
      out += c;
      if (c == '\\') {
        out += pretty[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      out += c;
    }
  }
  return out;
}

TEST(CommandResults, KeysInOrderWithTheirOmissions) {
  WorldImportReview review;
  review.revision = "r";
  const std::string written = to_json_value_boxed(review);
  EXPECT_EQ(written.rfind(R"({"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,)"
                          R"("targetSchemaVersion":37,)",
                          0),
            0u);
  EXPECT_NE(written.find(R"("missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],)"
                         R"("unsupportedFields":[],"canImport":false})"),
            std::string::npos);
  review.docx = json::Value(json::Object{});
  EXPECT_EQ(to_json_value_boxed(review).rfind(R"({"docx":{},"revision":"r")", 0), 0u);

  EXPECT_EQ(to_json_value_boxed(EntryChangeOutcome{"rc", json::Value(json::Object{}), std::nullopt}),
            R"({"receiptId":"rc","world":{},"book":null})");
  EXPECT_EQ(to_json_value_boxed(SeriesUpdateCounts{2, 1, 0}), R"({"books":2,"worlds":1,"apparatus":0})");
  EXPECT_EQ(to_json_value_boxed(EntryChangeReview{"s", "r", "t", json::Value(json::Object{}), {}}),
            R"({"sourceRevision":"s","revision":"r","preparedAt":"t","world":{},"manuscripts":[]})");
  EXPECT_EQ(to_json_value_boxed(MarkdownImportResult{new_world("w", "W", "t"), "b"}),
            R"({"world":{"schemaVersion":37,"id":"w","name":"W","createdAt":"t","updatedAt":"t"},"batchId":"b"})");
}

TEST(CommandResults, OptionalKeysOfTheSeriesAndLibraryAnswers) {
  Series series{"s1", "Saga", {}, std::nullopt};
  EXPECT_EQ(to_json_value_boxed(series), R"({"id":"s1","name":"Saga","books":[]})");
  series.world_path = "/w";
  EXPECT_EQ(to_json_value_boxed(series), R"({"id":"s1","name":"Saga","books":[],"worldPath":"/w"})");
  LibraryIndex index;
  EXPECT_EQ(to_json_value_boxed(index), R"({"version":1,"entries":[]})");
  index.unavailable_projects = {"/gone"};
  EXPECT_EQ(to_json_value_boxed(index), R"({"version":1,"entries":[],"unavailableProjects":["/gone"]})");
}

TEST(CommandResults, AWorldReplyIsItsStoredFormWithoutLayout) {
  for (const char* family : {"entries", "timeline", "knowledge", "links", "held", "boards", "rooms"}) {
    std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/document/" + family + ".json",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto world = world_from_json_text(text.str());
    ASSERT_TRUE(world.ok()) << world.error();
    EXPECT_EQ(to_json_value_boxed(*world), without_layout(world_to_pretty_json(*world))) << family;
  }
}

}  // namespace
}  // namespace sorvel::model
