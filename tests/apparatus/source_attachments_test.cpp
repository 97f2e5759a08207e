// Attachment names: one rule for the apparatus and for the branch dependency check, and the
// attachment check that applies it on a real folder.
#include "src/persistence/apparatus/source_attachments.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

TEST(JoinSafeFileName, OnlyPlainNamesJoinTheSourcesFolder) {
  const std::vector<std::string> refused = {"", "a/b", "/etc", "a\\b", "..", "a..b", "..hidden",
                                            std::string("a\0b", 3)};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(join_safe_file_name("book", name));
  }
  for (const std::string name : {"notes.pdf", "a:b", ".hidden", "Über 1.pdf"}) {
    SCOPED_TRACE(name);
    auto joined = join_safe_file_name("book", name);
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, fs::path("book") / "sources" / name);
  }
}

TEST(SourceAttachments, TheCheckFindsOnlyFilesOfPlainNames) {
  const fs::path project = fs::temp_directory_path() /
                           ("sorvel-attachments-" +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(project);
  fs::create_directories(project / "sources");
  std::ofstream(project / "sources" / "a:b") << "12345";
  std::ofstream(project / "sources" / "a") << "1";
  const auto checks = check_source_attachments(
      project, {{"s1", "a:b"}, {"s2", std::string("a\0b", 3)}, {"s3", "../sources/a"}, {"s4", "gone.pdf"}});
  fs::remove_all(project);
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_TRUE(checks[0].present);
  EXPECT_EQ(checks[0].bytes, 5u);
  for (std::size_t i = 1; i < checks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(checks[i].present);
    EXPECT_EQ(checks[i].bytes, 0u);
  }
}

// The attachment is the platform's copy of the chosen file: its bytes and its permission bits,
// reached through a link when the author chose one.
TEST(SourceAttachments, AnAttachmentIsACopyOfTheChosenFile) {
  const fs::path root =
      fs::temp_directory_path() /
      ("sorvel-attach-copy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  fs::create_directories(root / "book");
  std::ofstream(root / "paper.pdf") << "%PDF-1.4 body";
  fs::permissions(root / "paper.pdf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(root / "paper.pdf", root / "link.pdf");
  auto stored = attach_source_file(root / "book", root / "link.pdf");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, "link.pdf");
  const fs::path copy = root / "book" / "sources" / "link.pdf";
  EXPECT_FALSE(fs::is_symlink(copy));
  std::ifstream in(copy);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 body");
  EXPECT_EQ(fs::status(copy).permissions(), fs::status(root / "paper.pdf").permissions());
  fs::remove_all(root);
}

// A chosen file whose own name the attachment rule refuses is stored under the fallback name, so
// that the stored attachment can be opened and detached like any other.
TEST(SourceAttachments, AFileOfARefusedNameIsStoredUnderTheFallbackName) {
  const fs::path root =
      fs::temp_directory_path() /
      ("sorvel-attach-name-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  fs::create_directories(root / "book");
  for (const char* chosen : {"Smith..2020.pdf", "C:\\Papers\\paper.pdf"}) {
    SCOPED_TRACE(chosen);
    std::ofstream(root / chosen) << "%PDF-1.4";
    auto stored = attach_source_file(root / "book", root / chosen);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_TRUE(source_attachment_path(root / "book", *stored)) << *stored;
    EXPECT_TRUE(detach_source_file(root / "book", *stored));
    EXPECT_EQ(*stored, "attachment.pdf");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::persistence
