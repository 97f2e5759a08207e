// Upload, update and restore against a loopback HTTPS stand-in for the cloud service.
#include <gtest/gtest.h>

#include "src/cloud/cloud_pending.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/series/series_list.hpp"
#include "tests/cloud/cloud_service_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace cs = sorvel::cloud_sync;
namespace fs = std::filesystem;
using archive::testing::FixtureEntry;

constexpr const char* kBookId = "6f1c2f0e-8a43-4c1e-9d55-0f6b7e1a2b3c";

// The entry names of a ZIP in stored order, as Python's zipfile reads them.
std::vector<std::string> zip_names(const fs::path& zip) {
  const std::string command =
      "python3 -c 'import sys,zipfile; print(\"\\n\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' '" +
      zip.string() + "'";
  std::vector<std::string> names;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string name(line);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      names.push_back(name);
    }
    ::pclose(pipe);
  }
  return names;
}

class CloudService : public CloudServiceTest {
 protected:
  // Uploads the book as the first revision and restores it into `parent`, as on a new machine.
  cs::CloudRestoreResult upload_and_restore(const fs::path& parent) {
    auto uploaded =
        cs::upload_cloud_book(context_, upload_input(kBookId, 0, "11111111-1111-4111-8111-111111111111"));
    EXPECT_TRUE(uploaded.ok()) << (uploaded ? "" : uploaded.error().detail);
    auto restored = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
    EXPECT_TRUE(restored.ok()) << (restored ? "" : restored.error().detail);
    return restored ? *restored : cs::CloudRestoreResult{};
  }

  // Puts `bytes` in the cloud as the next revision, with metadata that matches them unless told.
  void serve_snapshot(const std::string& bytes, std::uint64_t revision, std::optional<std::string> sha = {},
                      std::optional<std::uint64_t> size = {}, bool omit_length = false) {
    const fs::path folder = cloud_book_folder(kBookId);
    fs::create_directories(folder);
    write_text(folder / "snapshot.zip", bytes);
    cs::CloudBookMetadata meta{kBookId,
                               project_id(),
                               "Tales",
                               revision,
                               sha.value_or(content_hash_hex(bytes)),
                               size.value_or(bytes.size()),
                               "2026-12-20T08:30:00+00:00"};
    write_text(folder / "meta.json", json::write_compact(meta));
    write_text(folder / "serve.json", omit_length ? R"({"omit_length":true})" : "{}");
  }
};

TEST_F(CloudService, BookComesBackByteForByteThroughUploadRestoreAndUpdate) {
  const auto restored = upload_and_restore(root() / "machine-two");
  ASSERT_FALSE(restored.path.empty());
  EXPECT_EQ(restored.cloud.revision, 1u);
  EXPECT_EQ(folder_files(restored.path), folder_files(book_));
  EXPECT_EQ(restored.local_fingerprint, *cloud_archive::local_book_fingerprint(book_));

  // A second revision from the first machine reaches the second one through an update.
  write_text(book_ / "notes" / "ideas.txt", "A dragon, certainly.\n");
  auto second =
      cs::upload_cloud_book(context_, upload_input(kBookId, 1, "22222222-2222-4222-8222-222222222222"));
  ASSERT_TRUE(second.ok()) << second.error().detail;
  EXPECT_EQ(second->cloud.revision, 2u);
  cs::UpdateInput update{restored.path, restored.local_fingerprint, project_id(), false,
                         restore_input(kBookId, 2, root())};
  auto updated = cs::update_local_book_from_cloud(context_, update);
  ASSERT_TRUE(updated.ok()) << updated.error().detail;
  EXPECT_EQ(folder_files(restored.path), folder_files(book_));
  EXPECT_EQ(updated->local_fingerprint, *cloud_archive::local_book_fingerprint(book_));
  EXPECT_EQ(read_text(fs::path(updated->backup_path) / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  // The scratch folders of the downloads are gone.
  for (const auto& entry : fs::recursive_directory_iterator(context_.data_folder / "cloud-pending")) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind("update-", 0), 0u) << name;
    EXPECT_NE(name.rfind("download-", 0), 0u) << name;
  }
}

// A book of a series takes its membership and the series World along; on a device that knows
// neither, the restore puts it back into its series with a World of its own beside it.
TEST_F(CloudService, SeriesMembershipAndWorldTravelWithTheBook) {
  const fs::path world = root() / "Tides.sorvelworld";
  fs::create_directories(world / "world");
  write_text(world / "world.json", R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u"})");
  write_text(world / "world" / "coast.png", "coast-bytes");
  const fs::path registry = root() / "home" / ".sorvel" / "series.json";
  const model::Series series{"0b8e3a52-6d1f-4c2a-9e4b-7c3d2f1a0e9b",
                             "Tides",
                             {{fs::canonical(book_).string(), 2, std::string("Book two"), std::nullopt}},
                             world.string()};
  ASSERT_TRUE(write_series_registry(registry, {series}).ok());
  auto uploaded =
      cs::upload_cloud_book(context_, upload_input(kBookId, 0, "12121212-1212-4212-8212-121212121212"));
  ASSERT_TRUE(uploaded.ok()) << uploaded.error().detail;

  // The snapshot carries the package after the book's own entries.
  const auto archived = zip_names(cloud_book_folder(kBookId) / "snapshot.zip");
  ASSERT_GE(archived.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(archived.end() - 3, archived.end()),
      (std::vector<std::string>{".sorvel-series-world-v1/member.json", ".sorvel-series-world-v1/world.json",
                                ".sorvel-series-world-v1/world/coast.png"}));

  // A new device: no series registry, no World.
  fs::remove(registry);
  const fs::path machine = root() / "machine-two";
  fs::create_directories(machine);
  auto restored = cs::restore_cloud_book(context_, restore_input(kBookId, 1, machine));
  ASSERT_TRUE(restored.ok()) << restored.error().detail;
  auto list = read_series_file(registry);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  ASSERT_EQ((*list)[0].books.size(), 1u);
  EXPECT_EQ((*list)[0].books[0].project_path, restored->path);
  EXPECT_EQ((*list)[0].books[0].blurb, "Book two");
  ASSERT_TRUE((*list)[0].world_path.has_value());
  EXPECT_EQ(fs::path(*(*list)[0].world_path).parent_path(), fs::canonical(machine));
  EXPECT_EQ(read_text(fs::path(*(*list)[0].world_path) / "world" / "coast.png"), "coast-bytes");
  // Same content, same membership, same World: the same fingerprint on both devices.
  EXPECT_EQ(restored->local_fingerprint, uploaded->local_fingerprint);
}

TEST_F(CloudService, RetriedUploadWithItsOperationIdMakesOneRevision) {
  const std::string operation = "33333333-3333-4333-8333-333333333333";
  auto first = cs::upload_cloud_book(context_, upload_input(kBookId, 0, operation));
  ASSERT_TRUE(first.ok()) << first.error().detail;
  // The confirmation is lost on the way back: the record still waits for it and keeps the snapshot.
  auto dir = cs::cloud_operation_dir(context_.data_folder, "author@example.org", operation);
  ASSERT_TRUE(dir.ok());
  auto record = cs::read_cloud_archive_manifest(*dir / "operation.json");
  ASSERT_TRUE(record.ok());
  record->receipt.reset();
  ASSERT_TRUE(cs::preserve_cloud_retry_state(*dir / "operation.json", *record).ok());
  fs::copy_file(cloud_book_folder(kBookId) / "snapshot.zip", *dir / "snapshot.zip");
  write_text(book_ / "notes" / "ideas.txt", "Edited after the first attempt.\n");

  // The retry, with the operation id in upper case and a renewed token accepted by the service.
  std::string upper = operation;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto retried = cs::upload_cloud_book(context_, upload_input(kBookId, 0, upper));
  ASSERT_TRUE(retried.ok()) << retried.error().detail;
  EXPECT_EQ(retried->cloud, first->cloud);
  EXPECT_EQ(retried->local_fingerprint, first->local_fingerprint);
  auto meta = json::parse(read_text(cloud_book_folder(kBookId) / "meta.json"));
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(json::write_compact(*meta->find("revision")), "1");
  int puts = 0;
  for (const auto& request : requests()) puts += request.find("method")->as_string() == "PUT";
  EXPECT_EQ(puts, 2);

  // Once confirmed, further calls answer the receipt without a request; another base is refused.
  auto again = cs::upload_cloud_book(context_, upload_input(kBookId, 0, operation));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->cloud, first->cloud);
  auto other = cs::upload_cloud_book(context_, upload_input(kBookId, 1, operation));
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().detail,
            "This cloud operation belongs to a different snapshot. Keep its original retry settings.");
  EXPECT_EQ(requests().size(), 2u);

  // Discarding it (twice) lets the same operation pack and send the book anew.
  cs::DiscardInput discard{"author@example.org", "{" + operation + "}"};
  EXPECT_TRUE(cs::discard_cloud_operation(context_.data_folder, discard).ok());
  EXPECT_TRUE(cs::discard_cloud_operation(context_.data_folder, discard).ok());
  EXPECT_FALSE(fs::exists(*dir));
}

TEST_F(CloudService, HostileSnapshotsAreRefusedBeforeAnythingIsSwapped) {
  const fs::path machine = root() / "machine-two";
  const auto restored = upload_and_restore(machine);
  ASSERT_FALSE(restored.path.empty());
  const auto before = folder_files(restored.path);
  const auto book = book_entries();
  auto with = [&](std::vector<FixtureEntry> extra) {
    auto entries = book;
    entries.insert(entries.end(), extra.begin(), extra.end());
    return archive::testing::make_zip(entries);
  };
  std::vector<FixtureEntry> many;
  for (int i = 0; i < 100'001; ++i)
    many.push_back({.name = "f" + std::to_string(i), .content = "", .deflate = false});
  const std::string whole = archive::testing::make_zip(book);
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> sha;
    std::optional<std::uint64_t> size;
    bool omit_length = false;
    std::string code = "local_cloud_error";
    std::string detail = "";  // its start
  } cases[] = {
      {"climbing entry",
       with({{.name = "../escaped.txt", .content = "x"}}),
       {},
       {},
       false,
       "local_cloud_error",
       "Cloud archive contains an unsafe path."},
      {"link entry",
       with({{.name = "notes/link", .content = "/etc/passwd", .unix_mode = 0120777}}),
       {},
       {},
       false,
       "local_cloud_error",
       "Cloud archive contains symbolic links or special files."},
      {"case duplicate",
       with({{.name = "NOTES/IDEAS.TXT", .content = "x"}}),
       {},
       {},
       false,
       "local_cloud_error",
       "Cloud archive has duplicate filenames."},
      {"bomb",
       with({{.name = "notes/bomb.txt", .content = std::string(16 << 20, '\0'), .declared_size = 10}}),
       {},
       {},
       false,
       "local_cloud_error",
       "Cloud archive file length is invalid."},
      {"100,001 entries",
       archive::testing::make_zip(many),
       {},
       {},
       false,
       "local_cloud_error",
       "Cloud archive contains more than 20,000 files and folders."},
      {"wrong sha-256",
       whole,
       std::string(64, 'a'),
       {},
       false,
       "local_cloud_error",
       "Cloud snapshot integrity verification failed. Nothing was restored."},
      {"larger than announced", whole, std::nullopt, whole.size() - 1, true, "local_cloud_error",
       "Cloud snapshot integrity verification failed. Nothing was restored."},
  };
  std::uint64_t revision = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve_snapshot(c.bytes, ++revision, c.sha, c.size, c.omit_length);
    cs::UpdateInput update{restored.path, restored.local_fingerprint, project_id(), true,
                           restore_input(kBookId, revision, root())};
    auto updated = cs::update_local_book_from_cloud(context_, update);
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().code, c.code);
    EXPECT_EQ(updated.error().detail.substr(0, c.detail.size()), c.detail);
    EXPECT_EQ(folder_files(restored.path), before);
    auto gate = persistence::cloud_update::recover_cloud_update(restored.path);
    EXPECT_TRUE(gate.ok());
    const fs::path fresh = root() / ("fresh-" + std::to_string(revision));
    auto again = cs::restore_cloud_book(context_, restore_input(kBookId, revision, fresh));
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(!fs::exists(fresh) || folder_names(fresh).empty());
    EXPECT_FALSE(fs::exists(root() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(machine.parent_path() / "escaped.txt"));
  }
  // Only the first book and the restored one are on this machine's shelf folder.
  EXPECT_EQ(folder_names(machine).size(), 2u);  // the book and its recovery location
}

// The title travels Base64-encoded in its header; an untitled book sends the header empty
// rather than leaving it out.
TEST_F(CloudService, TheTitleHeaderIsSentEvenForAnUntitledBook) {
  struct Case {
    const char* name;
    const char* header;
  } cases[] = {{"Tales of the Fjord", "VGFsZXMgb2YgdGhlIEZqb3Jk"}, {"", ""}};
  std::uint64_t base = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string manifest = read_text(book_ / "manifest.json");
    const auto at = manifest.find("\"name\"");
    ASSERT_NE(at, std::string::npos);
    const auto open = manifest.find('"', manifest.find(':', at));
    manifest.replace(open, manifest.find('"', open + 1) - open + 1, json::write_compact(json::Value(c.name)));
    write_text(book_ / "manifest.json", manifest);
    const std::string operation = "22222222-2222-4222-8222-22222222222" + std::to_string(base);
    auto uploaded = cs::upload_cloud_book(context_, upload_input(kBookId, base++, operation));
    ASSERT_TRUE(uploaded.ok()) << uploaded.error().detail;
    EXPECT_EQ(uploaded->cloud.title, c.name);
    const auto seen = requests();
    ASSERT_FALSE(seen.empty());
    ASSERT_TRUE(seen.back()["title"].is_string()) << "no title header";
    EXPECT_EQ(seen.back()["title"].as_string(), c.header);
  }
}

// Without a chosen folder a restored book lands in the "Sorvel" folder of the Documents folder
// the rest of the program uses; with none to be found the restore stops before unpacking.
TEST_F(CloudService, ARestoreWithoutAChosenFolderLandsInTheDocumentsFolder) {
  const auto first = upload_and_restore(root() / "machine-two");
  ASSERT_FALSE(first.path.empty());
  auto input = restore_input(kBookId, 1, root());
  input.parent_dir.reset();

  context_.documents_folder = root() / "home" / "Schriften";
  auto restored = cs::restore_cloud_book(context_, input);
  ASSERT_TRUE(restored.ok()) << restored.error().detail;
  EXPECT_EQ(fs::path(restored->path).parent_path(), fs::canonical(root() / "home" / "Schriften" / "Sorvel"));
  EXPECT_EQ(folder_files(restored->path), folder_files(book_));

  context_.documents_folder.reset();
  auto refused = cs::restore_cloud_book(context_, input);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().detail, "Could not determine the documents directory.");
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "home" / "Schriften" / "Sorvel"), {}), 1);
  for (const auto& entry : fs::recursive_directory_iterator(context_.data_folder))
    EXPECT_EQ(entry.path().filename().string().rfind("download-", 0), std::string::npos) << entry.path();
}

// A restore never reuses a folder: each makes a new one named after the book with a fresh UUID.
// What a failed restore leaves depends on its step: a stale revision and a refused series World
// leave no book, a shelf entry that cannot be saved leaves the whole book in place.
TEST_F(CloudService, EveryRestoreMakesANewFolderAndAFailedStepLeavesWhatItSays) {
  const fs::path registry = root() / "home" / ".sorvel" / "series.json";
  const fs::path world = root() / "Tides.sorvelworld";
  fs::create_directories(world / "world");
  write_text(world / "world.json", R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u"})");
  write_text(world / "world" / "coast.png", "coast-bytes");
  const model::Series series{"0b8e3a52-6d1f-4c2a-9e4b-7c3d2f1a0e9b",
                             "Tides",
                             {{fs::canonical(book_).string(), 2, std::nullopt, std::nullopt}},
                             world.string()};
  ASSERT_TRUE(write_series_registry(registry, {series}).ok());
  ASSERT_TRUE(
      cs::upload_cloud_book(context_, upload_input(kBookId, 0, "31313131-3131-4131-8131-313131313131")).ok());

  const fs::path parent = root() / "not" / "yet";  // made with its missing parents
  auto first = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
  auto second = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
  ASSERT_TRUE(first.ok()) << first.error().detail;
  ASSERT_TRUE(second.ok()) << second.error().detail;
  ASSERT_NE(first->path, second->path);
  constexpr std::size_t kUuidAndExtension = 36 + 9;  // "<uuid>.bookproj"
  ASSERT_EQ(first->path.size(), second->path.size());
  EXPECT_EQ(first->path.substr(0, first->path.size() - kUuidAndExtension),
            second->path.substr(0, second->path.size() - kUuidAndExtension));
  const std::string recent = read_text(context_.data_folder / "recent_projects.json");
  EXPECT_NE(recent.find(first->path), std::string::npos);
  EXPECT_NE(recent.find(second->path), std::string::npos);
  auto books = [&] { return std::distance(fs::directory_iterator(parent), {}); };
  EXPECT_EQ(books(), 2);
  auto listed = read_series_file(registry);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->at(0).books.size(), 3u);  // both restored copies joined the series

  auto stale = cs::restore_cloud_book(context_, restore_input(kBookId, 2, parent));
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().code, "revision_conflict");
  EXPECT_EQ(books(), 2);

  // The series World on this device now differs from the one the book carries.
  write_text(world / "world" / "coast.png", "redrawn");
  const std::string registry_before = read_text(registry);
  auto refused = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().detail,
            "A different version of this series World is already on this device. Open its linked book and "
            "review its Cloud update first.");
  EXPECT_EQ(books(), 2);
  EXPECT_EQ(read_text(registry), registry_before);
  write_text(world / "world" / "coast.png", "coast-bytes");

  fs::remove(context_.data_folder / "recent_projects.json");
  fs::create_directories(context_.data_folder / "recent_projects.json" / "in-the-way");
  auto unsaved = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
  ASSERT_FALSE(unsaved.ok());
  const std::string prefix = "Book restored to " + fs::canonical(parent).string() + "/";
  EXPECT_EQ(unsaved.error().detail.rfind(prefix, 0), 0u) << unsaved.error().detail;
  EXPECT_NE(unsaved.error().detail.find(", but its shelf entry could not be saved: "), std::string::npos);
  EXPECT_EQ(books(), 3);
  for (const auto& entry : fs::recursive_directory_iterator(context_.data_folder / "cloud-pending"))
    EXPECT_EQ(entry.path().filename().string().rfind("download-", 0), std::string::npos) << entry.path();
}

// The snapshot's headers are judged before its destination file is made, so a refused answer
// writes nothing, and a destination already there is never written over.
TEST_F(CloudService, SnapshotHeadersAreJudgedBeforeTheDestinationIsMade) {
  const std::string whole = archive::testing::make_zip(book_entries());
  const std::string mismatch = "Downloaded cloud snapshot metadata does not match the selected book.";
  struct Case {
    const char* what;
    std::optional<std::uint64_t> announced;  // the metadata's size, when not the true one
    bool destination_there;
    std::string detail;  // its start; empty for success
  } cases[] = {
      {"length disagrees with the metadata", whole.size() - 1, false, mismatch},
      {"length disagrees, a file already there", whole.size() - 1, true, mismatch},
      {"headers agree, a file already there", std::nullopt, true, "File exists"},
      {"headers agree", std::nullopt, false, ""},
  };
  std::uint64_t revision = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve_snapshot(whole, ++revision, std::nullopt, c.announced);
    const fs::path destination = root() / ("download-" + std::to_string(revision)) / "snapshot.zip";
    fs::create_directories(destination.parent_path());
    if (c.destination_there) write_text(destination, "earlier");
    auto fetched = cs::fetch_cloud_snapshot(kStandInAddress, kStandInToken, kBookId, revision, destination,
                                            context_.transport);
    if (c.detail.empty()) {
      ASSERT_TRUE(fetched.ok()) << fetched.error().detail;
      EXPECT_EQ(read_text(destination), whole);
      continue;
    }
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.error().code, "local_cloud_error");
    EXPECT_EQ(fetched.error().detail.substr(0, c.detail.size()), c.detail);
    if (c.destination_there)
      EXPECT_EQ(read_text(destination), "earlier");
    else
      EXPECT_FALSE(fs::exists(destination));
  }
}

// A download's metadata request and its snapshot request go through one client: the second is
// asked on the connection of the first.
TEST_F(CloudService, ADownloadAsksOverOneClient) {
  const std::string whole = archive::testing::make_zip(book_entries());
  serve_snapshot(whole, 1);
  const fs::path destination = root() / "download-one" / "snapshot.zip";
  fs::create_directories(destination.parent_path());
  auto fetched =
      cs::fetch_cloud_snapshot(kStandInAddress, kStandInToken, kBookId, 1, destination, context_.transport);
  ASSERT_TRUE(fetched.ok()) << fetched.error().detail;
  const auto seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].find("path")->as_string().find("snapshot"), std::string::npos);
  EXPECT_NE(seen[1].find("path")->as_string().find("snapshot/?revision=1"), std::string::npos);
  EXPECT_EQ(json::write_compact(*seen[0].find("peer")), json::write_compact(*seen[1].find("peer")));
}

// A token that no header may carry (a line break, a control byte) makes a malformed request: it
// is never sent, so it cannot add headers of its own to the request.
TEST_F(CloudService, ATokenThatCannotBeAHeaderIsNeverSent) {
  for (const std::string& token :
       {std::string(kStandInToken) + "\r\nX-Injected: 1", std::string(kStandInToken) + "\n",
        std::string("a\0b", 3), std::string("a\x7f")}) {
    SCOPED_TRACE(token);
    auto input = upload_input(kBookId, 0, "77777777-7777-4777-8777-777777777777");
    input.token = token;
    auto upload = cs::upload_cloud_book(context_, input);
    ASSERT_FALSE(upload.ok());
    EXPECT_EQ(upload.error().code, "network_error");
    auto restore = restore_input(kBookId, 1, root() / "nowhere");
    restore.token = token;
    auto restored = cs::restore_cloud_book(context_, restore);
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().code, "network_error");
  }
  EXPECT_TRUE(requests().empty());
}

TEST_F(CloudService, TokenGoesOnlyToApprovedHostsOverHttpsOnPort443) {
  for (const char* address : {"https://evil.test/", "https://api.cloud.test:8443/", "http://api.cloud.test/",
                              "https://api.cloud.test.evil.test/"}) {
    SCOPED_TRACE(address);
    auto input = upload_input(kBookId, 0, "44444444-4444-4444-8444-444444444444");
    input.backend_url = address;
    auto refused = cs::upload_cloud_book(context_, input);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().detail, "Cloud sync requires an approved secure Sorvel server.");
    auto restore = restore_input(kBookId, 1, root() / "nowhere");
    restore.backend_url = address;
    EXPECT_FALSE(cs::restore_cloud_book(context_, restore).ok());
  }
  EXPECT_TRUE(requests().empty());

  // An approved name whose server cannot show that name's certificate gets no request at all.
  cs::CloudContext other = context_;
  other.transport.hosts.backend = "api.other.test";
  other.transport.connect_to = "api.other.test:443:127.0.0.1:" + port_;
  auto input = upload_input(kBookId, 0, "55555555-5555-4555-8555-555555555555");
  input.backend_url = "https://api.other.test/";
  auto unverified = cs::upload_cloud_book(other, input);
  ASSERT_FALSE(unverified.ok());
  EXPECT_EQ(unverified.error().code, "network_error");
  EXPECT_TRUE(requests().empty());

  // A redirect is not followed: the one request the stand-in saw carried the token to itself.
  ASSERT_TRUE(
      cs::upload_cloud_book(context_, upload_input(kBookId, 0, "66666666-6666-4666-8666-666666666666")).ok());
  write_text(cloud_book_folder(kBookId) / "serve.json",
             R"({"redirect":"https://evil.test/api/cloud/books/"})");
  auto redirected = cs::restore_cloud_book(context_, restore_input(kBookId, 1, root() / "redirected"));
  ASSERT_FALSE(redirected.ok());
  EXPECT_EQ(redirected.error().code, "cloud_http_error");
  EXPECT_EQ(redirected.error().status, 302);
  for (const auto& request : requests()) {
    EXPECT_EQ(request.find("host")->as_string(), "api.cloud.test");
    EXPECT_EQ(request.find("authorization")->as_string(), std::string("Bearer ") + kStandInToken);
  }
  EXPECT_EQ(requests().size(), 2u);
}

// An answer that starts but never arrives whole is told apart from a service that was never
// reached, and a cut error answer still says what the service meant.
TEST_F(CloudService, AnswersCutOffMidwayAreReadAsFarAsTheyCame) {
  ASSERT_TRUE(
      cs::upload_cloud_book(context_, upload_input(kBookId, 0, "77777777-7777-4777-8777-777777777777")).ok());
  struct Case {
    const char* cut;
    const char* code;
    const char* detail;
  } cases[] = {
      {"metadata", "local_cloud_error", "Could not read Sorvel Cloud's response."},
      {"error", "quota", "Storage is full."},
      {"snapshot", "local_cloud_error",
       "Cloud download was interrupted. Try again; your local books are safe."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    write_text(cloud_book_folder(kBookId) / "serve.json", std::string(R"({"cut":")") + c.cut + "\"}");
    const fs::path parent = root() / (std::string("cut-") + c.cut);
    fs::create_directories(parent);
    auto restored = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().code, c.code);
    EXPECT_EQ(restored.error().detail, c.detail);
    EXPECT_TRUE(fs::is_empty(parent));
  }
}

// A service that answers a byte now and then runs out of the request's time (made short here):
// the restore gives up, leaves nothing behind and frees the cloud operation for the next one.
TEST_F(CloudService, AnAnswerThatTricklesInRunsOutOfTheRequestsTime) {
  ASSERT_TRUE(
      cs::upload_cloud_book(context_, upload_input(kBookId, 0, "88888888-8888-4888-8888-888888888888")).ok());
  EXPECT_EQ(cs::CloudTransport{}.request_timeout, std::chrono::seconds(180));
  context_.transport.request_timeout = std::chrono::seconds(1);
  struct Case {
    const char* trickle;
    const char* code;
    const char* detail;
  } cases[] = {
      {"metadata", "local_cloud_error", "Could not read Sorvel Cloud's response."},
      {"answer", "network_error",
       "Sorvel Cloud could not be reached. Your local book is safe; sync will retry."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trickle);
    write_text(cloud_book_folder(kBookId) / "serve.json", std::string(R"({"trickle":")") + c.trickle + "\"}");
    const fs::path parent = root() / (std::string("trickle-") + c.trickle);
    fs::create_directories(parent);
    auto restored = cs::restore_cloud_book(context_, restore_input(kBookId, 1, parent));
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().code, c.code);
    EXPECT_EQ(restored.error().detail, c.detail);
    EXPECT_TRUE(fs::is_empty(parent));
  }
  write_text(cloud_book_folder(kBookId) / "serve.json", "{}");
  auto restored = cs::restore_cloud_book(context_, restore_input(kBookId, 1, root() / "after"));
  EXPECT_TRUE(restored.ok()) << restored.error().detail;
}

TEST_F(CloudService, UpdateRefusesAnotherBookOrALocallyChangedOne) {
  const auto restored = upload_and_restore(root() / "machine-two");
  ASSERT_FALSE(restored.path.empty());
  write_text(book_ / "notes" / "ideas.txt", "Second.\n");
  ASSERT_TRUE(
      cs::upload_cloud_book(context_, upload_input(kBookId, 1, "77777777-7777-4777-8777-777777777777")).ok());
  struct Case {
    const char* what;
    std::string project;
    std::string fingerprint;
    std::uint64_t revision;
    std::string detail;
  } cases[] = {
      {"another project", "00000000-0000-4000-8000-000000000000", restored.local_fingerprint, 2,
       "Cloud book identity changed."},
      {"edited since", project_id(), std::string(64, '0'), 2,
       "Local files changed during the Cloud update. Review the local version and try again"},
      {"stale revision", project_id(), restored.local_fingerprint, 1,
       "This book changed on Sorvel Cloud. Refresh the shelf and try again."},
  };
  const auto before = folder_files(restored.path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cs::UpdateInput update{restored.path, c.fingerprint, c.project, std::nullopt,
                           restore_input(kBookId, c.revision, root())};
    auto updated = cs::update_local_book_from_cloud(context_, update);
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().detail, c.detail);
    EXPECT_EQ(folder_files(restored.path), before);
  }
  EXPECT_TRUE(*cloud_update::local_book_exists(restored.path, project_id()));
  EXPECT_FALSE(*cloud_update::local_book_exists(restored.path, "00000000-0000-4000-8000-000000000000"));
  EXPECT_FALSE(*cloud_update::local_book_exists(root() / "none" / "x.bookproj", project_id()));
}

}  // namespace
}  // namespace sorvel::persistence::testing
