// The series package that travels with a cloud book: collected from the registry, carried in a
// marker folder, and put back into this device's series registry with its shared World.
#include "src/persistence/cloud/series/cloud_series_package.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "json/text.hpp"
#include "src/persistence/cloud/series/series_membership_restore.hpp"
#include "src/persistence/series/series_list.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace cs = sorvel::persistence::cloud_series;

constexpr const char* kSeriesId = "7A1C2F0E-8A43-4C1E-9D55-0F6B7E1A2B3C";
constexpr const char* kSeriesLower = "7a1c2f0e-8a43-4c1e-9d55-0f6b7e1a2b3c";
constexpr const char* kWorldJson = R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u"})";

class CloudSeriesPackage : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    book_ = root() / "here" / "Tales.bookproj";
    fs::create_directories(book_);
    world_ = root() / "Tides.sorvelworld";
    fs::create_directories(world_ / "world" / "maps");
    write_text(world_ / "world.json", kWorldJson);
    write_text(world_ / "world" / "maps" / "coast.png", "coast-bytes");
    registry_ = root() / "series.json";
  }

  void register_series(bool with_world, const std::string& book_path, const char* id = kSeriesLower) {
    model::Series series{id, "Tides", {{book_path, 3, std::string("A blurb"), std::nullopt}}, std::nullopt};
    if (with_world) series.world_path = world_.string();
    ASSERT_TRUE(write_series_registry(registry_, {series}).ok());
  }

  std::vector<model::Series> registry() {
    auto list = read_series_file(registry_);
    EXPECT_TRUE(list.ok());
    return list ? *list : std::vector<model::Series>{};
  }

  // Carries the book's package into `folder` as a restored book would.
  void carry_package_into(const fs::path& folder) {
    auto package = cs::collect_series_package(registry_, book_);
    ASSERT_TRUE(package.ok()) << package.error();
    ASSERT_TRUE(package->has_value());
    ASSERT_TRUE(cs::write_series_files(folder / cs::series_marker_folder_name(**package), **package).ok());
  }

  fs::path book_, world_, registry_;
};

TEST_F(CloudSeriesPackage, PackageHoldsMembershipWorldAndMediaUnderTheRightMarker) {
  register_series(true, book_.string(), kSeriesId);  // the record carries the id in lower case
  auto package = cs::collect_series_package(registry_, book_);
  ASSERT_TRUE(package.ok()) << package.error();
  ASSERT_TRUE(package->has_value());
  std::vector<std::string> names;
  for (const auto& [name, source] : **package) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"member.json", "world.json", "world/maps/coast.png"}));
  EXPECT_EQ(*(*package)->at("member.json").bytes,
            std::string(R"({"id":")") + kSeriesLower +
                R"(","name":"Tides","position":3,"blurb":"A blurb","link":null})");
  EXPECT_EQ(cs::series_marker_folder_name(**package), ".sorvel-series-world-v1");

  auto sizes = cs::list_series_package_sizes(registry_, book_);
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  ASSERT_EQ(sizes->size(), 3u);
  EXPECT_EQ((*sizes)[2], (std::pair<std::string, std::uint64_t>{"world/maps/coast.png", 11}));

  // Written out and read back from the marker, it is the same package.
  carry_package_into(root() / "carried");
  auto read = cs::read_series_markers(root() / "carried");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_TRUE(read->has_value());
  EXPECT_TRUE(cs::same_series_package(**package, **read));

  // A book in no series has no package and no sizes.
  register_series(false, "/elsewhere/Other.bookproj");
  auto none = cs::collect_series_package(registry_, book_);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(cs::list_series_package_sizes(registry_, book_)->empty());
}

// The series World travels as stored: what this release does not know is kept byte for byte;
// a document that is not a World, or a branch identity that does not read, is refused.
TEST_F(CloudSeriesPackage, TheSeriesWorldTravelsAsStoredOnceItReadsAsAWorld) {
  const struct {
    const char* what;
    std::string text;
    std::string error;  // empty: packed unchanged
  } cases[] = {
      {"unknown keys and a branch identity",
       R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u","later/key":{"n":1.0},)"
       R"("experimentalBranch":{"id":"b","name":"B","baseBookId":"k","baseWorldId":"w1"}})",
       ""},
      {"a branch identity that does not read",
       R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u","experimentalBranch":)"
       R"({"id":"b","name":"B","baseBookId":"k","baseWorldId":2}})",
       "Invalid World branch identity: invalid type: integer `2`, expected a string"},
      {"not a World", R"({"id":"w1","name":"Tides","createdAt":"c"})", "missing field `updatedAt`"},
  };
  register_series(true, book_.string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(world_ / "world.json", c.text);
    auto package = cs::collect_series_package(registry_, book_);
    if (!c.error.empty()) {
      ASSERT_FALSE(package.ok());
      EXPECT_EQ(package.error(), c.error);
      continue;
    }
    ASSERT_TRUE(package.ok()) << package.error();
    ASSERT_TRUE(package->has_value());
    EXPECT_EQ(*(*package)->at("world.json").bytes, c.text);
  }
}

TEST_F(CloudSeriesPackage, DamagedMarkersAreRefusedEachWithItsOwnSentence) {
  const std::string member = std::string(R"({"id":")") + kSeriesLower + R"(","name":"T","position":1})";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* error;
  } cases[] = {
      {"both markers",
       {{".sorvel-series-member-v1/member.json", member}, {".sorvel-series-world-v1/member.json", member}},
       "Conflicting Cloud series records."},
      {"stray file",
       {{".sorvel-series-member-v1/member.json", member}, {".sorvel-series-member-v1/x", "x"}},
       "Unexpected file in the Cloud series membership folder."},
      {"no record",
       {{".sorvel-series-member-v1/other/readme", ""}},
       "Unexpected file in the Cloud series membership folder."},
      {"extra key",
       {{".sorvel-series-member-v1/member.json",
         R"({"id":"7a1c2f0e-8a43-4c1e-9d55-0f6b7e1a2b3c","name":"T","position":1,"foo":1})"}},
       "Invalid Cloud series membership"},
      {"not a uuid",
       {{".sorvel-series-member-v1/member.json", R"({"id":"tides","name":"T","position":1})"}},
       "Invalid Cloud series identity"},
      {"marker is a file", {{".sorvel-series-member-v1", member}}, "Invalid Cloud series folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root() / c.what;
    for (const auto& [name, text] : c.files) {
      fs::create_directories((folder / name).parent_path());
      write_text(folder / name, text);
    }
    auto read = cs::read_series_markers(folder);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.error);
  }
  fs::create_directories(root() / "empty-marker" / ".sorvel-series-member-v1");
  auto empty = cs::read_series_markers(root() / "empty-marker");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "The Cloud series folder has no membership record.");
}

// "world.json" and "member.json" are held as bytes, so each is read only up to 32 MiB.
TEST_F(CloudSeriesPackage, TheWorldAndMembershipRecordsAreReadUpToThirtyTwoMebibytes) {
  constexpr std::uintmax_t kLimit = 33'554'432;
  const std::string too_large = "Portable World file exceeds the supported size limit or is not a regular file.";
  std::string text = kWorldJson;
  text.append(kLimit - text.size(), ' ');
  write_text(world_ / "world.json", text);
  auto at_limit = cs::read_series_world_files(world_);
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_EQ(at_limit->at("world.json").bytes->size(), kLimit);
  fs::resize_file(world_ / "world.json", kLimit + 1);
  auto over = cs::read_series_world_files(world_);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), too_large);

  const fs::path marker = root() / "big-member" / ".sorvel-series-member-v1";
  fs::create_directories(marker);
  write_text(marker / "member.json", "{}");
  fs::resize_file(marker / "member.json", kLimit + 1);
  auto member = cs::read_series_markers(root() / "big-member");
  ASSERT_FALSE(member.ok());
  EXPECT_EQ(member.error(), too_large);
}

// Neither record is opened unless it is a regular file: a pipe in its place is refused by the
// bounded read with its sentence, and nothing waits for a writer.
TEST_F(CloudSeriesPackage, ARecordThatIsNoRegularFileIsRefusedByTheBoundedRead) {
  const std::string refused = "Portable World file exceeds the supported size limit or is not a regular file.";
  fs::remove(world_ / "world.json");
  ASSERT_EQ(::mkfifo((world_ / "world.json").c_str(), 0600), 0);
  auto world = cs::read_series_world_files(world_);
  ASSERT_FALSE(world.ok());
  EXPECT_EQ(world.error(), refused);

  const fs::path marker = root() / "piped" / cs::kMemberMarker;
  fs::create_directories(marker);
  ASSERT_EQ(::mkfifo((marker / "member.json").c_str(), 0600), 0);
  auto member = cs::read_series_markers(root() / "piped");
  ASSERT_FALSE(member.ok());
  EXPECT_EQ(member.error(), refused);
}

// Whether a marker is there follows links; what is there must then be a folder as it stands.
TEST_F(CloudSeriesPackage, AMarkerLinkToNothingIsNoMarkerAndALinkToAFolderIsRefused) {
  const fs::path book = root() / "linked";
  fs::create_directories(book);
  fs::create_directory_symlink(root() / "nowhere", book / cs::kMemberMarker);
  auto none = cs::read_series_markers(book);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());

  fs::create_directories(root() / "somewhere");
  write_text(root() / "somewhere" / "member.json",
             std::string(R"({"id":")") + kSeriesLower + R"(","name":"T","position":1})");
  fs::remove(book / cs::kMemberMarker);
  fs::create_directory_symlink(root() / "somewhere", book / cs::kMemberMarker);
  auto refused = cs::read_series_markers(book);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Invalid Cloud series folder.");
}

// The registry keeps a book's folder as text, so a folder whose name is not UTF-8 is listed under
// its text form and found through it.
TEST_F(CloudSeriesPackage, ABookWhoseFolderNameIsNotTextIsFoundByItsTextForm) {
  const fs::path odd = root() / "here" / "Tales\xff.bookproj";
  fs::create_directories(odd);
  register_series(false, (root() / "here").string() + "/Tales\xef\xbf\xbd.bookproj");
  auto package = cs::collect_series_package(registry_, odd);
  ASSERT_TRUE(package.ok()) << package.error();
  ASSERT_TRUE(package->has_value());
  EXPECT_EQ(*(*package)->at("member.json").bytes,
            std::string(R"({"id":")") + kSeriesLower +
                R"(","name":"Tides","position":3,"blurb":"A blurb","link":null})");
}

// The series World folder the registry names: gone is told with the system's text, a file or a
// link in its place is unavailable, for the package and for the size report alike.
TEST_F(CloudSeriesPackage, AMissingSeriesWorldFolderIsToldWithTheSystemsText) {
  register_series(true, book_.string());
  const fs::path kept = root() / "Tides-kept";
  fs::rename(world_, kept);
  const struct {
    const char* name;
    std::function<void()> make;
    std::string text;
  } cases[] = {
      {"gone", [] {}, std::strerror(ENOENT)},
      {"file", [&] { write_text(world_, "not a World"); }, "The series World folder is unavailable."},
      {"link", [&] { fs::create_directory_symlink(kept, world_); }, "The series World folder is unavailable."},
  };
  for (const auto& c : cases) {
    fs::remove(world_);
    c.make();
    auto read = cs::read_series_world_files(world_);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error(), c.text) << c.name;
    auto sizes = cs::list_series_package_sizes(registry_, book_);
    ASSERT_FALSE(sizes.ok()) << c.name;
    EXPECT_EQ(sizes.error(), c.text) << c.name;
  }
}

// A media folder swapped for a link between the listing and the digests is not read through.
TEST_F(CloudSeriesPackage, AMediaFolderThatBecomesALinkIsNotReadThrough) {
  write_text(world_ / "world" / "a.png", "first");
  OnFirstOpen during("a.png", [&] {
    fs::rename(world_ / "world" / "maps", root() / "maps-elsewhere");
    fs::create_directory_symlink(root() / "maps-elsewhere", world_ / "world" / "maps");
  });
  auto read = cs::read_series_world_files(world_);
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("must stay inside its folder without aliases"), std::string::npos) << read.error();
}

TEST_F(CloudSeriesPackage, RestoreJoinsTheSeriesAndInstallsItsWorldOnANewDevice) {
  register_series(true, book_.string());
  const fs::path restored = root() / "there" / "Tales-1.bookproj";
  fs::create_directories(restored);
  carry_package_into(restored);
  const fs::path second = root() / "there" / "Tales-2.bookproj";
  fs::create_directories(second);
  carry_package_into(second);
  // The new device knows no series at all.
  fs::remove(registry_);
  ASSERT_TRUE(cs::restore_series_membership(registry_, restored, restored, false).ok());
  auto list = registry();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, kSeriesLower);
  ASSERT_EQ(list[0].books.size(), 1u);
  EXPECT_EQ(list[0].books[0].project_path, restored.string());
  EXPECT_EQ(list[0].books[0].blurb, "A blurb");
  ASSERT_TRUE(list[0].world_path.has_value());
  const fs::path installed = *list[0].world_path;
  EXPECT_EQ(installed.parent_path(), restored.parent_path());
  EXPECT_TRUE(installed.filename().string().starts_with(std::string(kSeriesLower) + "-"));
  EXPECT_EQ(read_text(installed / "world.json"), kWorldJson);
  EXPECT_EQ(read_text(installed / "world" / "maps" / "coast.png"), "coast-bytes");

  // A second copy with the same World only joins; the same folder twice is one entry.
  ASSERT_TRUE(cs::restore_series_membership(registry_, second, second, false).ok());
  ASSERT_TRUE(cs::restore_series_membership(registry_, second, second, true).ok());
  list = registry();
  EXPECT_EQ(list[0].books.size(), 2u);
  EXPECT_EQ(*list[0].world_path, installed.string());
  int worlds = 0;
  for (const auto& entry : fs::directory_iterator(root() / "there"))
    worlds += entry.path().extension() == ".sorvelworld";
  EXPECT_EQ(worlds, 1);
}

TEST_F(CloudSeriesPackage, ADifferentWorldHereIsReplacedOnlyForAListedBookWhenAsked) {
  register_series(true, book_.string());
  const fs::path incoming = root() / "incoming";
  fs::create_directories(incoming);
  carry_package_into(incoming);
  // The World on this device moves on after the package left.
  write_text(world_ / "world" / "maps" / "coast.png", "redrawn coast");
  const auto before = read_text(registry_);
  const std::string refused =
      "A different version of this series World is already on this device. Open its linked book and review "
      "its Cloud update first.";

  auto kept = cs::restore_series_membership(registry_, book_, incoming, false);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error(), refused);
  auto unlisted =
      cs::restore_series_membership(registry_, root() / "here" / "Other.bookproj", incoming, true);
  ASSERT_FALSE(unlisted.ok());
  EXPECT_EQ(unlisted.error(), refused);
  EXPECT_EQ(read_text(registry_), before);

  ASSERT_TRUE(cs::restore_series_membership(registry_, book_, incoming, true).ok());
  const auto list = registry();
  EXPECT_NE(*list[0].world_path, world_.string());
  EXPECT_EQ(read_text(fs::path(*list[0].world_path) / "world" / "maps" / "coast.png"), "coast-bytes");
  EXPECT_EQ(read_text(world_ / "world" / "maps" / "coast.png"), "redrawn coast");  // old World untouched
}

TEST_F(CloudSeriesPackage, ABookOfAnotherSeriesOrAChangedMediaFileLeavesNothingBehind) {
  register_series(true, book_.string());
  const fs::path incoming = root() / "here" / "Incoming.bookproj";
  fs::create_directories(incoming);
  carry_package_into(incoming);
  // The book already belongs to another series on this device.
  model::Series other{"22222222-2222-4222-8222-222222222222", "Stone", {{incoming.string(), 1, {}, {}}}, {}};
  ASSERT_TRUE(write_series_registry(registry_, {other}).ok());
  auto refused = cs::restore_series_membership(registry_, incoming, incoming, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(
      refused.error(),
      "This book belongs to a different series on this device. Review its series before opening this Cloud "
      "version.");

  // A media file that changes between listing and copying stops the install.
  auto package = cs::read_series_markers(incoming);
  ASSERT_TRUE(package.ok() && package->has_value());
  write_text(incoming / ".sorvel-series-world-v1" / "world" / "maps" / "coast.png", "changed!!!!");
  auto copied = cs::write_series_files(root() / "copy", **package);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "Series World media changed during copying. Try again.");

  ASSERT_TRUE(write_series_registry(registry_, {}).ok());
  const auto before = read_text(registry_);
  fs::remove(incoming / ".sorvel-series-world-v1" / "world.json");
  EXPECT_FALSE(cs::restore_series_membership(registry_, incoming, incoming, false).ok());
  EXPECT_EQ(read_text(registry_), before);
  for (const auto& entry : fs::directory_iterator(root() / "here"))
    EXPECT_NE(entry.path().extension(), ".sorvelworld") << entry.path();
}

}  // namespace
}  // namespace sorvel::persistence::testing
