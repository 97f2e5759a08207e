// Recovery markers of a series transfer and of a promotion restore that cannot be trusted: a
// marker of another version, one too large to read, one whose books or registry changed since,
// and a journal that names files the operation never writes. Each is refused with the words that
// keep the backups, and the marker, the journal and every file of the shelf stay as they were.
#include <gtest/gtest.h>

#include "json/record.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"
#include "src/persistence/world/promotion/promotion_restore_plan.hpp"
#include "src/persistence/world/series_transfer/series_transfer_apply.hpp"
#include "src/persistence/world/series_transfer/series_transfer_plan.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/series/transfer_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::saga_files;
using testing::write_text;

// A record with a key no reader knows, first in its outer object.
std::string with_extra_key(std::string text) {
  text.insert(text.find('{') + 1, R"("extra": 1,)");
  return text;
}

// A record padded with blanks to one byte past the 32 MiB read limit.
std::string padded_past_read_limit(const std::string& text) {
  return text + std::string(33'554'433 - text.size(), ' ');
}

class TransferRecovery : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    install_series_transfer_recovery();
    install_promotion_restore_recovery();
    saga = testing::make_saga_shelf(
        root(), [&](const std::string& n, const std::string& t) { return make_project(n, t); });
  }
  fs::path registry_folder() const { return saga.registry.parent_path(); }
  std::map<std::string, std::string> everything() {
    auto files = saga_files(saga.shelf);
    for (auto& [path, bytes] : saga_files(registry_folder())) files[".sorvel/" + path] = bytes;
    return files;
  }
  // Kills an apply just after its journal was published, so that a transaction is pending.
  void leave_pending(const std::function<bool()>& apply) {
    EXPECT_TRUE(testing::run_killed_at(1, "transaction:published", apply).killed);
  }
  // The recovery refuses with `expected`, and refuses again the next time: nothing was lost.
  void expect_refused(const std::string& expected) {
    const auto before = everything();
    for (int again = 0; again < 2; ++again) {
      auto listed = load_series_list(saga.registry);
      ASSERT_FALSE(listed);
      EXPECT_EQ(listed.error(), expected);
    }
    EXPECT_EQ(everything(), before);
  }

  testing::SagaShelf saga;
};

TEST_F(TransferRecovery, AnUntrustedTransferRecordKeepsEverything) {
  auto review = prepare_series_transfer(saga.registry, {"s1", saga.books[1].string(), true});
  ASSERT_TRUE(review) << review.error();
  const fs::path marker = registry_folder() / kSeriesTransferRecord;
  leave_pending([&] { return apply_series_transfer(saga.registry, *review).ok(); });
  ASSERT_TRUE(fs::exists(marker));
  ASSERT_TRUE(fs::exists(registry_folder() / kSeriesTransferJournal));
  const std::string record = read_text(marker);

  struct Case {
    const char* what;
    std::function<void()> tamper;
    std::string refusal;
  };
  const std::string registry = read_text(saga.registry);
  const fs::path journal = registry_folder() / kSeriesTransferJournal / "journal.json";
  const std::string journal_text = read_text(journal);
  const Case cases[] = {
      {"another version",
       [&] {
         std::string text = record;
         text.replace(text.find(R"("version": 1)"), 12, R"("version": 2)");
         write_text(marker, text);
       },
       "Unsupported series World recovery record; backups retained."},
      // The record is parsed before it is read, so the reader's words carry no line and column.
      {"a key of its own", [&] { write_text(marker, with_extra_key(record)); },
       "unknown field `extra`, expected one of `version`, `request`, `registryBefore`, `registryAfter`, "
       "`identities`, `destination`"},
      {"a request with a key of its own",
       [&] {
         std::string text = record;
         text.insert(text.find(R"("request": {)") + 12, R"("worldId": "w",)");
         write_text(marker, text);
       },
       "unknown field `worldId`, expected one of `seriesId`, `sourceProject`, `promote`"},
      {"a record too large to read", [&] { write_text(marker, padded_past_read_limit(record)); },
       "Portable World file exceeds the supported size limit or is not a regular file."},
      {"a registry edited by hand", [&] { write_text(saga.registry, registry + "\n"); },
       "Series World recovery ownership changed. Restore the original registry and book paths; backups "
       "retained."},
      {"a journal naming a folder beside the shared World's",
       [&] {
         std::string text = journal_text;
         for (std::size_t at = text.find("Saga_ Dawn_.sorvelworld/"); at != std::string::npos;
              at = text.find("Saga_ Dawn_.sorvelworld/", at + 1))
           text.replace(at, 24, "Saga_ Dawn_.sorvelworldX/");
         write_text(journal, text);
       },
       "The recovery journal contains an unrelated destination; backups retained."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.tamper();
    expect_refused(c.refusal);
    auto written = write_series_registry(saga.registry, {});
    EXPECT_FALSE(written);
    write_text(marker, record);
    write_text(saga.registry, registry);
    write_text(journal, journal_text);
  }
  // Untouched, the same record is finished: the promotion is rolled back whole.
  const auto listed = load_series_list(saga.registry);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE((*listed)[0].world_path);
  EXPECT_TRUE(fs::exists(saga.books[1] / "world.json"));
}

TEST_F(TransferRecovery, AnUntrustedRestoreMarkerKeepsEverything) {
  auto transfer = prepare_series_transfer(saga.registry, {"s1", saga.books[1].string(), true});
  ASSERT_TRUE(transfer) << transfer.error();
  ASSERT_TRUE(apply_series_transfer(saga.registry, *transfer));
  auto review = prepare_promotion_restore(saga.registry, "s1");
  ASSERT_TRUE(review) << review.error();
  leave_pending([&] { return apply_promotion_restore(saga.registry, *review, true).ok(); });
  const fs::path marker = registry_folder() / kPromotionRestoreMarker;
  ASSERT_TRUE(fs::exists(marker));
  const std::string record = read_text(marker);
  const std::string registry = read_text(saga.registry);
  const fs::path journal = registry_folder() / kPromotionRestoreJournal / "journal.json";
  const std::string journal_text = read_text(journal);
  const fs::path manifest = saga.books[1] / "manifest.json";
  const std::string manifest_text = read_text(manifest);

  struct Case {
    const char* what;
    std::function<void()> tamper;
    std::string refusal;
  };
  const Case cases[] = {
      {"an identity that is no UUID",
       [&] {
         std::string text = record;
         text.replace(text.find(review->id), review->id.size(), "../../elsewhere");
         write_text(marker, text);
       },
       "Invalid original World restoration recovery record."},
      // The marker is parsed before it is read: the reader's words carry no line and column, and
      // an identity of four texts expects fewer elements.
      {"a book identity of four texts",
       [&] {
         std::string text = record;
         const std::size_t open = text.find('{', text.find(R"("book")"));
         text.replace(open, text.find('}', open) + 1 - open, R"(["a","b","c","d"])");
         write_text(marker, text);
       },
       "invalid length 4, expected fewer elements in array"},
      {"a key of its own", [&] { write_text(marker, with_extra_key(record)); },
       "unknown field `extra`, expected one of `version`, `seriesId`, `id`, `registryHash`, `book`, "
       "`sharedRoot`, "
       "`originHash`"},
      {"a marker too large to read", [&] { write_text(marker, padded_past_read_limit(record)); },
       "Portable World file exceeds the supported size limit or is not a regular file."},
      {"a book whose manifest changed", [&] { write_text(manifest, manifest_text + " "); },
       "Original World restoration owners changed. Restore their original registration and paths; backups "
       "retained."},
      {"a series whose shared World was unregistered",
       [&] {
         std::string text = registry;
         const std::size_t at = text.find(R"("worldPath")");
         text.replace(at, text.find('\n', at) - at, R"("worldPath": null)");
         write_text(saga.registry, text);
       },
       "The promoted World is no longer registered; restoration backups retained."},
      {"a journal naming the manuscript",
       [&] {
         std::string text = journal_text;
         text.replace(text.find(R"("path":"world.json")"), 19, R"("path":"book.json")");
         write_text(journal, text);
       },
       "The recovery journal contains an unrelated destination; backups retained."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.tamper();
    expect_refused(c.refusal);
    write_text(marker, record);
    write_text(saga.registry, registry);
    write_text(journal, journal_text);
    write_text(manifest, manifest_text);
  }
  const auto listed = load_series_list(saga.registry);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(saga.books[1] / "world.json"));
}

// A registry path without a folder: the transfer and the restoration each answer in their own words.
// A restore journal entry is judged with the owner it names: the shared World's file is never a
// destination of the restore, even at a path the book's own files use.
TEST_F(TransferRecovery, ARestoreJournalEntryOfAnotherOwnerIsNeverReplayed) {
  const fs::path book = root() / "B", shared = root() / "S", journal = root() / "J";
  for (const fs::path& folder : {book, shared, journal}) fs::create_directories(folder);
  write_text(shared / "world.json", "shared World");
  const std::string text =
      R"({"version":3,"entries":[{"owner":"shared","path":"world.json","before":null,"after":null,)"
      R"("temp":".branch-write-0a0b0c0d-0000-4000-8000-000000000000"}],"directories":[]})";
  write_text(journal / "journal.json", text);
  const TransactionOwners roots{{"book", fs::canonical(book)}, {"shared", fs::canonical(shared)}};
  const std::string history = std::string(kPromotionRestoreHistory) + "/0a0b0c0d-0000-4000-8000-000000000000";
  auto recovered = recover_file_transaction_promotion_restore(
      fs::canonical(journal), roots, history,
      [](const std::string& folder, const std::string& owner, const std::string& path, bool as_folder) {
        return is_promotion_restore_destination(folder, owner, path, as_folder);
      });
  ASSERT_FALSE(recovered);
  EXPECT_EQ(recovered.error(), "The recovery journal contains an unrelated destination; backups retained.");
  EXPECT_EQ(read_text(journal / "journal.json"), text);
  EXPECT_EQ(read_text(shared / "world.json"), "shared World");
}

// With the roots the restore's recovery passes (the book alone), the journal is read against them
// first: an entry of another owner answers the resolver's refusal, and nothing is replayed.
TEST_F(TransferRecovery, ARestoreJournalReadAgainstTheBookAloneRefusesAnotherOwner) {
  const fs::path book = root() / "B", shared = root() / "S", journal = root() / "J";
  for (const fs::path& folder : {book, shared, journal}) fs::create_directories(folder);
  write_text(shared / "world.json", "shared World");
  const std::string text =
      R"({"version":3,"entries":[{"owner":"shared","path":"world.json","before":null,"after":null,)"
      R"("temp":".branch-write-0a0b0c0d-0000-4000-8000-000000000000"}],"directories":[]})";
  write_text(journal / "journal.json", text);
  const TransactionOwners roots{{"book", fs::canonical(book)}};
  const std::string history = std::string(kPromotionRestoreHistory) + "/0a0b0c0d-0000-4000-8000-000000000000";
  for (int again = 0; again < 2; ++again) {
    auto recovered = recover_file_transaction_promotion_restore(
        fs::canonical(journal), roots, history,
        [](const std::string& folder, const std::string& owner, const std::string& path, bool as_folder) {
          return is_promotion_restore_destination(folder, owner, path, as_folder);
        });
    ASSERT_FALSE(recovered);
    EXPECT_EQ(recovered.error(), "Unknown transaction owner");
  }
  EXPECT_EQ(read_text(journal / "journal.json"), text);
  EXPECT_EQ(read_text(shared / "world.json"), "shared World");
}

TEST(RegistryOperations, ARegistryPathWithoutAFolderIsRefused) {
  for (const fs::path& registry : {fs::path("/"), fs::path("")}) {
    SCOPED_TRACE(registry.string());
    auto transfer = recover_series_transfer(registry);
    ASSERT_FALSE(transfer);
    EXPECT_EQ(transfer.error(), "Missing registry folder.");
    auto marker = remove_series_transfer_marker(registry);
    ASSERT_FALSE(marker);
    EXPECT_EQ(marker.error(), "Missing registry folder.");
    auto restore = recover_promotion_restore(registry);
    ASSERT_FALSE(restore);
    EXPECT_EQ(restore.error(), "Missing series registry folder.");
    auto restore_marker = remove_promotion_restore_marker(registry);
    ASSERT_FALSE(restore_marker);
    EXPECT_EQ(restore_marker.error(), "Missing series registry folder.");
  }
}

}  // namespace
}  // namespace sorvel::persistence
