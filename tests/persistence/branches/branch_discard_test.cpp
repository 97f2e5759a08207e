// Discarding and restoring a branch through a review token.
#include <gtest/gtest.h>

#include "src/persistence/branches/branch_discard.hpp"
#include "src/persistence/branches/branch_listing.hpp"
#include "src/persistence/branches/branch_loading.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

TEST_F(BranchTest, DiscardAndRestoreFollowTheirReview) {
  auto book = make_book();
  auto created = branch_ok(book);
  const std::string id = created.snapshot.identity.id;
  const std::string path = book.string();

  auto review = review_branch_discard(path, registry(), id);
  ASSERT_TRUE(review.ok()) << review.error();
  EXPECT_EQ(review->name, "Dark ending");
  EXPECT_EQ(review->book_title, "T");
  EXPECT_FALSE(review->discarded);

  auto done = set_branch_discarded(path, registry(), id, review->token, true);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(done->discarded);
  EXPECT_FALSE(done->warning);
  EXPECT_EQ(read_branch_state_for_world(created.project_path).error(),
            "This branch is discarded. Restore it from the original book before opening or editing it");
  EXPECT_TRUE(list_branches(path, registry())->entries[0].discarded);
  // The same token again, or for the other direction, is stale.
  EXPECT_EQ(set_branch_discarded(path, registry(), id, review->token, false).error(),
            "The branch changed; review discard or restore again");

  auto again = review_branch_discard(path, registry(), id);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->discarded);
  EXPECT_NE(again->token, review->token);
  auto restored = set_branch_discarded(path, registry(), id, again->token, false);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_FALSE(restored->discarded);
  EXPECT_TRUE(read_branch_state_for_world(created.project_path).ok());

  // Any edit of the working copy after the review makes its token stale.
  auto before_edit = review_branch_discard(path, registry(), id);
  write_text(std::filesystem::path(created.project_path) / "notes.txt", "n");
  EXPECT_EQ(set_branch_discarded(path, registry(), id, before_edit->token, true).error(),
            "The branch changed; review discard or restore again");

  EXPECT_EQ(review_branch_discard(path, registry(), "not-a-uuid").error(), "Invalid branch identity");
  auto other = make_book("Other");
  EXPECT_EQ(review_branch_discard(other.string(), registry(), id).error(),
            "This branch does not belong to the original book");
}

}  // namespace
}  // namespace sorvel::persistence::testing
