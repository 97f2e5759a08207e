#include "src/persistence/cloud/archive/cloud_archive.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "src/archive/zip_reader.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace ca = cloud_archive;
using archive::testing::FixtureEntry;

TEST(CloudPaths, AcceptsPortablePathsAndRefusesTheRest) {
  const std::string long_part(255, 'a');
  std::string deep;
  for (int i = 0; i < 32; ++i) deep += (i ? "/" : "") + std::string("d");
  std::string at_limit;
  for (int i = 0; i < 7; ++i) at_limit += std::string(255, 'a' + i) + "/";
  at_limit += std::string(200, 'x') + "/" + std::string(55, 'y');
  struct Case {
    std::string path;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"notes/", nullptr},
      {"COM0/console.txt", nullptr},
      {long_part, nullptr},
      {deep, nullptr},
      {at_limit, nullptr},
      {at_limit + "z", "Cloud archive contains an unsafe path."},
      {std::string(2049, 'x'), "Cloud archive contains an unsafe path."},
      {deep + "/e", "Cloud archive contains an unsafe path."},
      {long_part + "a", "Cloud archive contains an unsafe path."},
      {"/etc/passwd", "Cloud archive contains an unsafe path."},
      {"a/../../b", "Cloud archive contains an unsafe path."},
      {"C:evil", "Cloud archive contains an unsafe path."},
      {"a\\b", "Cloud archive contains an unsafe path."},
      {"a//b", "Cloud archive contains an unsafe path."},
      {"CON.txt", "Cloud archive contains an unsafe path."},
      {"notes/aux", "Cloud archive contains an unsafe path."},
      {"lpt9.json", "Cloud archive contains an unsafe path."},
      {"ends.", "Cloud archive contains an unsafe path."},
      {"ends ", "Cloud archive contains an unsafe path."},
      {"tab\there", "Cloud archive contains an unsafe path."},
      {"c1\xc2\x85", "Cloud archive contains an unsafe path."},
      {"notes/.sorvel-write-1234",
       "Finish saving or reopen this book before syncing its pending transaction."},
      {".branch-accept-x/a", "Finish saving or reopen this book before syncing its pending transaction."},
  };
  for (const auto& c : cases) {
    auto checked = ca::validate_cloud_path(c.path);
    if (c.error == nullptr) {
      EXPECT_TRUE(checked.ok()) << c.path << ": " << (checked ? "" : checked.error().detail);
    } else {
      ASSERT_FALSE(checked.ok()) << c.path;
      EXPECT_EQ(checked.error().detail, c.error) << c.path;
    }
  }
  EXPECT_EQ(ca::validate_cloud_path("notes/").value(), "notes");
}

class CloudArchive : public CloudBookTest {};

TEST_F(CloudArchive, ListingLeavesOutOnlyTheTopLevelCacheAndRefusesLinksAndCaseClashes) {
  std::filesystem::create_directories(book_ / "cache");
  std::filesystem::create_directories(book_ / "notes" / "cache");
  write_text(book_ / "cache" / "thumb.png", "x");
  write_text(book_ / "notes" / "cache" / "kept.txt", "y");
  auto listed = ca::collect_cloud_entries(book_, true, std::nullopt);
  ASSERT_TRUE(listed.ok()) << listed.error().detail;
  std::vector<std::string> paths;
  for (const auto& entry : *listed) paths.push_back(entry.path);
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "cache"), 0);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "notes/cache/kept.txt"), 1);

  write_text(book_ / "notes" / "Ideas.TXT", "clash");
  auto clash = ca::collect_cloud_entries(book_, true, std::nullopt);
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error().detail, "Project contains filenames that conflict on another device.");
  std::filesystem::remove(book_ / "notes" / "Ideas.TXT");

  std::filesystem::create_symlink("/etc/passwd", book_ / "notes" / "link");
  auto linked = ca::collect_cloud_entries(book_, true, std::nullopt);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().detail, "Cloud sync cannot include symbolic links or special files.");

  // A folder that cannot be listed is a failure in the system's words, never an empty listing.
  auto missing = ca::collect_cloud_entries(root() / "gone.bookproj", true, std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().detail, os_error_text(ENOENT));
}

TEST_F(CloudArchive, ASeriesWorldMediaFolderIsListedOnlyWhenItIsAFolder) {
  std::filesystem::create_directories(root() / "w" / "world" / "maps");
  write_text(root() / "w" / "world" / "maps" / "coast.png", "coast");
  auto listed = ca::collect_series_world_media(root() / "w" / "world", std::nullopt);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[1].path, "maps/coast.png");
  auto absent = ca::collect_series_world_media(root() / "w" / "none", std::nullopt);
  ASSERT_TRUE(absent.ok());
  EXPECT_TRUE(absent->empty());
  auto limited = ca::collect_series_world_media(root() / "w" / "world", 4);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().code, "archive_contents_too_large");

  write_text(root() / "a-file", "x");
  std::filesystem::create_directory_symlink(root() / "w" / "world", root() / "linked");
  for (const char* bad : {"a-file", "linked", "a-file/world"}) {
    auto refused = ca::collect_series_world_media(root() / bad, std::nullopt);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().detail, "The series World media folder is unavailable.") << bad;
  }
}

TEST_F(CloudArchive, ListingStopsAtTheEntryAndSizeLimits) {
  std::filesystem::create_directories(book_ / "many");
  auto base = ca::collect_cloud_entries(book_, true, std::nullopt);
  ASSERT_TRUE(base.ok());
  const std::size_t room = ca::kCloudEntryLimit - base->size();
  for (std::size_t i = 0; i < room; ++i) write_text(book_ / "many" / std::to_string(i), "");
  EXPECT_TRUE(ca::collect_cloud_entries(book_, true, std::nullopt).ok());
  write_text(book_ / "many" / "one-more", "");
  auto over = ca::collect_cloud_entries(book_, true, std::nullopt);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, "archive_entry_limit");
  EXPECT_EQ(ca::local_error_to_cloud_error(over.error()).status, 413);
  std::filesystem::remove_all(book_ / "many");

  auto total = ca::collect_cloud_entries(book_, true, std::nullopt);
  std::uint64_t size = 0;
  for (const auto& entry : *total) size += entry.size;
  EXPECT_TRUE(ca::collect_cloud_entries(book_, true, size).ok());
  auto too_big = ca::collect_cloud_entries(book_, true, size - 1);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error().code, "archive_contents_too_large");
}

TEST_F(CloudArchive, RoundTripGivesTheSameBytesUnderANewFolder) {
  write_text(book_ / "notes" / "\u00c9t\u00e9.txt", "Summer.");
  const auto zip = root() / "out.zip";
  auto written = ca::write_cloud_archive(book_, zip);
  ASSERT_TRUE(written.ok()) << written.error().detail;
  EXPECT_EQ(written->size, std::filesystem::file_size(zip));
  EXPECT_EQ(written->sha256, ca::hash_file_sha256_hex(zip).value());
  EXPECT_EQ(written->manifest.project_id, project_id());

  // An outside reader agrees the archive is whole, and sees folders stored with owner-only modes.
  const std::string check =
      "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
      "assert z.testzip() is None; "
      "m={i.filename:(i.external_attr>>16) for i in z.infolist()}; "
      "assert m['notes/']==0o40700 and m['notes/ideas.txt']==0o100600, m; "
      "assert z.getinfo('notes/\u00c9t\u00e9.txt').flag_bits & 0x800; "
      "assert not z.getinfo('notes/ideas.txt').flag_bits & 0x800; "
      "n=z.namelist(); assert n==sorted(n, key=lambda s: s.rstrip('/').encode()), n\" " +
      zip.string();
  EXPECT_EQ(std::system(check.c_str()), 0);

  auto unpacked = ca::unpack_cloud_archive(zip, root() / "restored", project_id());
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().detail;
  EXPECT_EQ(unpacked->path.parent_path(), std::filesystem::canonical(root() / "restored"));
  EXPECT_TRUE(unpacked->path.filename().string().starts_with("Tales-"));
  EXPECT_EQ(folder_names(root() / "restored").size(), 1u);

  auto original = ca::collect_cloud_entries(book_, true, std::nullopt);
  auto copy = ca::collect_cloud_entries(unpacked->path, true, std::nullopt);
  ASSERT_TRUE(original.ok() && copy.ok());
  ASSERT_EQ(original->size(), copy->size());
  for (std::size_t i = 0; i < original->size(); ++i) {
    EXPECT_EQ((*original)[i].path, (*copy)[i].path);
    if (!(*original)[i].is_dir) {
      EXPECT_EQ(read_text(book_ / (*original)[i].path), read_text(unpacked->path / (*copy)[i].path))
          << (*original)[i].path;
    }
  }
  EXPECT_EQ(ca::local_book_fingerprint(book_).value(), ca::local_book_fingerprint(unpacked->path).value());
}

TEST_F(CloudArchive, ASnapshotReachedThroughALinkIsReadAndAPipeIsNot) {
  const auto zip = root() / "out.zip";
  ASSERT_TRUE(ca::write_cloud_archive(book_, zip).ok());
  const auto link = root() / "kept.zip";
  std::filesystem::create_symlink(zip, link);
  auto through_link = ca::hash_file_sha256_hex(link);
  ASSERT_TRUE(through_link.ok()) << through_link.error().detail;
  EXPECT_EQ(*through_link, ca::hash_file_sha256_hex(zip).value());
  auto unpacked = ca::unpack_cloud_archive(link, root() / "restored", project_id());
  EXPECT_TRUE(unpacked.ok()) << unpacked.error().detail;

  const auto pipe = root() / "pipe.zip";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(ca::hash_file_sha256_hex(pipe).ok());
}

TEST_F(CloudArchive, WriterRefusesLinksOtherFoldersAndPendingTransactions) {
  std::filesystem::create_symlink(book_, root() / "link.bookproj");
  auto linked = ca::write_cloud_archive(root() / "link.bookproj", root() / "a.zip");
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().detail, "Choose the original project folder, not a symbolic link.");

  std::filesystem::create_directories(root() / "plain");
  auto plain = ca::write_cloud_archive(root() / "plain", root() / "b.zip");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().detail, "Cloud sync requires a Sorvel .bookproj folder.");

  write_text(book_ / "notes" / ".sorvel-write-77", "half");
  auto pending = ca::write_cloud_archive(book_, root() / "c.zip");
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error().detail,
            "Finish saving or reopen this book before syncing its pending transaction.");

  write_text(root() / "taken.zip", "");
  std::filesystem::remove(book_ / "notes" / ".sorvel-write-77");
  EXPECT_FALSE(ca::write_cloud_archive(book_, root() / "taken.zip").ok());
  EXPECT_EQ(read_text(root() / "taken.zip"), "");
}

// Another program changes the book after it was listed, while its files are read: the archive
// and the fingerprint each refuse it, and a folder that became a link is never read through.
TEST_F(CloudArchive, TheSeriesPackageTakesThePlaceOfOnlyItsOwnMarkerFolder) {
  const auto world = root() / "Tides.sorvelworld";
  std::filesystem::create_directories(world / "world");
  write_text(world / "world.json", R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u"})");
  write_text(world / "world" / "coast.png", "coast");
  model::Series series{
      "0b8e3a52-6d1f-4c2a-9e4b-7c3d2f1a0e9b", "Tides", {{book_.string(), 1, {}, {}}}, world.string()};
  ASSERT_TRUE(write_series_registry(root() / "home" / ".sorvel" / "series.json", {series}).ok());
  const struct {
    const char* what;
    const char* file;  // left in the book folder
    std::string detail;
  } cases[] = {
      {"a file where a marker folder goes", ".sorvel-series-world-v1",
       "A project file conflicts with a reserved Cloud series folder."},
      {"a stray file in the membership folder", ".sorvel-series-member-v1/notes.txt",
       "Unexpected file in the Cloud series membership folder."},
      {"a stray file in the World folder", ".sorvel-series-world-v1/notes.txt",
       "Unexpected file in the Cloud series folder. Your local files are safe."},
      {"a marker folder in other letters", ".Sorvel-Series-World-V1/world/coast.png",
       "A project folder conflicts with the portable series World."},
      {"an old copy of the package", ".sorvel-series-world-v1/world/old.png", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path left = book_ / c.file;
    std::filesystem::create_directories(left.parent_path());
    write_text(left, "left over");
    const auto zip = root() / ("series-" + std::to_string(n++) + ".zip");
    auto written = ca::write_cloud_archive(book_, zip);
    std::filesystem::remove_all(book_ / std::filesystem::path(c.file).begin()->string());
    if (!c.detail.empty()) {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().detail, c.detail);
      continue;
    }
    ASSERT_TRUE(written.ok()) << written.error().detail;
    auto read = archive::ZipArchive::open_file(zip);
    ASSERT_TRUE(read.ok());
    std::vector<std::string> names;
    for (const auto& entry : read->entries())
      if (entry.name.starts_with(".sorvel-series")) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{".sorvel-series-world-v1/member.json",
                                               ".sorvel-series-world-v1/world.json",
                                               ".sorvel-series-world-v1/world/coast.png"}));
  }
}

TEST_F(CloudArchive, ABookChangedWhileItsFilesAreReadIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string archive_error, fingerprint_error;  // a part of the message
  };
  const std::string aliases = "must stay inside its folder without aliases";
  const std::string changed = "Project changed while preparing cloud sync. Try again.";
  const std::string local = "Local files changed while checking this book. Try again.";
  const std::vector<Case> cases = {
      {"a folder swapped for a link",
       [&] {
         std::filesystem::rename(book_ / "notes", root() / "elsewhere");
         std::filesystem::create_directory_symlink(root() / "elsewhere", book_ / "notes");
       },
       aliases, aliases},
      {"a file grown", [&] { write_text(book_ / "notes" / "ideas.txt", "A dragon, perhaps, or two.\n"); },
       changed, local},
      {"a file added", [&] { write_text(book_ / "notes" / "more.txt", "x"); }, changed, local},
  };
  const std::string pristine = read_text(book_ / "notes" / "ideas.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool archive : {true, false}) {
      write_text(book_ / "a-first.txt", "read before the notes");
      auto outcome = [&]() -> std::string {
        OnFirstOpen during("a-first.txt", c.change);
        if (archive) {
          auto built = ca::write_cloud_archive(book_, root() / "changed.zip");
          return built ? "" : built.error().detail;
        }
        auto taken = ca::local_book_fingerprint(book_);
        return taken ? "" : taken.error().detail;
      }();
      EXPECT_NE(outcome.find(archive ? c.archive_error : c.fingerprint_error), std::string::npos) << outcome;
      // Put the book back as it was.
      std::filesystem::remove(root() / "changed.zip");
      if (std::filesystem::is_symlink(book_ / "notes")) {
        std::filesystem::remove(book_ / "notes");
        std::filesystem::rename(root() / "elsewhere", book_ / "notes");
      }
      std::filesystem::remove(book_ / "notes" / "more.txt");
      write_text(book_ / "notes" / "ideas.txt", pristine);
    }
  }
}

// Each hostile snapshot is refused and leaves the destination without a staging or book folder.
TEST_F(CloudArchive, HostileSnapshotsAreRefusedBeforeAnyBookFolderExists) {
  const auto book = book_entries();
  auto with = [&](std::vector<FixtureEntry> extra) {
    auto entries = book;
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
  };
  std::vector<FixtureEntry> many;
  for (int i = 0; i < 100'001; ++i)
    many.push_back({.name = "f" + std::to_string(i), .content = "", .deflate = false});
  std::vector<FixtureEntry> just_enough = book;
  for (std::size_t i = book.size(); i < ca::kCloudEntryLimit + 1; ++i)
    just_enough.push_back({.name = "n/" + std::to_string(i), .content = "", .deflate = false});

  struct Case {
    const char* what;
    std::vector<FixtureEntry> entries;
    std::string detail;  // the whole detail, or its start for reader errors
    std::string expected_id;
  } cases[] = {
      // Names and kinds are judged by the cloud's own rules, each with its own sentence.
      {"climbing entry", with({{.name = "../escaped.txt", .content = "x"}}),
       "Cloud archive contains an unsafe path.", ""},
      {"absolute entry", with({{.name = "/tmp/escaped.txt", .content = "x"}}),
       "Cloud archive contains an unsafe path.", ""},
      {"drive letter", with({{.name = "C:escaped.txt", .content = "x"}}),
       "Cloud archive contains an unsafe path.", ""},
      {"backslash", with({{.name = "notes\\..\\..\\escaped.txt", .content = "x"}}),
       "Cloud archive contains an unsafe path.", ""},
      {"NUL in a name", with({{.name = std::string("notes/a\0b.txt", 13), .content = "x"}}),
       "Cloud archive contains an unsafe path.", ""},
      {"link entry", with({{.name = "notes/link", .content = "/etc/passwd", .unix_mode = 0120777}}),
       "Cloud archive contains symbolic links or special files.", ""},
      {"link made on another system",
       with({{.name = "notes/link", .content = "/etc/passwd", .made_by = 0x0B14, .unix_mode = 0120777}}),
       "Cloud archive contains symbolic links or special files.", ""},
      {"fifo entry", with({{.name = "notes/pipe", .content = "", .unix_mode = 010644}}),
       "Cloud archive contains symbolic links or special files.", ""},
      {"case duplicate", with({{.name = "NOTES/IDEAS.TXT", .content = "x"}}),
       "Cloud archive has duplicate filenames.", ""},
      {"folder and file clash", with({{.name = "Notes", .content = "x"}}),
       "Cloud archive has duplicate filenames.", ""},
      {"bomb behind a small size",
       with({{.name = "notes/bomb.txt", .content = std::string(16 << 20, '\0'), .declared_size = 10}}),
       "Cloud archive file length is invalid.", ""},
      {"bomb with its true size",
       with({{.name = "notes/a.bin", .content = "x", .declared_size = (512 << 20) + 1}}),
       "Cloud archive expands beyond the 512 MiB limit.", ""},
      {"shorter than declared", with({{.name = "notes/short.txt", .content = "abc", .declared_size = 4}}),
       "Cloud archive file length is invalid.", ""},
      {"stored, longer than declared",
       with({{.name = "notes/long.txt", .content = "abcd", .deflate = false, .declared_size = 3}}),
       "Cloud archive file length is invalid.", ""},
      {"damaged checksum", with({{.name = "notes/crc.txt", .content = "abcdef", .corrupt_crc = true}}), "",
       ""},
      {"folder with data", with({{.name = "extra/", .content = "x", .deflate = false, .unix_mode = 040700}}),
       "Cloud archive directory contains invalid data.", ""},
      {"pending write marker", with({{.name = ".sorvel-write-1", .content = "x"}}),
       "Finish saving or reopen this book before syncing its pending transaction.", ""},
      {"100,001 entries", many, "Cloud archive contains more than 20,000 files and folders.", ""},
      {"20,001 entries", just_enough, "Cloud archive contains more than 20,000 files and folders.", ""},
      {"another book", book, "Downloaded book identity does not match its cloud record.",
       "00000000-0000-4000-8000-000000000000"},
  };
  const std::string id = project_id();
  int n = 0;
  for (const auto& c : cases) {
    const auto zip = write_zip(c.entries, "hostile-" + std::to_string(n) + ".zip");
    const auto destination = root() / ("dest-" + std::to_string(n++));
    auto unpacked = ca::unpack_cloud_archive(zip, destination, c.expected_id.empty() ? id : c.expected_id);
    ASSERT_FALSE(unpacked.ok()) << c.what;
    if (!c.detail.empty()) {
      EXPECT_EQ(unpacked.error().detail, c.detail) << c.what;
    }
    EXPECT_TRUE(folder_names(destination).empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(root() / "escaped.txt")) << c.what;
    std::filesystem::remove(zip);
  }
}

TEST_F(CloudArchive, AnyDeclaredCountAboveTheLimitIsTheEntryLimit) {
  // A ZIP64 end record that declares two million entries, with no directory behind it.
  auto le = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  const std::uint64_t declared = 2'000'000;
  std::string zip;
  le(zip, 0x06064b50, 4), le(zip, 44, 8), le(zip, 45, 2), le(zip, 45, 2), le(zip, 0, 4), le(zip, 0, 4);
  le(zip, declared, 8), le(zip, declared, 8), le(zip, 0, 8), le(zip, 0, 8);
  le(zip, 0x07064b50, 4), le(zip, 0, 4), le(zip, 0, 8), le(zip, 1, 4);
  le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0xffff, 2), le(zip, 0xffff, 2);
  le(zip, 0xffffffff, 4), le(zip, 0xffffffff, 4), le(zip, 0, 2);
  const auto path = root() / "declared.zip";
  write_text(path, zip);
  auto unpacked = ca::unpack_cloud_archive(path, root() / "dest", project_id());
  ASSERT_FALSE(unpacked.ok());
  EXPECT_EQ(unpacked.error().code, "archive_entry_limit");
  EXPECT_EQ(unpacked.error().detail, "Cloud archive contains more than 20,000 files and folders.");
  EXPECT_EQ(ca::local_error_to_cloud_error(unpacked.error()).status, 413);
  EXPECT_TRUE(folder_names(root() / "dest").empty());
}

TEST_F(CloudArchive, SnapshotsFromOtherWritersAreAccepted) {
  // Stored file entries, no Unix mode, no folder entry of its own for a parent.
  auto entries = book_entries();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const FixtureEntry& e) { return e.name == "notes/"; }),
                entries.end());
  for (auto& entry : entries)
    entry.unix_mode = 0, entry.made_by = 0x0014, entry.deflate = entry.name.size() % 2 == 0;
  auto unpacked = ca::unpack_cloud_archive(write_zip(entries), root() / "restored", project_id());
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().detail;
  EXPECT_EQ(read_text(unpacked->path / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
}

TEST(CloudBookFolder, NamesComeFromTheBookTitle) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Tales: Book 2!  ", "Tales Book 2"},
      {"?!.", "Cloud book"},
      {"", "Cloud book"},
      {std::string(60, 'a'), std::string(48, 'a')},
      {"Été-à-Kyōto", "Été-à-Kyōto"},
      // Only the plain space stays: tabs, line breaks and no-break spaces are dropped.
      {"Act\tOne\nTwo", "ActOneTwo"},
      {"\t Tales \r\n", "Tales"},
      {"Ten\u00a0Tales", "TenTales"},
      // Numbers of every kind are kept, not only decimal digits.
      {"Volume ½ and ²", "Volume ½ and ²"},
      {"Part Ⅻ", "Part Ⅻ"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(ca::cloud_book_folder_stem(name), stem) << name;
}

}  // namespace
}  // namespace sorvel::persistence::testing
