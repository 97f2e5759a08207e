#include "src/archive/zip_writer.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::archive {
namespace {

std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
         static_cast<unsigned char>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::string inflate_raw(std::string_view packed, std::size_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  inflateEnd(&stream);
  return out;
}

TEST(ZipWriter, StoredEntryFirstThenDeflatedEntriesWithCentralDirectory) {
  ZipWriter zip({2026, 12, 18, 13, 45, 31});
  ASSERT_TRUE(zip.add_stored("mimetype", "application/epub+zip"));
  const std::string text(5000, 'a');
  ASSERT_TRUE(zip.add_deflated("OEBPS/text.xhtml", text));
  ASSERT_TRUE(zip.add_deflated("OEBPS/\xc3\xa9t\xc3\xa9.txt", "summer"));
  const std::string bytes = zip.finish();

  // The stored entry: signature, no flags, method 0, sizes 20, name and bytes right after the
  // 30-byte header with no extra field (what EPUB readers sniff at offset 38).
  EXPECT_EQ(le32(bytes, 0), 0x04034b50u);
  EXPECT_EQ(le16(bytes, 6), 0);
  EXPECT_EQ(le16(bytes, 8), 0);
  EXPECT_EQ(le32(bytes, 18), 20u);
  EXPECT_EQ(le16(bytes, 28), 0);
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 20), "application/epub+zip");
  // DOS time 13:45:30 and date 2026-12-18.
  EXPECT_EQ(le16(bytes, 10), (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(le16(bytes, 12), ((2026 - 1980) << 9) | (12 << 5) | 18);

  // The deflated entry inflates back with the stored CRC.
  const std::size_t second = 58;
  EXPECT_EQ(le32(bytes, second), 0x04034b50u);
  EXPECT_EQ(le16(bytes, second + 8), 8);
  const std::uint32_t packed = le32(bytes, second + 18), size = le32(bytes, second + 22);
  EXPECT_EQ(size, 5000u);
  EXPECT_LT(packed, 100u);
  const std::string back = inflate_raw(std::string_view(bytes).substr(second + 30 + 16, packed), size);
  EXPECT_EQ(back, text);
  EXPECT_EQ(le32(bytes, second + 14), crc32(0, reinterpret_cast<const Bytef*>(text.data()), 5000));

  // A non-ASCII name carries the UTF-8 flag; the end record counts three entries and points at
  // the central directory.
  const std::size_t third = second + 30 + 16 + packed;
  EXPECT_EQ(le16(bytes, third + 6), 0x0800);
  const std::size_t end = bytes.size() - 22;
  EXPECT_EQ(le32(bytes, end), 0x06054b50u);
  EXPECT_EQ(le16(bytes, end + 10), 3);
  EXPECT_EQ(le32(bytes, le32(bytes, end + 16)), 0x02014b50u);
  EXPECT_EQ(le32(bytes, end + 16) + le32(bytes, end + 12), end);
}

TEST(ZipWriter, SameInputsGiveSameBytesAndDuplicateNamesAreRefused) {
  auto build = [] {
    ZipWriter zip({2030, 1, 2, 3, 4, 5});
    EXPECT_TRUE(zip.add_deflated("a.txt", "one"));
    EXPECT_FALSE(zip.add_deflated("a.txt", "two"));
    EXPECT_FALSE(zip.add_stored("", "nameless"));
    return zip.finish();
  };
  EXPECT_EQ(build(), build());
}

// Entries compressed side by side go in as one at a time would put them: same order, same bytes;
// a name already taken stops the batch where it stands.
TEST(ZipWriter, EntriesCompressedSideBySideGiveTheBytesOfOneAtATime) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back(std::string(static_cast<std::size_t>(1000 + 97 * i), 'a' + i % 26) + std::to_string(i));
  std::vector<std::pair<std::string, std::string_view>> entries;
  for (std::size_t i = 0; i < texts.size(); ++i) entries.emplace_back("OEBPS/c" + std::to_string(i) + ".xhtml", texts[i]);
  ZipWriter one({2030, 1, 2, 3, 4, 5}), all({2030, 1, 2, 3, 4, 5});
  for (const auto& [name, text] : entries) ASSERT_TRUE(one.add_deflated(name, text));
  ASSERT_TRUE(all.add_all_deflated(entries));
  // Compressed first, added later: the same again.
  ZipWriter later({2030, 1, 2, 3, 4, 5});
  std::vector<Result<std::string>> packed = ZipWriter::deflate_all(entries);
  ASSERT_TRUE(later.add_all_packed(entries, packed));
  const std::string one_bytes = one.finish();
  EXPECT_EQ(all.finish(), one_bytes);
  EXPECT_EQ(later.finish(), one_bytes);
  std::vector<Result<std::string>> too_few;
  EXPECT_FALSE(ZipWriter().add_all_packed(entries, too_few));

  ZipWriter taken;
  ASSERT_TRUE(taken.add_deflated("OEBPS/c1.xhtml", "first"));
  EXPECT_FALSE(taken.add_all_deflated(entries));
  EXPECT_EQ(taken.entry_count(), 2u);  // its own and the one before the taken name
}

}  // namespace
}  // namespace sorvel::archive
