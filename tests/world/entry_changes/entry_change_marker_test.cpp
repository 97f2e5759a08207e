// The recovery markers of an entry merge or deletion as a damaged disk or a hostile hand leaves
// them: a marker that cannot be trusted is refused and kept as it is, nothing of the World or its
// books is lost, and nothing is written in a folder that is not one of the owners really found.
#include <gtest/gtest.h>

#include <thread>

#include "json/text.hpp"

#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/entry_changes/world_merge_recovery.hpp"
#include "tests/world/entry_changes/entry_change_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

namespace p = sorvel::persistence;

constexpr const char* kMarker = ".world-entry-merge-recovery.json";
constexpr const char* kOwnersChanged =
    "Entry merge recovery owners changed. Restore their original paths and scope; backups retained.";

class EntryChangeMarkers : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    world_folder_ = root() / "shelf/Saga.sorvelworld";
    fs::create_directories(world_folder_);
    write_text(world_file(), referencing_world());
    std::vector<model::Series> series(1);
    series[0].id = "s1";
    series[0].name = "Saga";
    series[0].world_path = world_folder_.string();
    for (int i = 0; i < 2; ++i) {
      const std::string title = "Book " + std::to_string(i + 1);
      books_.push_back(make_project(title, linked_book_text("book-" + std::to_string(i + 1), title)));
      series[0].books.push_back(
          {books_.back().string(), static_cast<std::uint32_t>(i), std::nullopt, std::nullopt});
    }
    write_series(series);
    // A folder a marker might name instead, holding a World of its own.
    decoy_ = root() / "elsewhere/Decoy.sorvelworld";
    fs::create_directories(decoy_);
    write_text(decoy_ / "world.json", referencing_world());
  }
  fs::path world_file() const { return world_folder_ / "world.json"; }

  // Every file of the World, the books and the decoy folder, with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const fs::path& folder : {world_folder_, decoy_, books_[0], books_[1]})
      for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out[entry.path().string()] = read_text(entry.path());
    return out;
  }

  // The marker an apply would write now, as the owners really are.
  model::EntryMergeRecoveryRecord genuine() {
    auto registry = p::series_registry_path();
    EXPECT_TRUE(registry);
    auto inspection = p::read_world_with_owner(world_file(), *registry);
    EXPECT_TRUE(inspection) << inspection.error();
    auto marker = p::write_entry_merge_markers(*inspection);
    EXPECT_TRUE(marker) << marker.error();
    return *marker;
  }

  std::string history_error() {
    return error(call("world_entry_merge_history", R"({"worldFile":)" + quoted(world_file().string()) + "}"));
  }

  fs::path world_folder_, decoy_;
  std::vector<fs::path> books_;
};

TEST_F(EntryChangeMarkers, AMarkerThatCannotBeReadIsRefusedAndKeptAsItIs) {
  const std::string uuid = "0f8a3b1e-2c4d-4e5f-8a6b-7c8d9e0f1a2b";
  const std::string roots = R"({"world":)" + quoted(world_folder_.string()) + "}";
  const auto record = [&](const std::string& version, const std::string& id, const std::string& world_id,
                          const std::string& the_roots) {
    return R"({"version":)" + version + R"(,"id":)" + quoted(id) + R"(,"roots":)" + the_roots +
           R"(,"worldId":)" + quoted(world_id) + R"(,"bookIds":{}})";
  };
  std::string oversized = record("1", uuid, "w1", roots);
  oversized.append(1'048'577 - oversized.size(), ' ');
  const struct {
    const char* what;
    std::string text;
    std::string message;  // empty: the reader's own words
  } cases[] = {
      {"one byte past the 1 MiB limit", oversized, "Invalid entry merge recovery marker."},
      {"a later version", record("2", uuid, "w1", roots), "Invalid entry merge recovery identity."},
      {"an identity that is no UUID", record("1", "merge-1", "w1", roots), "Invalid entry merge recovery identity."},
      {"a blank World identity", record("1", uuid, "  ", roots), "Invalid entry merge recovery identity."},
      // The World file is resolved below the "world" root, and that refusal is answered as it is.
      {"no World folder among its roots", record("1", uuid, "w1", "{}"), "Unknown transaction owner"},
      {"a World root that climbs out of its folder",
       record("1", uuid, "w1", R"({"world":)" + quoted(world_folder_.string() + "/../Saga.sorvelworld") + "}"),
       "Transaction owner root is not canonical"},
      // The file is parsed first, so the reader's words carry no line and column.
      {"a key of its own", record("1", uuid, "w1", roots).insert(1, R"("extra":1,)"),
       "unknown field `extra`, expected one of `version`, `id`, `roots`, `worldId`, `bookIds`"},
      {"a root that is a number", record("1", uuid, "w1", R"({"world":1})"),
       "invalid type: integer `1`, expected path string"},
      {"the five values by position", R"([1,")" + uuid + R"(",{"world":7},"w1",{}])",
       "invalid type: integer `7`, expected path string"},
      {"no JSON at all", "{\"version\":1,", ""},
  };
  const auto before = files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path marker = world_folder_ / kMarker;
    write_text(marker, c.text);
    auto recovered = p::recover_entry_merge(world_folder_);
    ASSERT_FALSE(recovered);
    if (!c.message.empty()) {
      EXPECT_EQ(recovered.error(), c.message);
    }
    EXPECT_FALSE(recovered.error().empty());
    // The World stays closed to changes while the marker is there, and says why.
    EXPECT_EQ(history_error(), recovered.error());
    EXPECT_EQ(read_text(marker), c.text);
    fs::remove(marker);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(EntryChangeMarkers, TheGateReadsTheMarkerAndLetsOnlyAnEqualOnePassOnTheRecoveringThread) {
  constexpr const char* kPending =
      "Reopen an affected book or World to finish pending entry merge recovery before editing.";
  const fs::path marker_file = world_folder_ / kMarker;
  const auto gate = [](const fs::path& folder) {
    auto passed = p::check_entry_merge_pending(folder);
    return passed ? std::string() : passed.error();
  };
  // A marker the reader refuses is refused in the reader's words, not as a pending change.
  write_text(marker_file, std::string(1'048'577, ' '));
  EXPECT_EQ(gate(world_folder_), "Invalid entry merge recovery marker.");
  write_text(marker_file, R"({"version":2,"id":"0f8a3b1e-2c4d-4e5f-8a6b-7c8d9e0f1a2b","roots":{},"worldId":"w","bookIds":{}})");
  EXPECT_EQ(gate(world_folder_), "Invalid entry merge recovery identity.");
  fs::remove(marker_file);
  EXPECT_EQ(gate(world_folder_), "");

  // The same marker written in other bytes (pretty, not compact) is still the same marker.
  const model::EntryMergeRecoveryRecord marker = genuine();
  write_text(marker_file, json::write_pretty(marker));
  EXPECT_EQ(gate(world_folder_), kPending);
  model::EntryMergeRecoveryRecord other = marker;
  other.id = "0f8a3b1e-2c4d-4e5f-8a6b-7c8d9e0f1a2b";
  p::begin_recovering(other);
  EXPECT_EQ(gate(world_folder_), kPending);
  p::begin_recovering(marker);
  EXPECT_EQ(gate(world_folder_), "");
  EXPECT_EQ(gate(books_[0]), "");
  std::string elsewhere;
  std::thread([&] { elsewhere = gate(world_folder_); }).join();
  EXPECT_EQ(elsewhere, kPending);
  p::end_recovering();
  EXPECT_EQ(gate(world_folder_), kPending);
}

TEST_F(EntryChangeMarkers, AMarkerNamingOtherFoldersWritesNothingAnywhere) {
  const auto before = files();
  model::EntryMergeRecoveryRecord real = genuine();
  const std::string real_text = json::write_compact(real);
  for (const fs::path& folder : {world_folder_, books_[0], books_[1]}) fs::remove(folder / kMarker);

  // Each tampered marker is laid in the World's folder alone, with a journal beside the folder it
  // names, so that a recovery trusting it would have something to roll forward there.
  model::EntryMergeRecoveryRecord to_decoy = real;
  to_decoy.roots["world"] = decoy_.string();
  model::EntryMergeRecoveryRecord extra_book = real;
  extra_book.roots["book-zz"] = decoy_.string();
  extra_book.book_ids["book-zz"] = "book-1";
  model::EntryMergeRecoveryRecord other_world = real;
  other_world.world_id = "w2";
  model::EntryMergeRecoveryRecord lost_book = real;
  lost_book.book_ids.erase(lost_book.roots.begin()->first);
  lost_book.roots.erase(lost_book.roots.begin());
  const std::pair<const char*, model::EntryMergeRecoveryRecord> cases[] = {
      {"the World's root moved to another folder", to_decoy},
      {"a book that is not an owner", extra_book},
      {"another World's identity", other_world},
      {"an owning book left out", lost_book},
  };
  for (const auto& [what, marker] : cases) {
    SCOPED_TRACE(what);
    const std::string text = json::write_compact(marker);
    write_text(world_folder_ / kMarker, text);
    fs::create_directories(decoy_ / (".world-entry-merge-" + marker.id));
    const auto seen = files();
    auto recovered = p::recover_entry_merge(world_folder_);
    ASSERT_FALSE(recovered);
    EXPECT_EQ(recovered.error(), kOwnersChanged);
    EXPECT_EQ(read_text(world_folder_ / kMarker), text);
    EXPECT_EQ(files(), seen);
    fs::remove(world_folder_ / kMarker);
    fs::remove_all(decoy_ / (".world-entry-merge-" + marker.id));
    EXPECT_FALSE(fs::exists(decoy_ / kMarker));
  }
  EXPECT_EQ(files(), before);
  EXPECT_NE(real_text, "");
}

TEST_F(EntryChangeMarkers, MarkersThatDisagreeAreKeptAndMarkersLeftAfterTheJournalAreCleared) {
  const auto before = files();
  // One book's marker was changed after the apply wrote them all: the recovery of the others
  // meets it and stops; that book's own points elsewhere and is refused; every marker is kept.
  model::EntryMergeRecoveryRecord real = genuine();
  model::EntryMergeRecoveryRecord changed = real;
  changed.roots["world"] = decoy_.string();
  write_text(books_[1] / kMarker, json::write_compact(changed));
  auto recovered = p::recover_entry_merge(world_folder_);
  ASSERT_FALSE(recovered);
  // The owner inspection recovers nothing: the other marker is met by the gate of its book.
  EXPECT_EQ(recovered.error(), "Reopen an affected book or World to finish pending entry merge recovery before editing.");
  recovered = p::recover_entry_merge(books_[1]);
  ASSERT_FALSE(recovered);
  EXPECT_EQ(recovered.error(), kOwnersChanged);
  for (const fs::path& folder : {world_folder_, books_[0], books_[1]}) EXPECT_TRUE(fs::exists(folder / kMarker));
  EXPECT_EQ(read_text(books_[1] / kMarker), json::write_compact(changed));
  EXPECT_FALSE(fs::exists(decoy_ / kMarker));

  // The journal folder exists and one owner has lost its marker: refused, the rest kept.
  write_text(books_[1] / kMarker, json::write_compact(real));
  fs::remove(books_[0] / kMarker);
  auto journal = p::entry_merge_transaction_folder(real);
  ASSERT_TRUE(journal);
  fs::create_directories(*journal);
  recovered = p::recover_entry_merge(world_folder_);
  ASSERT_FALSE(recovered);
  EXPECT_EQ(recovered.error(), "An affected owner is missing its entry merge recovery marker; backups retained.");
  EXPECT_TRUE(fs::exists(world_folder_ / kMarker));
  EXPECT_TRUE(fs::exists(books_[1] / kMarker));

  // With the journal gone the change was finished: the markers left are cleared, the World opens,
  // and the temporary of an interrupted marker write stops nothing.
  fs::remove_all(*journal);
  write_text(books_[0] / ".entry-merge-marker-5d1f3c2a-6b7e-4f80-9a1b-2c3d4e5f6a7b", json::write_compact(real));
  recovered = p::recover_entry_merge(books_[1]);
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_TRUE(*recovered);
  for (const fs::path& folder : {world_folder_, books_[0], books_[1]}) EXPECT_FALSE(fs::exists(folder / kMarker));
  ok(call("world_entry_merge_history", R"({"worldFile":)" + quoted(world_file().string()) + "}"));
  fs::remove(books_[0] / ".entry-merge-marker-5d1f3c2a-6b7e-4f80-9a1b-2c3d4e5f6a7b");
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace sorvel::commands::testing
