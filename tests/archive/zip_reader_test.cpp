/*
 * Packs entries in memory with make_zip, opens them as a ZipArchive and checks what can be read
 * and which sentence refuses the rest. The checks fall into two stages. Opening looks at the
 * directory as a whole, its names, links and number of entries, and refuses the package entirely.
 * Reading looks at one entry, its sizes, ratio and checksum, so a package with a bad entry still
 * opens and its other entries stay readable.
 */
#include "src/archive/zip_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tests/archive/zip_fixture.hpp"

namespace sorvel::archive {
namespace {

using testing::FixtureEntry;
using testing::make_zip;

TEST(ZipReader, ReadsStoredAndDeflatedEntriesAndChecksTheirChecksums) {
  auto archive = ZipArchive::from_bytes(make_zip({
      {.name = "mimetype", .content = "application/epub+zip", .deflate = false},
      {.name = "word/document.xml", .content = std::string(5000, 'x') + "<end/>"},
      {.name = "bad.xml", .content = "hello", .corrupt_crc = true},
  }));
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(archive->entries().size(), 3u);
  EXPECT_EQ(*archive->read("mimetype"), "application/epub+zip");
  // 5000 letters and the six characters of <end/>.
  EXPECT_EQ(archive->read("word/document.xml")->size(), 5006u);
  EXPECT_EQ(archive->read("bad.xml").error(), "The package entry “bad.xml” is damaged (its checksum is wrong).");
  // Names are matched with their case, so the capital W finds nothing.
  EXPECT_EQ(archive->read("Word/document.xml").error(), "entry not found in ZIP: Word/document.xml");
}

// An entry can be read in pieces of at most 64 KiB, in order, under the same checks as a whole
// read; a sink that fails ends the read with its own error.
TEST(ZipReader, ReadsAnEntryInPieces) {
  std::string content;
  // 7919 leaves 15 when divided by 26, which shares no factor with 26, so the letters run through
  // the whole alphabet and a lost or swapped piece shows. The product stays below 1.6 billion and
  // fits an int.
  for (int i = 0; i < 200'000; ++i) content += static_cast<char>('a' + (i * 7919 % 26));
  auto archive = ZipArchive::from_bytes(make_zip({
      {.name = "stored.txt", .content = content, .deflate = false},
      {.name = "deflated.txt", .content = content},
      {.name = "bad.txt", .content = content, .corrupt_crc = true},
  }));
  ASSERT_TRUE(archive) << archive.error();
  for (std::size_t index : {0u, 1u}) {
    SCOPED_TRACE(archive->entries()[index].name);
    std::string joined;
    std::size_t pieces = 0;
    auto read = archive->read_in_chunks(index, [&](std::string_view piece) -> Result<void> {
      EXPECT_LE(piece.size(), 65'536u);
      joined.append(piece);
      ++pieces;
      return {};
    });
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(joined, content);
    // 200,000 bytes in pieces of at most 65,536 need at least four.
    EXPECT_GE(pieces, 4u);
    EXPECT_EQ(
        archive
            ->read_in_chunks(index, [](std::string_view) -> Result<void> { return make_error("disk full"); })
            .error(),
        "disk full");
  }
  std::size_t delivered = 0;
  auto bad = archive->read_in_chunks(2, [&](std::string_view piece) -> Result<void> {
    delivered += piece.size();
    return {};
  });
  EXPECT_EQ(bad.error(), "The package entry “bad.txt” is damaged (its checksum is wrong).");
  // The checksum is known only at the end, so the sink has received the whole content before the
  // error comes. A caller must not rely on the pieces until the read has succeeded.
  EXPECT_EQ(delivered, content.size());
}

TEST(ZipReader, OpensAFileOnDisk) {
  const auto path = std::filesystem::temp_directory_path() / ("sorvel-zip-" + std::to_string(::getpid()) + ".zip");
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is opened.
  std::ofstream(path, std::ios::binary) << make_zip({{.name = "a/b.txt", .content = "on disk"}});
  auto archive = ZipArchive::open_file(path);
  // Removed before the read below, which must still succeed: an open archive does not go back to
  // the path.
  std::filesystem::remove(path);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(*archive->read("a/b.txt"), "on disk");
  EXPECT_FALSE(ZipArchive::open_file(path));
}

TEST(ZipReader, DecodesNamesByTheirFlag) {
  // "é" is 0x82 in code page 437; the third entry claims UTF-8 but holds a lone 0xFF.
  auto archive = ZipArchive::from_bytes(make_zip({
      {.name = "caf\x82.txt", .content = "cp437"},
      {.name = "caf\xc3\xa9-utf8.txt", .content = "utf8", .flags = 0x0800},
  }));
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->entries()[0].name, "café.txt");
  // Keeps the bytes as stored, beside the decoded name used for look-ups.
  EXPECT_EQ(archive->entries()[0].raw_name, "caf\x82.txt");
  EXPECT_EQ(*archive->read("café.txt"), "cp437");
  EXPECT_EQ(*archive->read("café-utf8.txt"), "utf8");

  auto damaged = ZipArchive::from_bytes(make_zip({
      {.name = "ok.txt", .content = "ascii"},
      {.name = "bad\xff", .content = "x", .flags = 0x0800},
  }));
  ASSERT_TRUE(damaged) << damaged.error();
  // An undecodable name marks its entry but does not refuse the package.
  EXPECT_FALSE(damaged->entries()[1].name_is_valid);
  EXPECT_EQ(*damaged->read("ok.txt"), "ascii");  // found through the index, no scan
  // No entry has this name. The miss reports the undecodable name instead of "entry not found",
  // since that entry cannot be ruled out.
  EXPECT_EQ(damaged->find("café").error(), "ZIP entry name is not valid UTF-8");
}

TEST(ZipReader, RefusesHostileEntriesWithASentence) {
  struct Case {
    FixtureEntry entry;
    std::string sentence;
  };
  // The names cover climbing out directly, after a step down and with backslashes, a leading
  // slash, and a drive letter without any slash. The link is told by its mode 0120777, not by its
  // name or content.
  const std::vector<Case> cases = {
      {{.name = "../x"}, "The package entry “../x” points outside the package, so Sorvel will not read this package."},
      {{.name = "a/../../x"},
       "The package entry “a/../../x” points outside the package, so Sorvel will not read this package."},
      {{.name = "a\\..\\x"},
       "The package entry “a\\..\\x” points outside the package, so Sorvel will not read this package."},
      {{.name = "/etc/passwd"}, "The package entry “/etc/passwd” has an absolute name, so Sorvel will not read this package."},
      {{.name = "C:evil"}, "The package entry “C:evil” has an absolute name, so Sorvel will not read this package."},
      {{.name = "link", .content = "/etc/passwd", .unix_mode = 0120777},
       "The package entry “link” is a symbolic link, so Sorvel will not read this package."},
  };
  for (const auto& c : cases) {
    // A harmless entry comes first, to show that one bad entry refuses the whole package.
    auto archive = ZipArchive::from_bytes(make_zip({{.name = "fine.xml", .content = "ok"}, c.entry}));
    ASSERT_FALSE(archive) << c.entry.name;
    EXPECT_EQ(archive.error(), c.sentence);
  }
  // A name that merely contains two dots is fine, and so is a link mode from a DOS host.
  EXPECT_TRUE(ZipArchive::from_bytes(make_zip({{.name = "a..b/..c"}})));
  // 0x0014 has host byte 0, so the same mode bits that mark a link on Unix are ignored.
  EXPECT_TRUE(ZipArchive::from_bytes(make_zip({{.name = "x", .made_by = 0x0014, .unix_mode = 0120777}})));
}

TEST(ZipReader, RefusesMoreEntriesThanTheCap) {
  // One entry over the cap. The number is also beyond 65,535, so both packages here carry their
  // real count in the ZIP64 records.
  std::vector<FixtureEntry> entries(100'001);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {.name = "e" + std::to_string(i), .deflate = false};
  auto archive = ZipArchive::from_bytes(make_zip(entries));
  ASSERT_FALSE(archive);
  EXPECT_EQ(archive.error(), "The package holds more than 100000 entries, so Sorvel will not read it.");
  // Leaves exactly 100,000 entries, which is still allowed.
  entries.pop_back();
  EXPECT_TRUE(ZipArchive::from_bytes(make_zip(entries)));
}

TEST(ZipReader, StopsAZipBombBeforeMemoryRunsOut) {
  // 64 MB of zeros deflate to roughly a thousandth of their size, far past the ratio of 200.
  const std::string zeros(64 * 1024 * 1024, '\0');
  // Honest sizes: the ratio gives it away after the first megabyte.
  auto honest = ZipArchive::from_bytes(make_zip({{.name = "bomb.xml", .content = zeros}}));
  // Opening succeeds, because the ratio is judged when the entry is read.
  ASSERT_TRUE(honest);
  EXPECT_EQ(honest->read("bomb.xml").error(),
            "The package entry “bomb.xml” unpacks to more than 200 times its packed size, as a ZIP bomb does, so "
            "Sorvel will not read it.");
  // A directory that understates the size is caught as soon as the output passes it.
  auto lying = ZipArchive::from_bytes(make_zip({{.name = "bomb.xml", .content = zeros, .declared_size = 10}}));
  ASSERT_TRUE(lying);
  // Ten bytes were declared, so passing them is reported as damage before the ratio comes into
  // play.
  EXPECT_EQ(lying->read("bomb.xml").error(), "The package entry “bomb.xml” is damaged.");
  // A declared size past the cap is refused before anything is inflated.
  auto huge = ZipArchive::from_bytes(
      make_zip({{.name = "big.bin", .content = "x", .deflate = false, .declared_size = 0xF0000000}}));
  // The entry holds a single byte. The claimed 0xF0000000, about 4 billion bytes, is enough for
  // the refusal.
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->read("big.bin").error(),
            "The package entry “big.bin” unpacks to more than 512 MB, so Sorvel will not read it.");
  // The total over the whole archive is capped too.
  ZipLimits limits;
  limits.max_total_size = 3 * 1024 * 1024;
  // Both entries are stored, not deflated, so the ratio cannot be what stops them.
  const std::string mixed(2 * 1024 * 1024, 'a');
  auto many = ZipArchive::from_bytes(
      make_zip({{.name = "a", .content = mixed, .deflate = false}, {.name = "b", .content = mixed, .deflate = false}}),
      limits);
  ASSERT_TRUE(many);
  // The archive adds up what its reads unpack: 2 MB fits under the limit of 3, and the second
  // entry would bring the sum to 4. The order of the two reads therefore matters.
  EXPECT_TRUE(many->read("a"));
  EXPECT_EQ(many->read("b").error(), "The package unpacks to more than 3 MB in all, so Sorvel will not read it.");
}

TEST(ZipReader, RefusesWhatIsNotAZipPackage) {
  // An empty file, the signature of a local header with no directory behind it, and bytes with no
  // signature at all.
  for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 nothing more"), std::string(100, 'z')}) {
    auto archive = ZipArchive::from_bytes(bytes);
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error(), "The file is not a ZIP package, or its directory is damaged.");
  }
  auto truncated = make_zip({{.name = "a.xml", .content = "hello world"}});
  // Cuts five bytes out of the first local header. The end record is intact, but the directory now
  // starts five bytes before the place it gives.
  truncated.erase(10, 5);
  EXPECT_FALSE(ZipArchive::from_bytes(truncated));
}

}  // namespace
}  // namespace sorvel::archive
