// The guard on the input files of a World Markdown import.
#include "src/domain/world_steps/markdown_input_guard.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

// Gives n parts joined by slashes: parts(3) is a/a/a. The first part is there for every n, so n
// should be at least 1.
std::string parts(std::size_t n) {
  std::string path = "a";
  for (std::size_t i = 1; i < n; ++i) path += "/a";
  return path;
}

TEST(MarkdownInputGuard, SafeRelativePaths) {
  struct Case {
    std::string path;
    bool safe;
  };
  // A path may have 32 parts but not 33. Empty parts and whole parts of one or two dots are
  // refused, while names that only begin with dots pass. U+009F is the last of the C1 control
  // characters, so U+00A0 right after it is allowed.
  const Case cases[] = {
      {"notes/people/Ana.md", true},
      {parts(32), true},
      {parts(33), false},
      {"", false},
      {"/notes/a.md", false},
      {"notes//a.md", false},
      {"notes/", false},
      {"./a.md", false},
      {"notes/../a.md", false},
      {"notes/..", false},
      {"C:/a.md", false},
      {"notes\\a.md", false},
      {"a\tb.md", false},
      {"a\nb.md", false},
      {"a\x7f.md", false},
      {"a\xc2\x80.md", false},  // U+0080
      {"a\xc2\x9f.md", false},  // U+009F
      {"a\xc2\xa0.md", true},   // U+00A0
      {"Ana\xc3\xa9.md", true},
      {"..a.md", true},
      {".hidden/a.md", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_safe_input_path(c.path), c.safe) << c.path;
}

TEST(MarkdownInputGuard, AddingFilesKeepsTheLimits) {
  const std::string kLimits = "Import exceeds 1,000 files or 128 MiB.";
  MarkdownSourceFiles set;
  struct Step {
    std::string path;
    std::size_t bytes;
    std::string error;  // "" adds
  };
  // The steps share one set, so their order matters: the second notes/a.md is a duplicate because
  // the first was added. A note of exactly the limit is allowed, one byte more is not, and .MD
  // counts as a note just like .md.
  const Step steps[] = {
      {"notes/a.md", kMarkdownNoteLimit, ""},
      {"notes/B.MD", kMarkdownNoteLimit + 1, "Markdown note exceeds 2 MiB: notes/B.MD"},
      {"pictures/big.png", kMarkdownNoteLimit + 1, ""},  // only notes have a size of their own
      {"notes/a.md", 1, "Duplicate or unsafe input path: notes/a.md"},
      {"notes/A.md", 1, ""},  // letter case makes another path
      {"notes/../x.md", 1, "Duplicate or unsafe input path: notes/../x.md"},
  };
  for (const Step& s : steps) {
    auto added = add_import_input(set, s.path, std::string(s.bytes, 'x'));
    EXPECT_EQ(added ? std::string() : added.error(), s.error) << s.path;
  }
  EXPECT_EQ(set.files.size(), 3u);
  EXPECT_EQ(set.files.begin()->first, "notes/A.md");  // byte order

  // The total: exactly 128 MiB is added, one more byte is not; a refused file changes nothing.
  const std::uint64_t room = kImportByteLimit - set.total_bytes;
  // The three files hold 4 MiB and 2 bytes: 2 MiB, then 2 MiB and 1 byte, then 1 byte. room is the
  // rest up to the limit.
  auto over = add_import_input(set, "big/over.bin", std::string(room + 1, 'x'));
  EXPECT_EQ(over ? std::string() : over.error(), kLimits);
  EXPECT_EQ(set.files.size(), 3u);
  // This fits only if the refused file above left the total untouched.
  EXPECT_TRUE(add_import_input(set, "big/fits.bin", std::string(room, 'x')).ok());
  EXPECT_EQ(set.total_bytes, kImportByteLimit);
  auto one_more = add_import_input(set, "big/one.bin", "x");
  EXPECT_EQ(one_more ? std::string() : one_more.error(), kLimits);
}

TEST(MarkdownInputGuard, TheThousandAndFirstFileIsRefusedEvenWhenEmpty) {
  MarkdownSourceFiles set;
  // Empty files keep the total at 0 bytes, so the count alone can cause the refusal; the
  // thousandth file is still added.
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(add_import_input(set, "n/" + std::to_string(i) + ".md", "").ok());
  auto added = add_import_input(set, "n/last.md", "");
  EXPECT_EQ(added ? std::string() : added.error(), "Import exceeds 1,000 files or 128 MiB.");
  // The count comes before the size of one note.
  auto big = add_import_input(set, "n/big.md", std::string(kMarkdownNoteLimit + 1, 'x'));
  EXPECT_EQ(big ? std::string() : big.error(), "Import exceeds 1,000 files or 128 MiB.");
  // A path check comes first.
  auto unsafe = add_import_input(set, "/abs.md", "");
  // The set is full here too, yet the path message is given: the order is path, count, then note
  // size.
  EXPECT_EQ(unsafe ? std::string() : unsafe.error(), "Duplicate or unsafe input path: /abs.md");
}

}  // namespace
}  // namespace sorvel::domain
