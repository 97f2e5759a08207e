/*
 * Checks how the cloud records are read from JSON and written back for the front end. Reading
 * covers the object form, the positional array form and broken input. Writing is compared as exact
 * text, which fixes the key order and shows when an absent value is left out. The sample book is
 * also nested inside error records, so reading and writing are tested through one level of
 * nesting.
 */
#include "src/cloud/cloud_records.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::cloud_sync {
namespace {

// Its keys are already in the order and compact layout the writer uses, so the same text can serve
// as input and as expected output.
const std::string kBook =
    R"({"id":"b","project_id":"p","title":"T","revision":7,"sha256":"ab","size_bytes":12,"updated_at":"now"})";

TEST(CloudRecords, BookMetadataReadsTheSevenKeysAndRefusesBrokenOnes) {
  // The unknown key x is ignored here.
  auto extra = json::read_record<CloudBookMetadata>(
      R"({"id":"b","project_id":"p","title":"T","revision":7,"sha256":"ab","size_bytes":12,"updated_at":"now","x":1})");
  ASSERT_TRUE(extra.ok()) << extra.error();
  EXPECT_EQ(extra->revision, 7u);
  EXPECT_EQ(extra->updated_at, "now");
  // The largest 64-bit value has to survive exactly. Reading it through a double would round it up
  // to 2 to the power of 64, which no longer fits.
  auto positional =
      json::read_record<CloudBookMetadata>(R"(["b","p","T",18446744073709551615,"ab",12,"now"])");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->revision, UINT64_MAX);

  // In turn: updated_at is missing, the revision is a string, the revision is negative, and id
  // appears twice.
  for (
      const char* broken : {
          R"({"id":"b","project_id":"p","title":"T","revision":7,"sha256":"ab","size_bytes":12})",
          R"({"id":"b","project_id":"p","title":"T","revision":"7","sha256":"ab","size_bytes":12,"updated_at":"n"})",
          R"({"id":"b","project_id":"p","title":"T","revision":-1,"sha256":"ab","size_bytes":12,"updated_at":"n"})",
          R"({"id":"b","id":"c","project_id":"p","title":"T","revision":1,"sha256":"ab","size_bytes":1,"updated_at":"n"})",
      })
    EXPECT_FALSE(json::read_record<CloudBookMetadata>(std::string(broken)).ok()) << broken;
}

TEST(CloudRecords, ErrorReadsOptionalStatusAndBook) {
  // Missing keys and explicit nulls give the same record. The array form has no such freedom: the
  // three-value array below is refused.
  for (const char* plain : {R"({"code":"x","detail":"d"})", R"({"code":"x","detail":"d","status":null})",
                            R"(["x","d",null,null])"}) {
    auto error = json::read_record<CloudError>(std::string(plain));
    ASSERT_TRUE(error.ok()) << plain << ": " << error.error();
    EXPECT_EQ(*error, (CloudError{"x", "d", std::nullopt, std::nullopt})) << plain;
  }
  EXPECT_FALSE(json::read_record<CloudError>(std::string(R"({"code":"x"})")).ok());
  EXPECT_FALSE(json::read_record<CloudError>(std::string(R"(["x","d",null])")).ok());
  // 65536 is one more than 16 bits can hold, so the status is refused instead of being cut down to
  // 0.
  EXPECT_FALSE(
      json::read_record<CloudError>(std::string(R"({"code":"x","detail":"d","status":65536})")).ok());

  auto conflict = json::read_record<CloudError>(
      R"({"code":"revision_conflict","detail":"d","status":409,"book":)" + kBook + "}");
  ASSERT_TRUE(conflict.ok()) << conflict.error();
  ASSERT_TRUE(conflict->book.has_value());
  EXPECT_EQ(conflict->book->revision, 7u);
}

TEST(CloudRecords, ErrorIsWrittenForTheFrontEndWithOnlyPresentKeysInOrder) {
  // The keys arrive in reverse order, so the expected text below can only come from the writer's
  // own order.
  auto conflict = json::read_record<CloudError>(R"({"book":)" + kBook +
                                                R"(,"status":409,"detail":"d","code":"revision_conflict"})");
  ASSERT_TRUE(conflict.ok()) << conflict.error();
  EXPECT_EQ(json::write_compact(*conflict),
            R"({"code":"revision_conflict","detail":"d","status":409,"book":)" + kBook + "}");
  // An error made from plain text gets the general local code, and its absent status and book are
  // left out instead of written as null.
  EXPECT_EQ(json::write_compact(cloud_error_from_text("Disk full")),
            R"({"code":"local_cloud_error","detail":"Disk full"})");
}

TEST(CloudRecords, HistoryRecordKeepsItsKeyOrder) {
  HistoryRecord record{"p", "before-cloud-update", "2026-01-02T03:04:05+00:00"};
  EXPECT_EQ(json::write_compact(record),
            R"({"project_id":"p","reason":"before-cloud-update","created_at":"2026-01-02T03:04:05+00:00"})");
  // created_at is missing here, and the record has no default for it.
  EXPECT_FALSE(json::read_record<HistoryRecord>(std::string(R"({"project_id":"p","reason":"r"})")).ok());
}

}  // namespace
}  // namespace sorvel::cloud_sync
