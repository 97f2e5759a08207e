// Review copies and the first-export record through `sorvel invoke`; the copies are judged by
// epubcheck.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/export/sample_book_fixture.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;

class ReviewCopies : public SampleBookTest {
 protected:
  std::string project_arg() { return "\"projectPath\":" + json_string(project_); }
};

TEST_F(ReviewCopies, BatchWritesStampedCopiesAndLogsThemNewestFirst) {
  auto results = ok("arc_batch_export", "{" + project_arg() +
                                            ",\"recipients\":[{\"name\":\" Ann Lee \",\"email\":\"ann@x\"},"
                                            "{\"name\":\"Ann Lee\",\"email\":\"\"},{\"name\":\"  \",\"email\":\"a@b\"}],"
                                            "\"pressLabel\":\"  \"}");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["name"].as_string(), " Ann Lee ");
  ASSERT_TRUE(results[0]["ok"].as_bool()) << results[0]["pathOrError"].as_string();
  ASSERT_TRUE(results[1]["ok"].as_bool()) << results[1]["pathOrError"].as_string();
  EXPECT_FALSE(results[2]["ok"].as_bool());
  EXPECT_EQ(results[2]["pathOrError"].as_string(), "Recipient name is empty.");
  const fs::path first = results[0]["pathOrError"].as_string(), second = results[1]["pathOrError"].as_string();
  EXPECT_EQ(first.filename(), "the-specimen-book-arc-ann-lee.epub");
  EXPECT_EQ(second.filename(), "the-specimen-book-arc-ann-lee-2.epub");
  EXPECT_EQ(first.parent_path().parent_path(), fs::path(project_) / "exports");
  EXPECT_EQ(first.parent_path().filename().string().substr(10), "-arc");

  const std::string check = epubcheck(first).out;
  char buffer[4096];
  EXPECT_NE(check.find("No errors or warnings detected"), std::string::npos) << check;
  FILE* opf = ::popen(("unzip -p " + shell_quote(first.string()) + " OEBPS/content.opf OEBPS/chapter_0.xhtml").c_str(), "r");
  std::string package;
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, opf)) package.append(buffer, n);
  ::pclose(opf);
  EXPECT_NE(package.find("(ARC copy for Ann Lee)"), std::string::npos);
  // The stamp is FNV-1a 64 of "Ann Lee" and "ann@x" run together.
  EXPECT_NE(package.find("<meta name=\"sorvel-arc-recipient\" content=\"fcb95ea602472899\"/>"), std::string::npos);
  EXPECT_NE(package.find("Prepared for Ann Lee"), std::string::npos);
  EXPECT_EQ(package.find("<dc:publisher>"), std::string::npos);

  auto log = ok("arc_log_list", "{" + project_arg() + "}");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["file"].as_string(), second.string());
  EXPECT_EQ(log[1]["name"].as_string(), "Ann Lee");
  EXPECT_EQ(log[1]["email"].as_string(), "ann@x");
  EXPECT_EQ(log[1]["fileSha256"].as_string().size(), 64u);

  // The copy is handed over for hosting; files outside the exports folder or not EPUB are not.
  const std::string read = "{" + project_arg() + ",\"filePath\":";
  EXPECT_GT(ok("arc_read_stamped_epub", read + json_string(first.string()) + "}").as_string().size(), 1000u);
  EXPECT_EQ(refused("arc_read_stamped_epub", read + json_string(project_ + "/book.json") + "}"),
            "Only files inside the project's exports folder can be uploaded.");
  spit(first.parent_path() / "note.txt", "x");
  EXPECT_EQ(refused("arc_read_stamped_epub", read + json_string((first.parent_path() / "note.txt").string()) + "}"),
            "Only EPUB files can be hosted as ARC links.");
  EXPECT_EQ(refused("arc_read_stamped_epub", read + json_string(first.string() + "/../../../book.json") + "}"),
            "That ARC file could not be found.");
}

TEST_F(ReviewCopies, SlugsTakeTheNextNumberAndEveryBatchItsOwnFolder) {
  const std::string three = "{" + project_arg() +
                            ",\"recipients\":[{\"name\":\"Reader One\",\"email\":\"a@x\"},"
                            "{\"name\":\"reader one!\",\"email\":\"b@x\"},{\"name\":\"READER ONE\",\"email\":\"c@x\"},"
                            "{\"name\":\"***\",\"email\":\"d@x\"}]}";
  auto first = ok("arc_batch_export", three);
  ASSERT_EQ(first.size(), 4u);
  const char* names[] = {"the-specimen-book-arc-reader-one.epub", "the-specimen-book-arc-reader-one-2.epub",
                         "the-specimen-book-arc-reader-one-3.epub", "the-specimen-book-arc-recipient.epub"};
  for (std::size_t n = 0; n < 4; ++n) {
    ASSERT_TRUE(first[n]["ok"].as_bool()) << first[n]["pathOrError"].as_string();
    EXPECT_EQ(fs::path(first[n]["pathOrError"].as_string()).filename(), names[n]);
  }
  auto second = ok("arc_batch_export",
                   "{" + project_arg() + ",\"recipients\":[{\"name\":\"Reader One\",\"email\":\"a@x\"}]}");
  const fs::path batch = fs::path(first[0]["pathOrError"].as_string()).parent_path();
  EXPECT_EQ(fs::path(second[0]["pathOrError"].as_string()).parent_path(), fs::path(batch.string() + "-2"));

  // Any EPUB inside exports of an ordinary book is handed over, up to exactly 25 MiB; a capital
  // extension is still an EPUB.
  const fs::path big = batch / "LARGE.EPUB";
  const std::string read = "{" + project_arg() + ",\"filePath\":" + json_string(big.string()) + "}";
  spit(big, "");
  fs::resize_file(big, 26214400);
  EXPECT_EQ(ok("arc_read_stamped_epub", read).as_string().size(), 26214400u / 3 * 4 + 4);
  fs::resize_file(big, 26214401);
  EXPECT_EQ(refused("arc_read_stamped_epub", read), "ARC files can be up to 25 MB.");
  // The exports folder lies inside itself; what stops it is that it is no EPUB.
  const std::string folder =
      "{" + project_arg() + ",\"filePath\":" + json_string((fs::path(project_) / "exports").string()) + "}";
  EXPECT_EQ(refused("arc_read_stamped_epub", folder), "Only EPUB files can be hosted as ARC links.");
}

TEST_F(ReviewCopies, ADamagedLogIsLeftAsItIsAndEveryCopyIsReportedUnlogged) {
  spit(fs::path(project_) / "arc-log.json", "[{\"name\":");
  auto results = ok("arc_batch_export", "{" + project_arg() + ",\"recipients\":[{\"name\":\"Bo\",\"email\":\"b@x\"}]}");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]["ok"].as_bool());
  const std::string why = results[0]["pathOrError"].as_string();
  EXPECT_EQ(why.rfind("Exported ", 0), 0u) << why;
  EXPECT_NE(why.find(" but could not update the ARC log: JSON error: "), std::string::npos) << why;
  EXPECT_EQ(slurp(fs::path(project_) / "arc-log.json"), "[{\"name\":");
  EXPECT_EQ(refused("arc_log_list", "{" + project_arg() + "}").rfind("Cannot read ARC log: JSON error: ", 0), 0u);
  // The log is read as text: bytes that are not UTF-8 are a read failure, not a parse failure,
  // for the listing and the next copy alike; the file stays as it was.
  const std::string not_text =
      "[{\"name\":\"B\xff\",\"email\":\"\",\"file\":\"/x.epub\",\"exportedAt\":\"2025-01-01T00:00:00Z\"}]";
  spit(fs::path(project_) / "arc-log.json", not_text);
  EXPECT_EQ(refused("arc_log_list", "{" + project_arg() + "}"),
            "Cannot read ARC log: IO error: stream did not contain valid UTF-8");
  auto unlogged = ok("arc_batch_export", "{" + project_arg() + ",\"recipients\":[{\"name\":\"Cy\",\"email\":\"\"}]}");
  ASSERT_EQ(unlogged.size(), 1u);
  const std::string unread = unlogged[0]["pathOrError"].as_string();
  EXPECT_NE(unread.find(" but could not update the ARC log: IO error: stream did not contain valid UTF-8"),
            std::string::npos)
      << unread;
  EXPECT_EQ(slurp(fs::path(project_) / "arc-log.json"), not_text);
  // A folder in the log's place is a log that cannot be read, not a damaged manifest.
  fs::remove(fs::path(project_) / "arc-log.json");
  fs::create_directory(fs::path(project_) / "arc-log.json");
  const std::string folder = refused("arc_log_list", "{" + project_arg() + "}");
  EXPECT_EQ(folder.rfind("Cannot read ARC log: IO error: ", 0), 0u) << folder;
  fs::remove(fs::path(project_) / "arc-log.json");
  EXPECT_EQ(refused("arc_batch_export", "{" + project_arg() + ",\"recipients\":[]}"),
            "No recipients provided for the ARC batch.");
  // When the log's place cannot be found (the book itself is damaged), the project's error
  // comes back as the loader words it, without the log's prefix.
  spit(fs::path(project_) / "book.json", "{\"title\":");
  const std::string damaged =
      refused("export_rtf", "{" + project_arg() + ",\"outputPath\":" +
                                json_string((fs::path(project_) / "exports" / "x.rtf").string()) + "}");
  EXPECT_EQ(damaged.rfind("Cannot read ARC log", 0), std::string::npos) << damaged;
  EXPECT_EQ(refused("arc_log_list", "{" + project_arg() + "}"), damaged);
}

// The log is read whole at any size: one past 64 MiB (blanks between its entries) still lists and
// takes the next copy.
TEST_F(ReviewCopies, ALogOfAnySizeIsReadAndExtended) {
  const fs::path log = fs::path(project_) / "arc-log.json";
  spit(log, "[{\"name\":\"Old\",\"email\":\"\",\"file\":\"/x.epub\",\"exportedAt\":\"2025-01-01T00:00:00+00:00\"}" +
                std::string(64u * 1024 * 1024 + 1, ' ') + "]");
  EXPECT_EQ(ok("arc_log_list", "{" + project_arg() + "}").size(), 1u);
  auto results = ok("arc_batch_export", "{" + project_arg() + ",\"recipients\":[{\"name\":\"Bo\",\"email\":\"b@x\"}]}");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0]["ok"].as_bool()) << results[0]["pathOrError"].as_string();
  auto listed = ok("arc_log_list", "{" + project_arg() + "}");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["name"].as_string(), "Bo");
  EXPECT_EQ(listed[1]["name"].as_string(), "Old");
}

TEST_F(ReviewCopies, TheFirstExportIsStoredOnceAndOnlyItsNoticeChanges) {
  const std::string args = "{" + project_arg();
  EXPECT_EQ(invoke("first_export_load", args + "}").out, "null");
  EXPECT_EQ(invoke("first_export_dismiss", args + "}").out, "null");
  EXPECT_FALSE(fs::exists(fs::path(project_) / "first-export.json"));
  const std::string record =
      "{\"bookId\":\"b1\",\"title\":\"One\",\"at\":\"2025-03-01T10:00:00Z\",\"format\":\"epub\",\"dismissed\":false}";
  EXPECT_EQ(refused("first_export_record",
                    args + ",\"record\":{\"bookId\":\"b1\",\"title\":\"One\",\"at\":\"2025-03-01T10:00:00Z\","
                           "\"format\":\"pdf\",\"pageCount\":0,\"dismissed\":false}}"),
            "Invalid first export record.");
  EXPECT_EQ(refused("first_export_record", args + ",\"record\":{\"bookId\":\"b1\"}}"),
            "Invalid first export record.");
  // A time must be a real one: no 30 February, no 25 o'clock.
  for (const char* at : {"2025-02-30T00:00:00Z", "2026-02-31t10:00:00.5+01:00", "2025-03-01T25:00:00Z", "x"}) {
    const std::string given = "{\"bookId\":\"b1\",\"title\":\"One\",\"at\":\"" + std::string(at) +
                              "\",\"format\":\"epub\",\"dismissed\":false}";
    EXPECT_EQ(refused("first_export_record", args + ",\"record\":" + given + "}"), "Invalid first export record.")
        << at;
  }
  EXPECT_FALSE(fs::exists(fs::path(project_) / "first-export.json"));
  const std::string stored =
      "{\"bookId\":\"b1\",\"title\":\"One\",\"at\":\"2025-03-01T10:00:00Z\",\"format\":\"epub\",\"pageCount\":null,"
      "\"coverFilename\":null,\"dismissed\":false}";
  EXPECT_EQ(invoke("first_export_record", args + ",\"record\":" + record + "}").out, stored);
  EXPECT_EQ(invoke("first_export_record",
                   args + ",\"record\":{\"bookId\":\"b2\",\"title\":\"Two\",\"at\":\"x\",\"format\":\"pdf\","
                          "\"dismissed\":false}}")
                .out,
            stored);
  // Once a record is stored the given one is dropped unread, whatever its shape.
  EXPECT_EQ(invoke("first_export_record", args + ",\"record\":{\"title\":5}}").out, stored);
  EXPECT_EQ(invoke("first_export_dismiss", args + "}").out, "null");
  EXPECT_EQ(ok("first_export_load", args + "}")["dismissed"].as_bool(), true);
  spit(fs::path(project_) / "first-export.json", "{\"bookId\":\"\",\"title\":\"\",\"at\":\"2025-03-01T10:00:00Z\","
                                                   "\"format\":\"\",\"dismissed\":true}");
  EXPECT_EQ(refused("first_export_load", args + "}"), "Invalid first export record.");

  // A book with a released edition in its ledger never shows the notice; a damaged ledger counts as none.
  fs::remove(fs::path(project_) / "first-export.json");
  spit(fs::path(project_) / "editions.json", "{\"version\":1,\"history\":[");
  EXPECT_EQ(ok("first_export_record", args + ",\"record\":" + record + "}")["dismissed"].as_bool(), false);
  fs::remove(fs::path(project_) / "first-export.json");
  spit(fs::path(project_) / "editions.json", "{\"version\":1,\"history\":[{\"exportId\":\"e1\",\"at\":\"2025-01-01\","
                                             "\"contentHash\":\"0123456789abcdef\",\"styleProfileId\":\"s\","
                                             "\"styleProfileName\":\"S\",\"target\":\"epub\",\"engineVersion\":\"1\"}]}");
  EXPECT_EQ(ok("first_export_record", args + ",\"record\":" + record + "}")["dismissed"].as_bool(), true);

  // The record is read whole at any size: 65 MiB of blank space after it change nothing.
  spit(fs::path(project_) / "first-export.json", record + std::string(65u << 20, ' '));
  EXPECT_EQ(ok("first_export_load", args + "}")["title"].as_string(), "One");
  fs::remove(fs::path(project_) / "first-export.json");
}

// The record is read through a link, and a dismissal replaces the link with the file, leaving
// its target as it was; a folder in the record's place fails with the system's text.
TEST_F(ReviewCopies, TheFirstExportIsReadThroughALinkAndAFolderFailsAsTheSystemSays) {
  const std::string args = "{" + project_arg() + "}";
  const std::string stored =
      "{\"bookId\":\"b1\",\"title\":\"One\",\"at\":\"2025-03-01T10:00:00Z\",\"format\":\"epub\","
      "\"pageCount\":2,\"coverFilename\":null,\"dismissed\":false}";
  const fs::path kept = root_ / "kept.json", record = fs::path(project_) / "first-export.json";
  spit(kept, stored);
  fs::create_symlink(kept, record);
  EXPECT_EQ(invoke("first_export_load", args).out, stored);
  EXPECT_EQ(invoke("first_export_dismiss", args).out, "null");
  EXPECT_FALSE(fs::is_symlink(record));
  EXPECT_EQ(slurp(kept), stored);
  EXPECT_EQ(ok("first_export_load", args)["dismissed"].as_bool(), true);

  fs::remove(record);
  fs::create_directory(record);
  for (const char* command : {"first_export_load", "first_export_dismiss"})
    EXPECT_EQ(refused(command, args), "Is a directory (os error 21)") << command;
}

// The record is kept only in a project: a folder without a manifest is refused with the loader's
// error for the missing manifest, a missing folder with the project's not-found text, and
// nothing is written.
TEST_F(ReviewCopies, TheFirstExportRecordNeedsAProject) {
  fs::create_directories(root_ / "bare");
  const std::string record =
      "{\"bookId\":\"b1\",\"title\":\"One\",\"at\":\"2025-03-01T10:00:00Z\",\"format\":\"epub\",\"dismissed\":false}";
  for (const char* command : {"first_export_load", "first_export_dismiss", "first_export_record"}) {
    const std::string tail = std::string(command) == "first_export_record" ? ",\"record\":" + record + "}" : "}";
    const std::string bare = refused(command, "{\"projectPath\":" + json_string((root_ / "bare").string()) + tail);
    EXPECT_EQ(bare.rfind("IO error: ", 0), 0u) << command << ": " << bare;
    EXPECT_EQ(refused(command, "{\"projectPath\":" + json_string((root_ / "gone").string()) + tail),
              "Project not found: " + (root_ / "gone").string())
        << command;
  }
  EXPECT_FALSE(fs::exists(root_ / "bare" / "first-export.json"));
}

}  // namespace
}  // namespace sorvel::test_support
