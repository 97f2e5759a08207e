// The cloud commands' inputs as the front end sends them and the answers' key order.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/cloud/cloud_pending.hpp"
#include "src/cloud/flows/cloud_flows.hpp"

namespace sorvel::cloud_sync {
namespace {

// The array form is positional: project path, backend address, token, cloud book, base revision,
// operation, account. The object form takes its keys in any order and ignores unknown ones.
TEST(CloudInputs, UploadInputReadsObjectsAndSevenValueArraysOnly) {
  const std::string object =
      R"({"accountId":"a","operationId":"o","baseRevision":3,"cloudBookId":"c","token":"t",)"
      R"("backendUrl":"https://api.sorvel.app","projectPath":"/b.bookproj","extra":1})";
  auto read = json::read_record<UploadInput>(object);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->base_revision, 3u);
  EXPECT_EQ(read->project_path, "/b.bookproj");
  EXPECT_TRUE(json::read_record<UploadInput>(R"(["/b.bookproj","u","t","c",0,"o","a"])").ok());
  // Refused in turn are an array one value short, a negative base revision, a fractional one, and
  // an object without accountId.
  for (const char* refused : {R"(["/b.bookproj","u","t","c",0,"o"])",
                              R"({"projectPath":"p","backendUrl":"u","token":"t","cloudBookId":"c",)"
                              R"("baseRevision":-1,"operationId":"o","accountId":"a"})",
                              R"({"projectPath":"p","backendUrl":"u","token":"t","cloudBookId":"c",)"
                              R"("baseRevision":1.5,"operationId":"o","accountId":"a"})",
                              R"({"projectPath":"p","backendUrl":"u","token":"t","cloudBookId":"c",)"
                              R"("baseRevision":1,"operationId":"o"})"})
    EXPECT_FALSE(json::read_record<UploadInput>(refused).ok()) << refused;
}

// The cloud members are read from the same object as the update's own keys, not from a nested
// "cloud" object. A missing protectLocalEdits and a null parentDir both read as no value.
TEST(CloudInputs, UpdateInputCarriesTheRestoreKeysAtItsOwnLevel) {
  auto read = json::read_record<UpdateInput>(
      R"({"projectPath":"/b.bookproj","expectedFingerprint":"f","projectId":"p","backendUrl":"u",)"
      R"("token":"t","cloudBookId":"c","revision":2,"accountId":"a","parentDir":null})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_FALSE(read->protectLocalEdits.has_value());
  EXPECT_EQ(read->cloud.revision, 2u);
  EXPECT_FALSE(read->cloud.parent_dir.has_value());
  // Unlike the upload input, this record is refused when it comes as an array of its own leading
  // values.
  EXPECT_FALSE(json::read_record<UpdateInput>(R"(["/b.bookproj","f","p"])").ok());
}

TEST(CloudInputs, UploadAnswerPutsTheCloudRecordAtTheTop) {
  // The metadata is a nested member in C++, yet its keys are written at the top level, followed by
  // local_fingerprint, which is written as null when absent instead of being left out.
  CloudUploadResult result{{"i", "p", "T", 1, std::string(64, 'a'), 10, "now"}, std::nullopt};
  EXPECT_EQ(json::write_compact(result),
            R"({"id":"i","project_id":"p","title":"T","revision":1,"sha256":")" + std::string(64, 'a') +
                R"(","size_bytes":10,"updated_at":"now","local_fingerprint":null})");
}

TEST(CloudInputs, PendingRecordRefusesUnknownKeysAndReadsMissingOptionalsAsNull) {
  // The closing brace is left off so that each case below can append its own ending.
  const std::string base =
      R"({"version":1,"backend":"b","project_path":"p","cloud_id":"c","base_revision":0,)"
      R"("project_id":"i","title":"t","sha256":"s","size":1)";
  auto read = json::read_record<Pending>(base + "}");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_FALSE(read->receipt.has_value());
  EXPECT_FALSE(read->local_fingerprint.has_value());
  EXPECT_FALSE(json::read_record<Pending>(base + R"(,"extra":1})").ok());
  // A repeated key is refused even when it carries the same value as the first one.
  EXPECT_FALSE(json::read_record<Pending>(base + R"(,"size":1})").ok());
}

TEST(CloudInputs, PendingRecordReadsPositionallyWithOrWithoutItsFingerprint) {
  // The tenth value is the receipt, given as null. The fingerprint comes last and may be left off,
  // so arrays of ten and eleven values are read.
  const std::string ten = R"([1,"b","p","c",0,"i","t","s",1,null)";
  auto eleven = json::read_record<Pending>(ten + R"(,"f"])");
  ASSERT_TRUE(eleven.ok()) << eleven.error();
  EXPECT_EQ(eleven->local_fingerprint, "f");
  auto without = json::read_record<Pending>(ten + "]");
  ASSERT_TRUE(without.ok()) << without.error();
  EXPECT_FALSE(without->local_fingerprint.has_value());
  // With nine values the receipt itself is missing, which the array form refuses although the
  // object form reads a missing receipt as no value.
  EXPECT_FALSE(json::read_record<Pending>(R"([1,"b","p","c",0,"i","t","s",1])").ok());
}

}  // namespace
}  // namespace sorvel::cloud_sync
