// The book archive: its names, what it carries and leaves out, what it says it lacks, and that it
// never replaces a file. Its bytes are judged by unzip, zipinfo and Python's zipfile in
// book_archive_oracle_test.cpp.
#include "src/export/archive_writer/book_archive.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fanotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "src/archive/zip_reader.hpp"
#include "src/export/archive_writer/zip64_stream.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "src/export/review/review_copies.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;
using persistence::testing::book_from;
using persistence::testing::book_text;
using persistence::testing::folder_names;
using persistence::testing::write_text;

// Names come out of two functions with different rules: slugify reshapes a title, while
// archive_file_name keeps the folder's stem as it is and swaps the extension for the archive
// suffix.
TEST(ArchiveNames, SlugsAndFileNames) {
  // Each character that is neither a letter nor a digit becomes one hyphen and runs are not
  // collapsed, so ": " gives "--" in the middle. Hyphens at both ends are trimmed, which leaves
  // "!!!" with an empty slug. Letters outside ASCII are kept and lowered.
  const struct {
    const char *in, *out;
  } slugs[] = {{"Chapter 1: The Start", "chapter-1--the-start"},
               {"--Already-Slugged--", "already-slugged"},
               {"!!!", ""},
               {"\u00c5ngstr\u00f6m \u00c9tude", "\u00e5ngstr\u00f6m-\u00e9tude"}};
  for (const auto& c : slugs) EXPECT_EQ(slugify(c.in), c.out) << c.in;
  // The extension is matched by case, so ".BOOKPROJ" stays in the name. A stem that is empty or
  // only white space, including U+00A0 and U+3000, falls back to "book".
  const struct {
    const char *folder, *name;
  } names[] = {{"/x/Winter Tales.bookproj", "Winter Tales.sorvel-archive.zip"},
               {"/x/.bookproj", "book.sorvel-archive.zip"},
               {"/x/   .bookproj", "book.sorvel-archive.zip"},
               {"/x/\u00a0\u3000.bookproj", "book.sorvel-archive.zip"},
               {"/x/Notes.BOOKPROJ", "Notes.BOOKPROJ.sorvel-archive.zip"}};
  for (const auto& c : names) EXPECT_EQ(archive_file_name(c.folder), c.name) << c.folder;
}

TEST(ArchiveNames, EntryTimesAreTheClockInDosForm) {
  const DosStamp late = dos_stamp_of("2026-07-17T09:15:59Z");
  // DOS time stores seconds halved in five bits, so an odd second is rounded down: 59 is kept as
  // 29 and reads back as 58.
  EXPECT_EQ(late.time, (9 << 11) | (15 << 5) | (58 / 2));
  EXPECT_EQ(late.date, ((2026 - 1980) << 9) | (7 << 5) | 17);
  const DosStamp fallback = dos_stamp_of("not a time");
  EXPECT_EQ(fallback.time, 0);
  // The fallback is 1 January 1980. Month and day count from one, so an all-zero date would name
  // no real day. The year is an offset from 1980, which is why a 1970 time takes the fallback too.
  EXPECT_EQ(fallback.date, (1 << 5) | 1);
  EXPECT_EQ(dos_stamp_of("1970-01-01T00:00:00Z").date, fallback.date);
}

TEST(ArchiveNames, ReadingCopyFrontMatter) {
  // The title sits in a double-quoted YAML string, so its quotes and backslashes need a backslash
  // before them. An empty author drops the whole line instead of writing an empty value.
  EXPECT_EQ(write_markdown_document("A \"quoted\" \\ title", "", "en", {}),
            "---\ntitle: \"A \\\"quoted\\\" \\\\ title\"\n---\n\n");
  EXPECT_EQ(write_markdown_document("T", "Ann", "en", {}), "---\ntitle: \"T\"\nauthor: \"Ann\"\n---\n\n");
}

class BookArchive : public persistence::testing::ProjectTest {
 protected:
  // out_ is only a path here and no folder is made for it, so a test can tell from its absence
  // that a refused write touched nothing.
  fs::path project_, out_;
  void SetUp() override {
    ProjectTest::SetUp();
    project_ = make_project("Winter Tales");
    out_ = root() / "out";
  }
  // The time and version are fixed, so results differ only by the book, the target path and what
  // the test put in project_.
  Result<ArchiveWriteResult> write(const model::Book& book, const fs::path& archive) {
    return write_book_archive(project_, book, archive, "2026-07-17T09:15:30Z", "1.45.2");
  }
};

TEST_F(BookArchive, LeavesOutTheTopCacheLinksAndItselfAndSaysWhatItLacks) {
  fs::create_directories(project_ / "cache");
  // Only a cache folder at the top of the project is left out. This nested one must not show up
  // among the three exclusions checked below.
  fs::create_directories(project_ / "notes/cache");
  write_text(project_ / "notes/cache/kept.txt", "kept");
  // A link is listed under its own name and not followed; otherwise the contents of /usr would be
  // drawn into the archive.
  fs::create_directory_symlink("/usr", project_ / "outside");
  const fs::path archive = project_ / "exports" / archive_file_name(project_);
  fs::create_directories(archive.parent_path());
  write_text(archive, "an earlier archive");
  write_text(project_ / "exports/other.sorvel-archive.zip", "another one");
  // Neither a hidden name nor a folder is a ledger segment.
  write_text(project_ / "provenance/segments/.draft.json", "{}");
  // If either of these counted as a segment, the first gap below would no longer say that the
  // ledger is absent.
  fs::create_directories(project_ / "provenance/segments/folder.json");
  const model::Book book = book_from(book_text());
  auto result = write(book, archive);
  ASSERT_TRUE(result) << result.error();
  // The requested name is taken, so the number goes between the stem and the full two-part suffix.
  EXPECT_EQ(result->path, (project_ / "exports/Winter-Tales-2.sorvel-archive.zip").string());
  ASSERT_EQ(result->excluded.size(), 3u);
  EXPECT_EQ(result->excluded[0].path, "cache/");
  // The exclusion names the path that was asked for, although the result was published as "-2".
  // The other archive in exports is not excluded, since its name differs.
  EXPECT_EQ(result->excluded[1].path, "exports/Winter-Tales.sorvel-archive.zip");
  EXPECT_EQ(result->excluded[1].reason, "This archive itself.");
  EXPECT_EQ(result->excluded[2].path, "outside");
  EXPECT_EQ(persistence::testing::read_text(archive), "an earlier archive");  // never replaced
  // No ledger, no snapshots, no style profiles: exactly three gaps.
  ASSERT_EQ(result->gaps.size(), 3u);
  EXPECT_EQ(result->gaps[0].what, "There is no writing ledger (provenance.json) in this archive.");
  EXPECT_EQ(result->gaps[1].what,
            "Writing statistics \u2014 words per day, streaks and goals \u2014 are not here.");
  for (const auto& name : folder_names(project_ / "exports"))
    EXPECT_EQ(name.find(".partial"), std::string::npos);

  // ARCHIVE.json carries the same gaps and exclusions, written by their records and read back
  // by the inventory's reader.
  auto zip = archive::ZipArchive::from_bytes(persistence::testing::read_text(result->path));
  ASSERT_TRUE(zip) << zip.error();
  auto text = zip->read("ARCHIVE.json");
  ASSERT_TRUE(text) << text.error();
  // The layout is matched as text, so a change of indentation or of key order in the record writer
  // fails here even where the JSON means the same.
  EXPECT_NE(text->find("  \"excluded\": [\n    {\n      \"path\": \"cache/\",\n      \"reason\": "),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find("\n    }\n  ],\n  \"gaps\": [\n    {\n      \"what\": \"There is no writing ledger"),
            std::string::npos)
      << *text;
  EXPECT_TRUE(text->ends_with("\"\n    }\n  ]\n}\n")) << *text;
  auto inventory = json::read_record<model::ArchiveInventory>(*text);
  ASSERT_TRUE(inventory) << inventory.error();
  EXPECT_EQ(inventory->excluded, result->excluded);
  EXPECT_EQ(inventory->gaps, result->gaps);
}

TEST_F(BookArchive, MissingPicturesAreNamedOnceSortedAndNothingIsWritten) {
  std::string text = book_text();
  // The 11 is the length of "assets":[] with its quotes. If the fixture's text stops containing
  // it, find gives npos and replace throws.
  text.replace(
      text.find(R"("assets":[])"), 11,
      R"("assets":[{"id":"1","filename":"b.png","mimeType":"image/png"},{"id":"2","filename":"a.png","mimeType":"image/png"},{"id":"3","filename":"a.png","mimeType":"image/png"}])");
  const model::Book book = book_from(text);
  auto refused = write(book, out_ / "x.sorvel-archive.zip");
  ASSERT_FALSE(refused);
  // Assets 2 and 3 share a.png, and b.png comes first in the book, so the message shows both the
  // removal of duplicates and the sorting.
  EXPECT_EQ(
      refused.error(),
      "This book refers to pictures the project folder does not contain: a.png, b.png. Nothing was written "
      "\u2014 put them back, or take them out of the book, and try again.");
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(BookArchive, TheLedgerAndTheTypefacesDecideTheirGaps) {
  model::Book book = book_from(book_text());
  model::StyleProfile profile;
  profile.id = "s";
  profile.typography.body_font_family = "EB Garamond";
  // The wide and no-break spaces around the name must be trimmed for it to match the body font;
  // untrimmed, it would add a second typeface gap.
  profile.typography.heading_font_family = "\u3000EB Garamond\u00a0";
  model::HeadingStyleRule rule;
  rule.level = 1;
  // A blank font name names no typeface, so it must add no gap.
  rule.font_family = "  ";
  profile.heading_rules.push_back(rule);
  book.style_profiles.push_back(profile);
  book.active_style_profile_id = "s";
  fs::create_directories(project_ / "fonts/sub");
  write_text(project_ / "fonts/sub/EBGaramond.ttf", "not carried from a subfolder");
  // Each call writes a real archive to the same path, so later calls publish under numbered names
  // in out_.
  auto gaps_of = [&] {
    auto result = write(book, out_ / "x.sorvel-archive.zip");
    EXPECT_TRUE(result) << (result ? "" : result.error());
    std::vector<std::string> what;
    if (result)
      for (const auto& gap : result->gaps) what.push_back(gap.what);
    return what;
  };
  auto gaps = gaps_of();
  ASSERT_GE(gaps.size(), 1u);
  EXPECT_EQ(gaps[0],
            "The typeface \u201cEB Garamond\u201d is named by this book, and no font file for it is in this "
            "archive.");
  EXPECT_EQ(std::count_if(gaps.begin(), gaps.end(),
                          [](auto& g) { return g.find("typeface") != std::string::npos; }),
            1);
  // The file matches although it lacks the space and adds "-Regular". With the typeface gap gone,
  // the ledger gap moves to index 0, which the checks below rely on.
  write_text(project_ / "fonts/EBGaramond-Regular.ttf", "font");
  write_text(project_ / "provenance.json", R"({"enabled":false,"events":[1,2,3]})");
  gaps = gaps_of();
  EXPECT_EQ(gaps[0], "The writing ledger is here, but recording had been switched off.");
  // A ledger that grew past the cap of ordinary records is still the book's ledger.
  write_text(project_ / "provenance.json",
             R"({"enabled":false,"events":[1,2,3]})" + std::string(65u << 20, ' '));
  EXPECT_EQ(gaps_of()[0], "The writing ledger is here, but recording had been switched off.");
  write_text(project_ / "provenance.json", R"({"events":[]})");
  // With no "enabled" key the ledger is not treated as switched off, so the empty event list
  // decides the wording.
  EXPECT_EQ(gaps_of()[0], "The writing ledger is here, and it has recorded nothing.");
  fs::create_directories(project_ / "provenance/segments");
  write_text(project_ / "provenance/segments/1.json", "{}");
  // One segment file is enough for the ledger to count as having recorded something, even with
  // "events" empty. No ledger gap remains, and the statistics gap moves to the front.
  EXPECT_EQ(gaps_of()[0], "Writing statistics \u2014 words per day, streaks and goals \u2014 are not here.");
}

TEST_F(BookArchive, PublishingNeverReplacesAndKeepsItsSuffix) {
  fs::create_directories(out_);
  for (const char* taken : {"B.sorvel-archive.zip", "B-2.sorvel-archive.zip"})
    write_text(out_ / taken, taken);
  write_text(out_ / ".tmp", "finished");
  auto published = publish_archive_file(out_ / ".tmp", out_ / "B.sorvel-archive.zip");
  ASSERT_TRUE(published) << published.error();
  EXPECT_EQ(*published, out_ / "B-3.sorvel-archive.zip");
  EXPECT_FALSE(fs::exists(out_ / ".tmp"));
  EXPECT_EQ(persistence::testing::read_text(out_ / "B.sorvel-archive.zip"), "B.sorvel-archive.zip");
  write_text(out_ / ".tmp", "again");
  // Ending in ".zip" is not enough: the target must carry the whole ".sorvel-archive.zip" suffix.
  EXPECT_EQ(publish_archive_file(out_ / ".tmp", out_ / "B.zip").error(),
            "Archive filename must retain its format suffix");
}

TEST_F(BookArchive, TheProjectFolderItselfMayHoldTheArchive) {
  // Publication never replaces a file, so the book's own folder is as safe a place as any.
  const fs::path archive = project_ / archive_file_name(project_);
  auto first = write(book_from(book_text()), archive);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->path, archive.string());
  auto second = write(book_from(book_text()), archive);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->path, (project_ / "Winter-Tales-2.sorvel-archive.zip").string());
  const auto& excluded = second->excluded;
  // The first archive holds the requested name, so the second run leaves it out instead of packing
  // it inside itself.
  EXPECT_NE(std::find_if(excluded.begin(), excluded.end(),
                         [](const ArchiveExclusion& e) {
                           return e.path == "Winter-Tales.sorvel-archive.zip" &&
                                  e.reason == "This archive itself.";
                         }),
            excluded.end());
}

TEST_F(BookArchive, ASpecialFileInTheProjectStopsTheArchiveWithItsName) {
  const fs::path pipe = project_ / "notes" / "pipe";
  fs::create_directories(pipe.parent_path());
  // A plain open of a pipe for reading waits for a writer, and none ever comes here, so the writer
  // must refuse it without blocking.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto written = write(book_from(book_text()), out_ / "B.sorvel-archive.zip");
  ASSERT_FALSE(written);
  // rfind from position 0 is a starts-with check; the system's reason after the colon is left
  // open.
  EXPECT_EQ(written.error().rfind("Could not read " + pipe.string() + ": ", 0), 0u) << written.error();
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(BookArchive, ATemporaryFileThatCannotBeMadeSaysSoAndLeavesNothing) {
  // The archive's own name fits the file system; its hidden temporary name, 46 bytes longer,
  // does not.
  const fs::path archive = out_ / (std::string(220, 'a') + ".sorvel-archive.zip");
  fs::create_directories(out_);
  auto written = write(book_from(book_text()), archive);
  ASSERT_FALSE(written);
  // The name has 220 + 19 = 239 bytes, within the usual Linux limit of 255, while 239 + 46 = 285
  // exceeds it. Error 36 is ENAMETOOLONG.
  EXPECT_EQ(written.error(), "Could not create the archive: File name too long (os error 36)");
  EXPECT_TRUE(fs::is_empty(out_));
}

// A write that fails while the file being copied has also changed answers the write's failure:
// the copy stopped there. The file's first byte changes each time it is opened after the first
// (each open held by a permission watch, so no timing is involved); the archive may grow to
// 1 MiB only.
TEST_F(BookArchive, AWriteFailureIsReportedBeforeAChangedFile) {
  const fs::path big = project_ / "big.bin";
  // The temporary stream closes at the end of this statement, before the watch is set, so this
  // open is not counted. The test relies on the file being stored uncompressed: 4 MiB of one
  // letter would deflate to far below the 1 MiB limit.
  std::ofstream(big, std::ios::binary) << std::string(4 << 20, 'x');
  // Permission events need this notification class, and O_RDWR makes the event descriptors
  // writable for the pwrite below. Without the needed privilege the call fails and the test is
  // skipped.
  const int watch = ::fanotify_init(FAN_CLASS_CONTENT, O_RDWR);
  if (watch < 0) GTEST_SKIP() << "no fanotify here";
  ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, big.c_str()), 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The size limit and the ignored signal apply to a whole process, so they are set in a child,
  // which sends its outcome back through the pipe.
  const pid_t child = ::fork();
  if (child == 0) {
    // The archive writer blocks inside open until the watch is answered, so another thread must
    // answer. It starts after the fork because only the calling thread survives one.
    std::thread([watch] {
      for (int opened = 0;;) {
        alignas(fanotify_event_metadata) char buffer[4096];
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0) return;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        // One read may deliver several events, and an unanswered one would leave its opener
        // waiting.
        for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
          // Within the child's file size limit, and different each time.
          const char mark = static_cast<char>('a' + opened++);
          // The counter has already moved on: the first open leaves the file as it was, the second
          // writes 'b', the third 'c'. The change lands before the open is allowed, so the opener
          // sees it.
          if (opened > 1) (void)!::pwrite(event->fd, &mark, 1, 0);
          fanotify_response answer{event->fd, FAN_ALLOW};
          (void)!::write(watch, &answer, sizeof answer);
          ::close(event->fd);
        }
      }
    }).detach();
    // By default this signal would end the child at the limit; ignored, the write fails with EFBIG
    // (27) instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write(book_from(book_text()), out_ / "B.sorvel-archive.zip");
    const std::string text = written ? "written" : written.error();
    (void)!::write(pipe_ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer(4096, '\0');
  // A failed read gives -1, which max turns into an empty answer. If the child dies silently, the
  // read returns 0, because the parent has closed its own write end.
  answer.resize(std::max<ssize_t>(0, ::read(pipe_ends[0], answer.data(), answer.size())));
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  ::close(watch);
  EXPECT_EQ(answer, "Could not write project/big.bin: File too large (os error 27)");
}

}  // namespace
}  // namespace sorvel::exporting
