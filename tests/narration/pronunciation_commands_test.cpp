// The pronunciation list through its commands: stored order kept until a set sorts it, one entry
// per term whatever its case and surrounding spaces, and a damaged file never replaced.
#include <gtest/gtest.h>

#include "src/persistence/narration/pronunciation_store.hpp"
#include "tests/narration/narration_fixture.hpp"

namespace sorvel::narration_testing {
namespace {

using persistence::testing::read_text;
using persistence::testing::write_text;

// A failed call is reported with the command's name and yields an empty string, so the test runs
// on to its comparisons instead of reading an absent answer.
class PronunciationTest : public NarrationAppTest {
 protected:
  std::filesystem::path file() const { return book / "pronunciations.json"; }
  std::string answer(const std::string& name, const std::string& more = "") {
    auto a = call(name, with_book(more));
    EXPECT_TRUE(a) << name << ": " << (a ? "" : a.error());
    return a ? *a : std::string();
  }
  // Takes the complete argument object, for calls whose project path is not the fixture's book.
  std::string answer_to(const std::string& name, const std::string& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a) << name << ": " << (a ? "" : a.error());
    return a ? *a : std::string();
  }
  // The entry is raw JSON, so a test can pass an object or the positional array.
  std::string set(const std::string& entry) { return answer("pronunciation_set", R"("entry":)" + entry); }
};

TEST_F(PronunciationTest, ABookWithoutAListAnswersAnEmptyOneAndWritesNothing) {
  EXPECT_EQ(answer("pronunciation_get"), "[]");
  EXPECT_FALSE(std::filesystem::exists(file()));
  // Removing saves the list even when no term matched, so the file appears here although reading
  // did not create it.
  EXPECT_EQ(answer("pronunciation_remove", R"("term":"Ann")"), "[]");
  EXPECT_EQ(read_text(file()), "{\n  \"version\": 1,\n  \"entries\": []\n}");
}

TEST_F(PronunciationTest, SettingReplacesTheTermWhateverItsCaseAndSortsTheList) {
  // The stored list is unsorted and holds the same term twice, as "Alpha" and " ALPHA ", with one
  // null and one empty "ipa".
  write_text(
      file(),
      R"({"version":7,"entries":[{"term":"zeta","phonetic":"ZAY-ta"},{"term":"beta","phonetic":"BAY-ta","ipa":null},)"
      R"({"term":"Alpha","phonetic":"AL-fa","ipa":""},{"term":" ALPHA ","phonetic":"x"}]})");
  // Reading neither sorts nor merges: zeta still comes first.
  EXPECT_EQ(answer("pronunciation_get").rfind(R"([{"term":"zeta","phonetic":"ZAY-ta"},{"term":"beta")", 0),
            0u);
  // One set replaces both spellings of alpha and sorts the rest. The new term keeps its trailing
  // space, since trimming serves only to match, and the empty "ipa" values are left out.
  EXPECT_EQ(
      set(R"(["alpha ","AHL-fa",null])"),
      R"([{"term":"alpha ","phonetic":"AHL-fa"},{"term":"beta","phonetic":"BAY-ta"},{"term":"zeta","phonetic":"ZAY-ta"}])");
  EXPECT_NE(read_text(file()).find("\"version\": 7"), std::string::npos);
  // The leading space puts " Tom" first, so sorting uses the term as written. Trimmed, it would
  // fall between beta and zeta.
  EXPECT_EQ(set(R"({"term":" Tom","phonetic":"tom"})").rfind(R"([{"term":" Tom")", 0), 0u);
  EXPECT_EQ(
      answer("pronunciation_remove", R"("term":"BETA")"),
      R"([{"term":" Tom","phonetic":"tom"},{"term":"alpha ","phonetic":"AHL-fa"},{"term":"zeta","phonetic":"ZAY-ta"}])");
}

// A list the author keeps elsewhere and links into the book is read through the link.
TEST_F(PronunciationTest, AListLinkedIntoTheBookIsReadThroughTheLink) {
  const std::filesystem::path shared = book.parent_path() / "shared-pronunciations.json";
  write_text(shared, R"({"version":1,"entries":[{"term":"Ann","phonetic":"an"}]})");
  std::filesystem::create_symlink(shared, file());
  EXPECT_EQ(answer("pronunciation_get"), R"([{"term":"Ann","phonetic":"an"}])");
  // Ann in the answer shows that the change started from the linked list and not from an empty
  // one.
  EXPECT_EQ(set(R"({"term":"Bo","phonetic":"bo"})"),
            R"([{"term":"Ann","phonetic":"an"},{"term":"Bo","phonetic":"bo"}])");
}

// A path that names a file holds no list: reading answers none, and a change fails at its write.
TEST_F(PronunciationTest, APathNamingAFileHasNoListAndAChangeFailsAtTheWrite) {
  const std::filesystem::path plain = book.parent_path() / "not-a-folder.txt";
  write_text(plain, "notes");
  // The closing brace is left off so that each call below can end the object or add an entry
  // first.
  const std::string args = R"({"projectPath":)" + quoted(plain.string()) + R"(,"term":"Ann")";
  EXPECT_EQ(answer_to("pronunciation_get", args + "}"), "[]");
  // Both commands get the same arguments, with a term for the removal and an entry for the set.
  for (const char* command : {"pronunciation_set", "pronunciation_remove"}) {
    const std::string why = refused(command, args + R"(,"entry":{"term":"Ann","phonetic":"an"}})");
    EXPECT_EQ(why.rfind("IO error: ", 0), 0u) << command << ": " << why;
  }
  EXPECT_EQ(read_text(plain), "notes");
}

TEST_F(PronunciationTest, BlankTextsAndDamagedFilesAreRefusedWithoutTouchingTheFile) {
  write_text(file(), R"({"version":1,"entries":[]})");
  // Both texts are blank here, and the answer names the term, so the term is checked before the
  // phonetic spelling.
  EXPECT_EQ(refused("pronunciation_set", with_book(R"("entry":{"term":"  ","phonetic":" "})")),
            "Invalid manifest: Pronunciation term cannot be empty");
  EXPECT_EQ(refused("pronunciation_set", with_book(R"("entry":{"term":"Ann","phonetic":" "})")),
            "Invalid manifest: Pronunciation phonetic spelling cannot be empty");
  // The positional form needs its third value, even if null. Two values fail while the arguments
  // are read, before the entry's own checks.
  const std::string two = refused("pronunciation_set", with_book(R"("entry":["Ann","an"])"));
  EXPECT_EQ(two.rfind("invalid args `entry` for command `pronunciation_set`: ", 0), 0u) << two;
  // The version is required: without it the file counts as damaged, and the commands refuse
  // instead of answering an empty list.
  write_text(file(), R"({"entries":[]})");
  for (const char* command : {"pronunciation_get", "pronunciation_remove"}) {
    const std::string why = refused(command, with_book(R"("term":"x")"));
    EXPECT_EQ(why.rfind("JSON error: ", 0), 0u) << why;
    EXPECT_NE(why.find("version"), std::string::npos) << why;
  }
  EXPECT_EQ(read_text(file()), R"({"entries":[]})");
  // The narration scripts need the list too, and say so.
  EXPECT_EQ(refused("narration_scripts", with_book()).rfind("JSON error: ", 0), 0u);
}

// Checks the serialiser alone, without an application or a book folder.
TEST(PronunciationFileText, KeysInOrderAndAnEmptyListStillWritten) {
  EXPECT_EQ(persistence::serialize_pronunciation_file(model::PronunciationFile{}),
            "{\n  \"version\": 1,\n  \"entries\": []\n}");
}

}  // namespace
}  // namespace sorvel::narration_testing
