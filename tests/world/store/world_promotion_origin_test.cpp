// The retained original of a promoted World, as `world_promotion_origin` finds and checks it: its
// summary for the restore offer, nothing without one, and refusals for a missing receipt, a
// damaged backup; a version 2 book found by its identity; the restore review's missing pictures.
#include <gtest/gtest.h>

#include "model/feature/feature.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

class PromotionOrigin : public WorldCommandTest {
 protected:
  // A series of one book whose World was promoted into "Saga.sorvelworld" beside it.
  void promote(const std::string& source_file_in_receipt = "", const std::string& original_extra = "") {
    if (book_folder.empty()) book_folder = book("Dawn", "Dawn");
    shared = book_folder.parent_path() / "Saga.sorvelworld";
    fs::create_directories(shared / ".world-origin");
    write_text(shared / "world.json", world_text("w-1", "Shared lore"));
    original = world_text("w-1", "Dawn's own World", original_extra);
    write_text(shared / ".world-origin/world.json", original);
    model::Series series;
    series.id = "s1";
    series.name = "Saga";
    series.books.push_back(model::SeriesBookRef{book_folder.string(), 0, std::nullopt, std::nullopt});
    series.world_path = shared.string();
    write_series({series});
    const std::string source =
        source_file_in_receipt.empty() ? (book_folder / "world.json").string() : source_file_in_receipt;
    write_text(shared / ".world-origin/receipt.json",
               R"({"version":2,"sourceFile":)" + quoted(source) + R"(,"sourceSha256":")" +
                   persistence::content_hash_hex(original) +
                   R"(","createdAt":"2026-01-02T03:04:05+00:00","seriesId":"s1","worldId":"w-1",)"
                   R"("sourceBookId":"book-1","assetHashes":{},"assetDirectories":[]})");
  }
  std::string origin_error() { return error(call("world_promotion_origin", R"({"seriesId":"s1"})")); }

  fs::path book_folder, shared;
  std::string original;
};

TEST_F(PromotionOrigin, SummarisesTheRetainedOriginal) {
  promote();
  const app::Answer answer = call("world_promotion_origin", R"({"seriesId":"s1"})");
  ASSERT_TRUE(answer) << answer.error();
  // The record's own writer, its keys in their declared order.
  EXPECT_EQ(*answer, json::write_compact(model::promotion_restore::PromotionOrigin{
                         "Dawn", fs::canonical(book_folder).string(), "Dawn's own World", false, false}));
  EXPECT_EQ(*answer, R"({"bookTitle":"Dawn","bookProject":)" + quoted(fs::canonical(book_folder).string()) +
                         R"(,"originalName":"Dawn's own World","legacy":false,"worldExists":false})");
}

TEST_F(PromotionOrigin, AnswersNothingWithoutARetainedOriginal) {
  promote();
  fs::remove_all(shared / ".world-origin");
  EXPECT_TRUE(ok(call("world_promotion_origin", R"({"seriesId":"s1"})")).is_null());
}

TEST_F(PromotionOrigin, RefusesWhatCannotBeTrusted) {
  promote();
  fs::remove(shared / ".world-origin/receipt.json");
  EXPECT_EQ(origin_error(),
            "The retained original is missing its promotion receipt. Keep the backup for inspection.");

  promote();
  write_text(shared / ".world-origin/world.json", original + " ");
  EXPECT_EQ(origin_error(),
            "The original World backup changed or is damaged. Keep it for inspection; nothing was restored.");
}

TEST_F(PromotionOrigin, AVersionTwoBookIsFoundByItsIdentityWhereverItsSourcePathPoints) {
  // The receipt's source path is only a record: a version 2 original names its book by its id.
  promote((book_folder / "../Elsewhere/world.json").string());
  const json::Value summary = ok(call("world_promotion_origin", R"({"seriesId":"s1"})"));
  ASSERT_TRUE(summary.is_object());
  EXPECT_EQ(summary["bookTitle"].as_string(), "Dawn");
}

TEST_F(PromotionOrigin, TheRestoreReviewListsEveryMissingPictureButNoWebAddress) {
  promote("", R"x(,"coverImage":"https://example.org/cover.png",)x"
              R"x("maps":[{"id":"m1","name":"Realm","image":"realm.png"}],)x"
              R"x("description":"![Harbour](harbour.png)")x");
  const json::Value review = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  EXPECT_EQ(json::write_compact(review["missingMedia"]), R"(["harbour.png","realm.png"])");
}

}  // namespace
}  // namespace sorvel::commands::testing
