// The recovery copies of a book seen as its versions: listed beside its snapshots, read back,
// and put back through the crash-safe replacement, which keeps the version left behind in turn;
// and the staging copy that proves a copied-back book faithful.
#include "src/persistence/cloud/update/cloud_recovery_versions.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/archive/cloud_recovered_copy.hpp"
#include "src/persistence/cloud/series/cloud_series_package.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace ca = sorvel::persistence::cloud_archive;
namespace cu = sorvel::persistence::cloud_update;
namespace cs = sorvel::persistence::cloud_series;

// Runs a real book folder through cloud replacement and back, and checks what stays on disk at
// each step. A replacement packs a changed copy of the book into a zip and swaps it in, and the
// old state is kept as a recovery copy whose path comes back. Tests turn that path into a version
// string, then list, resolve or restore it. Replacing and restoring both take a fingerprint of the
// book as it stands, so it has to be computed after the last change to the folder. The series
// tests repeat the round trip with a registry and a shared World.
class CloudRecoveryVersions : public CloudBookTest {
 protected:
  // Replaces the book by a copy of itself whose notes read `text`; answers the kept copy's path.
  fs::path update_to(const std::string& text) {
    // The counter gives each update its own parent folder, so a second call does not copy into the
    // leftovers of the first, while the book keeps its folder name.
    const fs::path other = root() / ("incoming-" + std::to_string(++updates_)) / book_.filename();
    fs::create_directories(other.parent_path());
    fs::copy(book_, other, fs::copy_options::recursive);
    write_text(other / "notes" / "ideas.txt", text);
    // The zip lies beside the copied book, not inside it, so the archive cannot take itself in.
    const fs::path zip = other.parent_path() / "snapshot.zip";
    EXPECT_TRUE(ca::write_cloud_archive(other, zip).ok());
    auto replaced = cu::replace_local_book(book_, zip, false, project_id(), fingerprint(), "pre-cloud-update");
    EXPECT_TRUE(replaced.ok()) << (replaced.ok() ? "" : replaced.error());
    // A failed replacement gives an empty path. The checks here are EXPECT because ASSERT needs a
    // function that returns void, so a caller that goes on to use the path should test it for
    // emptiness.
    return replaced.ok() ? replaced->backup_path : fs::path();
  }
  std::string fingerprint() {
    auto value = ca::local_book_fingerprint(book_);
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : std::string();
  }
  // The identifier is the name of the copy's folder without its extension: a copy "ab.bookproj"
  // becomes "cloud-recovery:ab".
  static std::string version_of(const fs::path& copy) { return "cloud-recovery:" + copy.stem().string(); }
  int updates_ = 0;
};

TEST_F(CloudRecoveryVersions, CopiesAreListedReadAndPutBackKeepingTheVersionLeft) {
  // Comes before the general snapshot calls below, which are expected to show the recovery copies
  // too. The tests that call the recovery functions directly do without it.
  cu::install_recovery_versions();
  const fs::path first = update_to("Second thoughts.\n");  // holds the original notes
  // Each copy holds the text from before its update: the first "A dragon, perhaps.", this one
  // "Second thoughts.", while the live book now reads "Third thoughts.".
  update_to("Third thoughts.\n");
  auto listed = list_book_snapshots(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  // Fatal on purpose, since entries 0 and 1 are indexed below.
  ASSERT_EQ(listed->size(), 2u);
  for (const auto& entry : *listed) {
    EXPECT_EQ(entry.reason, "pre-cloud-update");
    EXPECT_EQ(entry.content_hash, "");
    EXPECT_NE(entry.created_at.find("+00:00"), std::string::npos) << entry.created_at;
  }
  // Newest first. Comparing as text works because the times share one format and offset, and
  // equality is allowed because two quick updates may carry the same time.
  EXPECT_GE((*listed)[0].created_at, (*listed)[1].created_at);
  EXPECT_EQ((*listed)[1].file, version_of(first));

  auto read = read_book_snapshot_or_recovery(book_, version_of(first));
  ASSERT_TRUE(read.ok()) << read.error();

  // A stale fingerprint changes nothing.
  auto refused = cu::restore_recovery_version(book_, version_of(first), "0000");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "Local files changed during the Cloud update. Review the local version and try again");
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "Third thoughts.\n");

  // The refused attempt left the book alone, so a fingerprint taken now matches and the same
  // version goes through.
  auto restored = cu::restore_recovery_version(book_, version_of(first), fingerprint());
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->path, book_.string());
  EXPECT_EQ(restored->manifest.project_id, project_id());
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  EXPECT_TRUE(fs::exists(first / "notes" / "ideas.txt"));  // copied back, not moved

  auto after = cu::list_recovery_versions(book_);
  ASSERT_TRUE(after.ok()) << after.error();
  // Two copies from the updates and one from the restore; the refused attempt added none.
  ASSERT_EQ(after->size(), 3u);
  int kept_by_restore = 0;
  // Each comparison adds 0 or 1, so the sum counts the entries the restore made.
  for (const auto& entry : *after) kept_by_restore += entry.reason == "pre-cloud-restore";
  EXPECT_EQ(kept_by_restore, 1);
  // Goes through the JSON text and back, so the count below is of the keys that are actually
  // written.
  auto answer = json::parse(json::write_compact(*restored));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->as_object().size(), 3u);  // path, manifest, book
}

TEST_F(CloudRecoveryVersions, IdentifiersOtherThanTheCanonicalOneAreRefused) {
  const fs::path copy = update_to("Later.\n");
  const std::string id = copy.stem().string();
  std::string upper = id;
  // The cast to unsigned char is required: std::toupper is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<std::string, std::string> cases[] = {
      {"cloud-recovery:", "Invalid recovery version"},
      {"cloud-recovery:" + upper, "Invalid recovery version"},
      {"cloud-recovery:{" + id + "}", "Invalid recovery version"},
      {"2026-01-01T00-00-00.000Z-manual.json.gz", "Invalid recovery version"},
      {"cloud-recovery:00000000-0000-4000-8000-000000000000", "This recovery version could not be found"},
  };
  // The first four are refused for their form: empty, upper case, in braces, or a snapshot's file
  // name. The last is well formed, so it gets as far as the lookup and fails there with a
  // different message.
  for (const auto& [version, message] : cases) {
    auto resolved = cu::resolve_recovery_version(book_, version);
    ASSERT_FALSE(resolved.ok()) << version;
    EXPECT_EQ(resolved.error(), message) << version;
  }
  // The same identifier in its own spelling resolves, so the refusals above come from how it was
  // written and not from a missing copy.
  EXPECT_TRUE(cu::resolve_recovery_version(book_, version_of(copy)).ok());
}

TEST_F(CloudRecoveryVersions, CopyRecordsAreReadWithinTheirLimitOrTheFolderTimeStandsIn) {
  const fs::path copy = update_to("Later.\n");
  // The record sits beside the copy under the same stem: "ab.json" for "ab.bookproj".
  const fs::path record = fs::path(copy).replace_extension(".json");
  // Padded to exactly the limit with spaces after the object: still read.
  std::string text = read_text(record);
  // The subtraction is unsigned, so this relies on the record being no longer than the limit; a
  // longer one would wrap to a huge count.
  text.append(cu::kLargestCopyRecord - text.size(), ' ');
  write_text(record, text);
  auto listed = cu::list_recovery_versions(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->at(0).reason, "pre-cloud-update");
  // One byte over the limit. The whole listing fails, rather than leaving out the one entry.
  write_text(record, text + " ");
  listed = cu::list_recovery_versions(book_);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "Invalid recovery metadata");

  fs::remove(record);
  listed = cu::list_recovery_versions(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  // With no record to name a reason, the entry falls back to this one.
  EXPECT_EQ(listed->at(0).reason, "pre-cloud-update-conflict");
  // The folder's time is not known in advance, so only the century and the offset are checked.
  EXPECT_EQ(listed->at(0).created_at.substr(0, 2), "20");
  EXPECT_NE(listed->at(0).created_at.find("+00:00"), std::string::npos);

  // Whether a record is there follows links: a link to nothing is no record, a link to a record is
  // refused as it stands.
  fs::create_symlink(root() / "nowhere.json", record);
  listed = cu::list_recovery_versions(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->at(0).reason, "pre-cloud-update-conflict");
  // Removes the link itself, not what it points to, and frees the name for the next link.
  fs::remove(record);
  // The same text was accepted above as a plain file, so the refusal that follows is due to the
  // link alone.
  write_text(root() / "elsewhere.json", text);
  fs::create_symlink(root() / "elsewhere.json", record);
  listed = cu::list_recovery_versions(book_);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "Invalid recovery metadata");
}

// The saved series link beside a copy is looked for following links: a link to nothing means the
// book was in no series, and the copy is put back as it is.
TEST_F(CloudRecoveryVersions, ASavedSeriesLinkThatLeadsNowhereCountsAsNone) {
  const fs::path copy = update_to("Later.\n");
  // Takes the place where a copy's series World would be saved: "ab.series-world" beside
  // "ab.bookproj".
  fs::create_directory_symlink(root() / "gone", fs::path(copy).replace_extension(".series-world"));
  auto restored = cu::restore_recovery_version(book_, version_of(copy), fingerprint());
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  EXPECT_FALSE(fs::exists(book_ / cs::kWorldMarker));
  EXPECT_FALSE(fs::exists(book_ / cs::kMemberMarker));
}

TEST_F(CloudRecoveryVersions, ABookWithoutCopiesListsNoneAndAFileInTheWayIsRefused) {
  // Having no recovery folder yet is an ordinary state: the answer is an empty list, not an error.
  auto none = cu::list_recovery_versions(book_);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
  write_text(book_.parent_path() / ".sorvel-cloud-backups", "not a folder");
  auto refused = cu::list_recovery_versions(book_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The Cloud recovery location is not a regular folder");
}

TEST_F(CloudRecoveryVersions, TheStagingCopyIsFaithfulAndRefusesAnotherBookOrALink) {
  // Gives the book a cache folder, so that its absence from the staging copy below proves it was
  // left out.
  fs::create_directories(book_ / "cache");
  write_text(book_ / "cache" / "thumbnail.bin", "scratch");
  const fs::path staging = root() / "staging";
  auto wrong = ca::copy_recovered_cloud_book(book_, staging, "another-book");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().detail, "Recovery book identity changed");
  // The refusal leaves no recovered folder behind, so the same staging folder serves the next
  // call.
  EXPECT_FALSE(fs::exists(staging / ca::kRecoveredFolderName));

  auto copied = ca::copy_recovered_cloud_book(book_, staging, project_id());
  ASSERT_TRUE(copied.ok()) << copied.error().detail;
  EXPECT_EQ(copied->path, staging / ca::kRecoveredFolderName);
  EXPECT_EQ(read_text(copied->path / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  EXPECT_FALSE(fs::exists(copied->path / "cache"));

  const fs::path linked = root() / "linked";
  fs::create_directories(linked);
  // The target does not exist, so a check that follows links would find nothing here. The refusal
  // shows that the link itself is noticed.
  fs::create_directory_symlink(root() / "elsewhere", linked / ca::kRecoveredFolderName);
  auto refused = ca::copy_recovered_cloud_book(book_, linked, project_id());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().detail, "Cloud staging folder cannot be a symbolic link.");
}

// A book of a series whose cloud update brought a newer series World: putting back the version
// the update replaced brings back the World it had then, installed afresh beside the book.
class CloudRecoveryVersionsOfASeriesBook : public CloudRecoveryVersions {
 protected:
  static constexpr const char* kSeries = "0b8e3a52-6d1f-4c2a-9e4b-7c3d2f1a0e9b";
  static constexpr const char* kWorldJson = R"({"id":"w1","name":"Saga","createdAt":"c","updatedAt":"u"})";

  void SetUp() override {
    CloudRecoveryVersions::SetUp();
    // The registry holds the book's path as text and the tests compare it as text, so links are
    // resolved once here to settle on one spelling.
    book_ = fs::canonical(book_);
    // Placed in the root folder and not beside the book, so worlds_beside_the_book() does not
    // count it.
    world_ = root() / "Saga.sorvelworld";
    fs::create_directories(world_ / "world");
    write_text(world_ / "world.json", kWorldJson);
    write_text(world_ / "world" / "map.png", "old map");
    auto registry = series_registry_path();
    ASSERT_TRUE(registry.ok());
    registry_ = *registry;
    model::Series saga{
        kSeries, "Saga", {{book_.string(), 2, std::string("The second"), {}}}, world_.string()};
    ASSERT_TRUE(write_series_registry(registry_, {saga}).ok());
  }

  // The cloud's version of the book: other notes, and the series World with a redrawn map.
  fs::path update_from_the_cloud() {
    const fs::path other = root() / "cloud" / book_.filename();
    fs::create_directories(other.parent_path());
    fs::copy(book_, other, fs::copy_options::recursive);
    write_text(other / "notes" / "ideas.txt", "A sea serpent.\n");
    const fs::path marker = other / cs::kWorldMarker;
    fs::create_directories(marker / "world");
    // Identifier, name, position and blurb repeat what the registry already says, and "world.json"
    // is the same too, which leaves the map as the only difference in the package.
    write_text(marker / "member.json",
               std::string(R"({"id":")") + kSeries +
                   R"(","name":"Saga","position":2,"blurb":"The second","link":null})");
    write_text(marker / "world.json", kWorldJson);
    write_text(marker / "world" / "map.png", "new map");
    const fs::path zip = root() / "cloud" / "snapshot.zip";
    EXPECT_TRUE(ca::write_cloud_archive(other, zip).ok());
    auto replaced = cu::replace_local_book(book_, zip, false, project_id(), fingerprint(), "pre-cloud-update");
    EXPECT_TRUE(replaced.ok()) << (replaced.ok() ? "" : replaced.error());
    return replaced.ok() ? replaced->backup_path : fs::path();
  }

  // Reads the registry file afresh on every call, so the answer follows each update or restore. A
  // value that must outlast one has to be saved first.
  model::Series series() {
    auto list = read_series_file(registry_);
    EXPECT_TRUE(list.ok() && list->size() == 1u);
    return list.ok() && !list->empty() ? list->front() : model::Series{};
  }
  std::string map_of_series_world() {
    return read_text(fs::path(series().world_path.value_or("")) / "world" / "map.png");
  }
  std::vector<fs::path> worlds_beside_the_book() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(book_.parent_path()))
      if (entry.path().extension() == ".sorvelworld") found.push_back(entry.path());
    // Directory order is unspecified; sorting lets two listings be compared as whole vectors.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path world_, registry_;
};

TEST_F(CloudRecoveryVersionsOfASeriesBook, PuttingBackTheReplacedVersionBringsBackItsSeriesWorld) {
  const fs::path before_update = update_from_the_cloud();
  ASSERT_FALSE(before_update.empty());
  // Saved now because the restore points the registry at another World.
  const std::string cloud_world = series().world_path.value_or("");
  EXPECT_EQ(map_of_series_world(), "new map");
  // The update stored the World it replaced beside the copy, in the same marker layout a book
  // carries.
  EXPECT_EQ(read_text(fs::path(before_update).replace_extension(".series-world") / cs::kWorldMarker /
                      "world" / "map.png"),
            "old map");

  auto restored = cu::restore_recovery_version(book_, version_of(before_update), fingerprint());
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  const model::Series saga = series();
  ASSERT_EQ(saga.books.size(), 1u);
  EXPECT_EQ(saga.books[0].project_path, book_.string());
  EXPECT_EQ(saga.books[0].position, 2u);
  EXPECT_EQ(saga.books[0].blurb, std::optional<std::string>("The second"));
  // The saved World, installed as a new folder; the two it has had stay as they were.
  ASSERT_TRUE(saga.world_path.has_value());
  EXPECT_NE(*saga.world_path, world_.string());
  EXPECT_NE(*saga.world_path, cloud_world);
  EXPECT_EQ(map_of_series_world(), "old map");
  EXPECT_EQ(read_text(world_ / "world" / "map.png"), "old map");
  EXPECT_EQ(read_text(fs::path(cloud_world) / "world" / "map.png"), "new map");
  EXPECT_EQ(worlds_beside_the_book().size(), 2u);  // the cloud's and the one put back
  // The book carries what the registry says of it, so a reopen keeps it as it is.
  auto carried = cs::read_series_markers(book_);
  auto recorded = cs::collect_series_package(registry_, book_);
  ASSERT_TRUE(carried.ok() && carried->has_value()) << (carried.ok() ? "no marker" : carried.error());
  ASSERT_TRUE(recorded.ok() && recorded->has_value());
  EXPECT_TRUE(cs::same_series_package(**carried, **recorded));
  // No unfinished replacement is left for the next opening to deal with.
  EXPECT_TRUE(ensure_no_pending_recovery(book_).ok());

  // The version the restore left behind is kept with the cloud's World beside it.
  auto versions = cu::list_recovery_versions(book_);
  ASSERT_TRUE(versions.ok()) << versions.error();
  fs::path left_behind;
  // The prefix "cloud-recovery:" is 15 characters long, so substr(15) leaves the bare identifier,
  // from which the copy's folder name is rebuilt.
  for (const auto& entry : *versions)
    if (entry.reason == "pre-cloud-restore")
      left_behind = before_update.parent_path() / (entry.file.substr(15) + ".bookproj");
  ASSERT_FALSE(left_behind.empty());
  EXPECT_EQ(read_text(fs::path(left_behind).replace_extension(".series-world") / cs::kWorldMarker / "world" /
                      "map.png"),
            "new map");
}

TEST_F(CloudRecoveryVersionsOfASeriesBook, AVersionWhoseSavedWorldIsGoneIsRefusedAndNothingChanges) {
  const fs::path before_update = update_from_the_cloud();
  ASSERT_FALSE(before_update.empty());
  // Only the marker inside goes; the ".series-world" folder stays. That is what sets this apart
  // from a link to nowhere, which counts as no series: here a World was saved, and its loss stops
  // the restore.
  fs::remove_all(fs::path(before_update).replace_extension(".series-world") / cs::kWorldMarker);
  // The state to compare with is taken after the marker is removed and before the attempt, so any
  // difference would come from the restore.
  const std::string registry_text = read_text(registry_);
  const auto worlds = worlds_beside_the_book();
  const std::string notes = read_text(book_ / "notes" / "ideas.txt");
  auto versions = cu::list_recovery_versions(book_);
  ASSERT_TRUE(versions.ok());

  auto refused = cu::restore_recovery_version(book_, version_of(before_update), fingerprint());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The saved series World is missing");
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), notes);
  EXPECT_EQ(read_text(registry_), registry_text);
  EXPECT_EQ(worlds_beside_the_book(), worlds);
  EXPECT_TRUE(ensure_no_pending_recovery(book_).ok());
  auto after = cu::list_recovery_versions(book_);
  ASSERT_TRUE(after.ok());
  // The refusal comes without keeping another copy of the current book.
  EXPECT_EQ(after->size(), versions->size());
  EXPECT_TRUE(fs::exists(before_update / "notes" / "ideas.txt"));
}

}  // namespace
}  // namespace sorvel::persistence::testing
