// The shelf's cloud state of a book, read from this device alone: never backed up, an upload
// kept in the retry area (waiting, or confirmed and not yet wound up), up to date, changed.
#include "src/cloud/flows/cloud_shelf_state.hpp"

#include <gtest/gtest.h>

#include "src/cloud/cloud_pending.hpp"
#include "tests/cloud/cloud_service_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace cs = sorvel::cloud_sync;

constexpr const char* kBookId = "6f1c2f0e-8a43-4c1e-9d55-0f6b7e1a2b3c";
constexpr const char* kOperation = "11111111-1111-4111-8111-111111111111";

class CloudShelfState : public CloudServiceTest {
 protected:
  std::string state(std::optional<std::string> operation, std::optional<std::string> synced) {
    const std::size_t seen = requests().size();
    auto answer = cs::cloud_shelf_state(context_.data_folder, {book_.string(), "author@example.org",
                                                               std::move(operation), std::move(synced)});
    EXPECT_EQ(requests().size(), seen) << "the shelf asked the service";
    return answer ? answer->state : answer.error().detail;
  }
};

TEST_F(CloudShelfState, TheStateFollowsTheRetryAreaAndTheBooksFingerprint) {
  EXPECT_EQ(state(std::nullopt, std::nullopt), "never");
  EXPECT_EQ(state(std::string(kOperation), std::nullopt), "never");  // no record kept for it

  auto uploaded = cs::upload_cloud_book(context_, upload_input(kBookId, 0, kOperation));
  ASSERT_TRUE(uploaded.ok()) << uploaded.error().detail;
  ASSERT_TRUE(uploaded->local_fingerprint.has_value());
  EXPECT_EQ(state(std::string(kOperation), uploaded->local_fingerprint), "confirmed");

  // The record made to look unconfirmed, as after a lost answer.
  auto folder = cs::cloud_operation_dir(context_.data_folder, "author@example.org", kOperation);
  ASSERT_TRUE(folder.ok());
  auto record = cs::read_cloud_archive_manifest(*folder / "operation.json");
  ASSERT_TRUE(record.ok());
  record->receipt.reset();
  ASSERT_TRUE(cs::preserve_cloud_retry_state(*folder / "operation.json", *record).ok());
  EXPECT_EQ(state(std::string(kOperation), uploaded->local_fingerprint), "pending");

  ASSERT_TRUE(cs::discard_cloud_operation(context_.data_folder, {"author@example.org", kOperation}).ok());
  EXPECT_EQ(state(std::string(kOperation), uploaded->local_fingerprint), "synced");
  write_text(book_ / "notes" / "ideas.txt", "A dragon, certainly.\n");
  EXPECT_EQ(state(std::nullopt, uploaded->local_fingerprint), "changed");
}

}  // namespace
}  // namespace sorvel::persistence::testing
