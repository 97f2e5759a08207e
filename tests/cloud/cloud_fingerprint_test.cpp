/*
 * Checks which changes to a book on disk alter its local fingerprint and which leave it alone. The
 * main test applies a chain of edits to one book and compares each new fingerprint with the one
 * just before it, so the edits build on each other and their order matters. The remaining tests
 * read loose JSON records, compare a book with its copy in another folder, and cover a styles file
 * that carries a name otherwise left out. The helpers work on the fixture's book, and a failed
 * fingerprint is reported as a test failure, not thrown.
 */
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "json/text.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace ca = cloud_archive;
namespace fs = std::filesystem;

class CloudFingerprint : public CloudBookTest {
 protected:
  // EXPECT is used because ASSERT cannot return from a function that yields a value. On failure
  // the caller goes on with an empty string, so two failed fingerprints would compare equal, but
  // the test has already been marked as failed here.
  std::string fingerprint(const fs::path& folder) {
    auto taken = ca::local_book_fingerprint(folder);
    EXPECT_TRUE(taken.ok()) << (taken ? "" : taken.error().detail);
    return taken ? *taken : std::string();
  }

  // Replaces `from` with `to` in the manifest's text, as another writer might.
  void rewrite_manifest(const std::string& from, const std::string& to) {
    // Only the first match is replaced, so passing "{" hits the brace that opens the manifest, and
    // the new members land at its top level.
    std::string text = read_text(book_ / "manifest.json");
    const auto at = text.find(from);
    // Stops here when the text is absent, because replace at npos would throw.
    ASSERT_NE(at, std::string::npos) << from;
    write_text(book_ / "manifest.json", text.replace(at, from.size(), to));
  }

  // Rewrites the manifest's JSON through `edit`, pretty or compact.
  void edit_manifest(const std::function<void(json::Value&)>& edit, bool pretty = false) {
    // The text goes through a parse and a rewrite even when the edit does nothing. An empty edit
    // with pretty set therefore changes the layout alone and keeps the values.
    auto value = json::parse(read_text(book_ / "manifest.json"));
    ASSERT_TRUE(value.ok());
    edit(*value);
    write_text(book_ / "manifest.json", pretty ? json::write_pretty(*value) : json::write_compact(*value));
  }
};

TEST_F(CloudFingerprint, FollowsTheBookContentAndNothingElse) {
  const std::string before = fingerprint(book_);
  ASSERT_EQ(before.size(), 64u);

  // The cases run top to bottom on one book. The zoom member has to be inserted before the later
  // rows can rewrite it from 2.0 to 2 and then to 0.2e1, which are three spellings of one number.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool changes;
  } cases[] = {
      {"manifest updatedAt",
       [&] {
         // Only the top-level updatedAt is ignored. A later row changes an updatedAt inside a
         // nested object, and that one does count.
         edit_manifest(
             [](json::Value& v) { v.as_object().find("updatedAt")->operator=(json::Value("later")); });
       },
       false},
      {"manifest reformatted", [&] { edit_manifest([](json::Value&) {}, true); }, false},
      {"manifest members in another order",
       [&] {
         // The members are written out by hand in reverse, so the values stay the same and only
         // their order in the text differs.
         auto value = json::parse(read_text(book_ / "manifest.json"));
         ASSERT_TRUE(value.ok());
         std::string text = "{";
         const auto& members = value->as_object().raw_members();
         for (auto it = members.rbegin(); it != members.rend(); ++it) {
           // The text starts as a lone brace, so a size above 1 means a member is already there
           // and a comma is due.
           if (text.size() > 1) text += ",\n ";
           json::append_quoted(text, it->first);
           text += ": " + json::write_compact(it->second);
         }
         write_text(book_ / "manifest.json", text + "}");
       },
       false},
      {"a member of another version",
       [&] { rewrite_manifest("{", "{\"zoom\": 2.0, \"nested\": {\"updatedAt\": 1}, "); }, true},
      {"the same number without its fraction", [&] { rewrite_manifest("2.0", "2"); }, false},
      {"the same number with an exponent", [&] { rewrite_manifest("\"zoom\": 2", "\"zoom\": 0.2e1"); },
       false},
      {"a nested updatedAt", [&] { rewrite_manifest("\"updatedAt\": 1}", "\"updatedAt\": 3}"); }, true},
      {"top-level desk state", [&] { write_text(book_ / "desk.json", "{\"open\":1}"); }, false},
      {"top-level ledger", [&] { write_text(book_ / "provenance.json", "{}"); }, false},
      {"empty folder", [&] { fs::create_directories(book_ / "empty"); }, false},
      {"top-level cache",
       [&] {
         // A cache folder at the top of the book stays out of the fingerprint even with a file in
         // it.
         fs::create_directories(book_ / "cache");
         write_text(book_ / "cache" / "t.png", "x");
       },
       false},
      {"desk state in a folder", [&] { write_text(book_ / "notes" / "desk.json", "{}"); }, true},
      {"a note's bytes", [&] { write_text(book_ / "notes" / "ideas.txt", "A dragon, surely.\n"); }, true},
      {"a moved note", [&] { fs::rename(book_ / "notes" / "ideas.txt", book_ / "ideas.txt"); }, true},
      {"manifest name",
       [&] { edit_manifest([](json::Value& v) { *v.as_object().find("name") = json::Value("X"); }); }, true},
  };
  // Comparing with the previous step, not with the start, keeps a row that expects no change
  // meaningful after an earlier row has changed the fingerprint.
  std::string last = before;
  for (const auto& c : cases) {
    c.change();
    const std::string now = fingerprint(book_);
    if (c.changes)
      EXPECT_NE(now, last) << c.what;
    else
      EXPECT_EQ(now, last) << c.what;
    last = now;
  }
}

// The record reader accepts an array at the top level and keeps 2.5 as written. Its error prefix
// tells text that does not parse from a file that is not there.
TEST_F(CloudFingerprint, TheManifestIsReadAsAnyJsonValue) {
  write_text(root() / "list.json", "[1, {\"b\": 2.5}]");
  auto list = read_cloud_archive_record(root() / "list.json");
  ASSERT_TRUE(list.ok()) << list.error_text();
  EXPECT_EQ(json::write_compact(*list), "[1,{\"b\":2.5}]");
  write_text(root() / "cut.json", "{\"a\":");
  const std::pair<std::filesystem::path, std::string> failures[] = {{root() / "cut.json", "JSON error: "},
                                                                    {root() / "absent.json", "IO error: "}};
  for (const auto& [file, start] : failures) {
    auto read = read_cloud_archive_record(file);
    ASSERT_FALSE(read.ok()) << file;
    EXPECT_TRUE(read.error_text().starts_with(start)) << read.error_text();
  }
}

TEST_F(CloudFingerprint, ACopyElsewhereHasTheSameFingerprint) {
  // The parent must exist first, since a recursive copy creates the target folder but not the
  // folders above it. Both the location and the folder's own name differ from the original.
  const fs::path copy = root() / "elsewhere" / "Another name.bookproj";
  fs::create_directories(copy.parent_path());
  fs::copy(book_, copy, fs::copy_options::recursive);
  EXPECT_EQ(fingerprint(book_), fingerprint(copy));
}

TEST_F(CloudFingerprint, ALedgerNamedAsTheStylesFileCounts) {
  // A top-level desk.json is normally left out, but once the manifest names it as the styles file
  // its content has to count.
  edit_manifest([](json::Value& v) { *v.as_object().find("stylesFile") = json::Value("desk.json"); });
  write_text(book_ / "desk.json", read_text(book_ / "styles.json"));
  const std::string before = fingerprint(book_);
  auto value = json::parse(read_text(book_ / "desk.json"));
  ASSERT_TRUE(value.ok());
  // The JSON value is unchanged and only the bytes differ, so the styles file is compared by its
  // bytes, unlike the manifest, where a new layout makes no difference.
  write_text(book_ / "desk.json", json::write_pretty(*value) + "\n\n");
  EXPECT_NE(fingerprint(book_), before);
}

}  // namespace
}  // namespace sorvel::persistence::testing
