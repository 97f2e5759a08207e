// The screen-reader preview through `sorvel invoke` on the sample book: what the script reads,
// the package's accessibility claims, its refusals, and the working folder left behind by none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/export/sample_book_fixture.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;

// Points TMPDIR at an empty folder of the test's own, so that any working folder a command leaves
// behind shows up in temp_is_empty().
class ScreenReader : public SampleBookTest {
 protected:
  // The base goes first because root_ must be ready before temp_ is built on it; the sample book
  // is also made before TMPDIR changes, so its creation cannot leave files in temp_.
  void SetUp() override {
    SampleBookTest::SetUp();
    temp_ = root_ / "tmp";
    fs::create_directories(temp_);
    // The value is copied at once, because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* before = std::getenv("TMPDIR")) tmpdir_before_ = before;
    ::setenv("TMPDIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    // An empty tmpdir_before_ means there was nothing to restore, so the variable is removed.
    // Environment changes last for the whole process and would otherwise reach later tests.
    if (tmpdir_before_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", tmpdir_before_.c_str(), 1);
    SampleBookTest::TearDown();
  }
  std::string args(const std::string& section) {
    return "{\"projectPath\":" + json_string(project_) + ",\"sectionId\":" + json_string(section) + "}";
  }
  bool temp_is_empty() { return fs::is_empty(temp_); }
  fs::path temp_;
  std::string tmpdir_before_;
};

TEST_F(ScreenReader, ReadsTheSectionOfTheSampleBooksEpub) {
  const json::Value script = ok("screen_reader_script", args("ch-prose"));
  const json::Value& items = script["announcements"];
  ASSERT_TRUE(items.is_array());
  ASSERT_FALSE(items.as_array().empty());
  // The flags gather over the whole loop, so the heading and a paragraph may come anywhere in the
  // script.
  bool titled = false, paragraphs = false;
  for (const json::Value& item : items.as_array()) {
    const std::string kind = item["kind"].as_string();
    if (kind == "heading" && item["text"].as_string().find("Prose, Verse and Song") != std::string::npos) {
      titled = true;
      // find gives a null pointer for an absent key, so this asks that the heading carries a
      // level, whatever its value.
      EXPECT_NE(item.find("level"), nullptr);
    }
    paragraphs = paragraphs || kind == "paragraph";
    EXPECT_EQ(item.find("lang"), nullptr) << item["text"].as_string();  // the sample is in one language
  }
  EXPECT_TRUE(titled) << json::write_compact(items);
  EXPECT_TRUE(paragraphs);
  const json::Value& metadata = script["metadata"];
  EXPECT_FALSE(metadata["accessMode"].as_array().empty()) << json::write_compact(metadata);
  EXPECT_TRUE(metadata["accessibilitySummary"].is_string());
  EXPECT_TRUE(temp_is_empty());
  // Nothing lands in the project.
  EXPECT_FALSE(fs::exists(fs::path(project_) / "preview.epub"));
}

TEST_F(ScreenReader, RefusalsSayWhatWentWrongAndLeaveNoWorkingFolder) {
  // This case needs the book intact, so it runs before book.json is overwritten below.
  EXPECT_EQ(refused("screen_reader_script", args("no-such-section")),
            "The EPUB could not be made, so there is nothing to read: That section is not in the exported "
            "book — it "
            "may be excluded from this format.");
  EXPECT_TRUE(temp_is_empty());

  spit(fs::path(project_) / "book.json", "{ damaged");
  EXPECT_EQ(refused("screen_reader_script", args("ch-prose")), "The saved book could not be read.");
  EXPECT_EQ(refused("screen_reader_script",
                    "{\"projectPath\":" + json_string((root_ / "gone").string()) + ",\"sectionId\":\"x\"}"),
            "The project folder is missing.");
  // A link to nothing leaves nothing at the path.
  fs::create_symlink(root_ / "gone", root_ / "dangling");
  EXPECT_EQ(refused("screen_reader_script", "{\"projectPath\":" + json_string((root_ / "dangling").string()) +
                                                ",\"sectionId\":\"x\"}"),
            "The project folder is missing.");
  // One check covers the three refusals since the last one: the damaged book, the missing folder
  // and the dangling link.
  EXPECT_TRUE(temp_is_empty());
}

}  // namespace
}  // namespace sorvel::test_support
