// Preparing a World snapshot's restore: the bytes to write and the refusals.
#include "src/persistence/world/store/world_snapshot_restore.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

class WorldRestoreTest : public ProjectTest {
 protected:
  // A snapshot named `name` of the World kept in `folder`.
  void snapshot(const fs::path& folder, const std::string& name, const std::string& text) {
    fs::create_directories(folder / "world-snapshots");
    write_text(folder / "world-snapshots" / name, gzip_bytes(text).value());
  }
};

const std::string kCurrent = R"({"id":"w","name":"Now","createdAt":"c","updatedAt":"u","schemaVersion":37})";

TEST_F(WorldRestoreTest, ACurrentSnapshotGoesBackByteForByteAnOlderOneIsRaised) {
  const fs::path folder = root() / "Marches";
  fs::create_directories(folder);
  write_text(folder / "world.json", kCurrent);
  // Keys not in order, and written compactly: kept as they are.
  const std::string current =
      R"({"updatedAt":"u","name":"Then","id":"w","createdAt":"c","schemaVersion":37})";
  snapshot(folder, "a.json.gz", current);
  auto same = prepare_world_snapshot_restore(folder / "world.json", "a.json.gz");
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(same->bytes, current);
  EXPECT_EQ(same->world.name, "Then");
  EXPECT_EQ(same->snapshot_sha256, content_hash_hex(current));

  const std::string older = R"({"updatedAt":"u","name":"Old","id":"w","createdAt":"c","schemaVersion":12})";
  snapshot(folder, "b.json.gz", older);
  auto raised = prepare_world_snapshot_restore(folder / "world.json", "b.json.gz");
  ASSERT_TRUE(raised) << raised.error();
  EXPECT_EQ(raised->bytes,
            "{\n  \"createdAt\": \"c\",\n  \"id\": \"w\",\n  \"name\": \"Old\",\n  \"schemaVersion\": 37,\n  "
            "\"updatedAt\": \"u\"\n}");
  EXPECT_EQ(raised->world.schema_version, 37u);
  EXPECT_EQ(raised->snapshot_sha256, content_hash_hex(older));
  EXPECT_EQ(read_text(folder / "world.json"), kCurrent);
}

// The World as it is now is kept before it is replaced; when that safety copy cannot be written,
// the restore stops and the current World keeps its bytes rather than being lost, whatever its
// size (one past the 64 MB read for a stored record, padded with white space).
TEST_F(WorldRestoreTest, ARestoreWithoutASafetyCopyOfTheCurrentWorldStops) {
  const fs::path folder = root() / "Marches";
  for (const std::size_t padding : {std::size_t{0}, size_cap(FileKind::Record) + 1}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string current = kCurrent + std::string(padding, ' ');
    write_text(folder / "world.json", current);
    snapshot(folder, "a.json.gz",
             R"({"id":"w","name":"Then","createdAt":"c","updatedAt":"u","schemaVersion":37})");
    auto review = compute_world_restore_review(folder / "world.json", "a.json.gz");
    ASSERT_TRUE(review) << review.error();
    // While the safety copy is written, its folder is moved away and a file takes its name: the
    // copy cannot be put in place.
    static fs::path history;
    history = folder / "world-snapshots";
    set_storage_step_hook([](const char* step) {
      if (std::string_view(step) != "atomic:created" || !fs::is_directory(history)) return;
      fs::rename(history, history.parent_path() / "moved-away");
      std::ofstream(history) << "in the way";
    });
    auto restored = write_restored_world_snapshot(folder / "world.json", "a.json.gz", *review);
    set_storage_step_hook(nullptr);
    ASSERT_FALSE(restored) << padding;
    EXPECT_EQ(
        restored.error().rfind("The World was not restored, because a safety copy of the current World could "
                               "not be kept (",
                               0),
        0u)
        << restored.error();
    EXPECT_TRUE(read_text(folder / "world.json") == current) << padding;
  }
  fs::remove_all(folder);
}

TEST_F(WorldRestoreTest, ASnapshotThatCannotGoBackIsRefused) {
  const fs::path book = make_project();
  write_text(book / "world.json", kCurrent);
  const struct {
    const char* what;
    std::string snapshot;
    std::string refusal;
  } cases[] = {
      {"a null branch identity",
       R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u","experimentalBranch":null})",
       "Invalid World branch identity: "},
      {"another branch's World",
       R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u","experimentalBranch":{"id":"b","name":"B","baseBookId":"x","baseWorldId":"y"}})",
       "The World origin does not match this book. Restore it into its matching branch."},
      {"no World", R"({"id":"w"})",
       "This snapshot appears to be damaged and cannot be restored. Your current world has not been "
       "changed."},
      {"two entries of one identity",
       R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u","entities":[{"id":"a","kind":"k","name":"A"},)"
       R"({"id":"a","kind":"k","name":"B"}]})",
       "World identities need repair before writing: \"/entities: a\""},
  };
  for (const auto& c : cases) {
    snapshot(book, "s.json.gz", c.snapshot);
    auto prepared = prepare_world_snapshot_restore(book / "world.json", "s.json.gz");
    ASSERT_FALSE(prepared) << c.what;
    EXPECT_EQ(prepared.error().rfind(c.refusal, 0), 0u) << c.what << ": " << prepared.error();
  }
  // The snapshot is read by the history's own reader, with its texts.
  auto outside = prepare_world_snapshot_restore(book / "world.json", "../world.json.gz");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "That snapshot name is not valid.");
  auto gone = prepare_world_snapshot_restore(book / "world.json", "gone.json.gz");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "That snapshot could not be found. It may have been removed.");
  // A newer World on disk is never replaced.
  write_text(book / "world.json",
             R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u","schemaVersion":38})");
  snapshot(book, "s.json.gz", kCurrent);
  auto newer = prepare_world_snapshot_restore(book / "world.json", "s.json.gz");
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().rfind("Unsupported World schema version.", 0), 0u) << newer.error();
}

// A branch's World keeps the branch's identity whatever the snapshot carries.
class BranchWorldRestoreTest : public BranchTest {};

TEST_F(BranchWorldRestoreTest, ASnapshotWithoutTheIdentityGoesBackWithTheBranchs) {
  const auto created = branch_ok(make_book());
  const fs::path copy = created.project_path;
  auto current = json::parse(read_text(copy / "world.json"));
  ASSERT_TRUE(current) << current.error();
  const json::Value* identity = current->find("experimentalBranch");
  ASSERT_NE(identity, nullptr);
  const json::Value kept = *identity;
  json::Value plain = *current;
  plain.as_object().erase("experimentalBranch");
  plain.as_object().insert_or_assign("schemaVersion", json::Value(37ull));
  const std::string snapshot_text = json::write_compact(plain);
  fs::create_directories(copy / "world-snapshots");
  write_text(copy / "world-snapshots" / "s.json.gz", gzip_bytes(snapshot_text).value());

  auto prepared = prepare_world_snapshot_restore(copy / "world.json", "s.json.gz");
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->snapshot_sha256, content_hash_hex(snapshot_text));
  auto written = json::parse(prepared->bytes);
  ASSERT_TRUE(written) << written.error();
  const json::Value* stamped = written->find("experimentalBranch");
  ASSERT_NE(stamped, nullptr);
  EXPECT_EQ(*stamped, kept);
  for (const char* key : {"id", "name", "baseBookId", "baseWorldId"}) EXPECT_NE(stamped->find(key), nullptr);
  // Written in the normalised form.
  EXPECT_EQ(prepared->bytes, json::write_pretty(*written));
}

}  // namespace
}  // namespace sorvel::persistence::testing
