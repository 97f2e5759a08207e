/*
 * Runs load_series_seed_book on book projects written to disk, checking what an ordinary book
 * answers and the exact text of each refusal. The refusals form a table: a row's make builds a
 * project below a folder of its own and changes one thing about it, and its message turns the
 * project folder it answered into the expected text. One loop runs the rows in order, so a further
 * refusal needs a row and no new test body. Nothing passes from one row to the next but the index
 * that names the folders.
 */
#include "src/persistence/series/series_seed_book.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/world/steps/seed_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::SeedTest;

// The title has spaces at both ends and must come back with them. Both hashes are compared with
// hashes of the file bytes read back from disk, so the identity follows what is stored, layout
// included, and not a parsed form of it.
TEST_F(SeedTest, AnOrdinaryBookGivesItsTitleAndIdentity) {
  const fs::path book = make_book_in(root() / "shelf", "Saga", "  The Long Road ");
  auto seed = load_series_seed_book(book);
  ASSERT_TRUE(seed.ok()) << seed.error();
  EXPECT_EQ(seed->title, "  The Long Road ");
  EXPECT_EQ(seed->identity.root, book.string());
  EXPECT_EQ(seed->identity.manifest_hash,
            persistence::content_hash_hex(test_support::slurp(book / "manifest.json")));
  EXPECT_EQ(seed->identity.book_hash, persistence::content_hash_hex(test_support::slurp(book / "book.json")));
}

// Makes the helpers public for the table's lambdas. They call make_book_in through a
// SeedBookRefusals reference, and protected access does not allow that from the class TEST_F
// derives from this one.
class SeedBookRefusals : public SeedTest {
 public:
  using SeedTest::edit_json;
  using SeedTest::make_book_in;
};

struct RefusalCase {
  const char* name;
  // Makes the book to check below the given folder and answers its project folder.
  std::function<fs::path(SeedBookRefusals&, const fs::path&)> make;
  // Gets the folder that make answered, because a text such as the missing-file one holds a path
  // that is known only once the project exists.
  std::function<std::string(const fs::path& book)> message;
};

TEST_F(SeedBookRefusals, EachRefusalEndsTheCheck) {
  // Wraps a constant text as a message that ignores the folder. The pointer is captured by value,
  // and the literals passed in live as long as the program.
  auto fixed = [](const char* text) { return [text](const fs::path&) { return std::string(text); }; };
  auto plain = [](SeedBookRefusals& t, const fs::path& root) {
    return t.make_book_in(root / "shelf", "Book", "Title");
  };
  const std::vector<RefusalCase> cases = {
      {"working copy of a branch",
       [](SeedBookRefusals& t, const fs::path& root) {
         // The folder is made here because branch.json is written before make_book_in gets to
         // create its parent.
         fs::create_directories(root / "branch-1");
         persistence::testing::write_text(root / "branch-1" / "branch.json", "{}");
         return t.make_book_in(root / "branch-1", "Book", "Title");
       },
       fixed("An experimental branch cannot seed a canonical series World.")},
      {"inside a branch base",
       [](SeedBookRefusals& t, const fs::path& root) {
         fs::create_directories(root / "branch-2" / "base");
         persistence::testing::write_text(root / "branch-2" / "branch.json", "{}");
         // The marker lies one level above the project's parent this time, with a folder named
         // base between them, and that gives another refusal than a project right beside
         // branch.json.
         return t.make_book_in(root / "branch-2" / "base", "Book", "Title");
       },
       fixed("This World is part of an immutable branch base. Open the working branch or its original World "
             "instead.")},
      {"unsupported project version",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         // The version goes in as a JSON string, and the rest of the manifest stays as the project
         // writer made it.
         t.edit_json(book / "manifest.json",
                     [](json::Object& m) { m.insert_or_assign("version", json::Value("3")); });
         return book;
       },
       fixed("This book uses an unsupported project version.")},
      {"missing book file",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         fs::remove(book / "book.json");
         return book;
       },
       [](const fs::path& book) { return "The required file is missing: " + (book / "book.json").string(); }},
      {"missing manifest",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         fs::remove(book / "manifest.json");
         return book;
       },
       [](const fs::path& book) {
         return "The required file is missing: " + (book / "manifest.json").string();
       }},
      {"book file named world.json",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         // Only the name in the manifest changes. The row makes no world.json, yet the expected
         // text is about the clash of names and not about a missing file.
         t.edit_json(book / "manifest.json",
                     [](json::Object& m) { m.insert_or_assign("bookFile", json::Value("world.json")); });
         return book;
       },
       fixed("The book, styles and World must use separate files before a series transfer.")},
      {"book file reached through a link",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         // The book moves out of the project and stays readable through the link under its old
         // name, so it is the link itself that is refused, not the content.
         fs::rename(book / "book.json", root / "elsewhere.json");
         fs::create_symlink(root / "elsewhere.json", book / "book.json");
         return book;
       },
       fixed("Transaction paths cannot contain symlinks")},
      {"a pipe in place of the book file",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         fs::remove(book / "book.json");
         // A plain blocking open of a pipe for reading waits for a writer, and none comes here. A
         // loader that opened the file before looking at its type would hang this test rather than
         // fail it.
         EXPECT_EQ(::mkfifo((book / "book.json").c_str(), 0600), 0);
         return book;
       },
       fixed("Expected a regular portable World JSON file.")},
      {"blank book id",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         // The id is present but holds just a space and a tab, which counts as no identity.
         t.edit_json(book / "book.json",
                     [](json::Object& b) { b.insert_or_assign("id", json::Value(" \t")); });
         return book;
       },
       fixed("An experimental or unidentified book cannot seed a canonical series World.")},
      {"book of a branch",
       [](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = t.make_book_in(root / "shelf", "Book", "Title");
         // No branch.json is near this project: the branch record in the book's own metadata is
         // enough for the refusal, with the same text as a blank id.
         t.edit_json(book / "book.json", [](json::Object& b) {
           b["metadata"].as_object().insert_or_assign(
               "experimentalBranch", json::Value(json::Object{{"id", json::Value("b1")},
                                                              {"name", json::Value("Try")},
                                                              {"baseBookId", json::Value("book-1")},
                                                              {"baseWorldId", json::Value("w1")}}));
         });
         return book;
       },
       fixed("An experimental or unidentified book cannot seed a canonical series World.")},
      {"book that does not read",
       [plain](SeedBookRefusals& t, const fs::path& root) {
         const fs::path book = plain(t, root);
         // The file is still valid JSON, so the reader gets as far as the missing field, and its
         // message follows the fixed opening words.
         t.edit_json(book / "book.json", [](json::Object& b) { b.erase("sections"); });
         return book;
       },
       fixed("The book is unreadable: missing field `sections`")},
  };
  int index = 0;
  for (const RefusalCase& c : cases) {
    // The rows get case-0, case-1 and so on, which keeps the branch.json of one row from lying
    // above or beside the project of another.
    const fs::path book = c.make(*this, root() / ("case-" + std::to_string(index++)));
    auto seed = load_series_seed_book(book);
    // An accepted book ends the loop here, since the next line reads the error. A wrong text is
    // only noted, and the remaining rows still run.
    ASSERT_FALSE(seed.ok()) << c.name;
    EXPECT_EQ(seed.error(), c.message(book)) << c.name;
  }
}

}  // namespace
}  // namespace sorvel::persistence
