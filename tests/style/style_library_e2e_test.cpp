// The author's saved styles through `sorvel invoke`: kept in $XDG_DATA_HOME/sorvel (here the
// test's home/.local/share/sorvel), replaced by id, deleted by id, and never written over when
// the file cannot be read or a newer release wrote it.
#include <gtest/gtest.h>

#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

// Pastes its arguments raw between JSON quotes, so they must hold no quote or backslash. The body
// argument reaches bodyFontFamily alone, which lets a test tell a replaced profile from the first
// one by more than its name.
std::string profile(const std::string& id, const std::string& name, const std::string& body = "Gelasio") {
  return R"({"id":")" + id + R"(","name":")" + name +
         R"(","category":"fiction","typography":{"bodyFontFamily":")" + body +
         R"(","headingFontFamily":"Inter","baseFontSizePt":11,"lineHeightMultiplier":1.4,"paragraphSpacingEm":0,)"
         R"("firstLineIndentEm":1.2,"dropFirstLineIndentAfterHeading":true},"pageSettings":{"trimWidthIn":5.5,)"
         R"("trimHeightIn":8.5,"marginTopIn":0.8,"marginBottomIn":0.8,"marginInsideIn":0.8,"marginOutsideIn":0.6},)"
         R"("headingRules":[],"sceneBreakGlyph":"* * *","chapterStartNewPage":true,"isCustom":true})";
}

std::vector<std::string> names_of(const json::Value& profiles) {
  std::vector<std::string> names;
  for (const json::Value& p : profiles.as_array()) names.push_back(p["name"].as_string());
  return names;
}

class StyleLibrary : public InvokeTest {
 protected:
  // Names the path without creating anything, so a test that seeds the file has to make the parent
  // directories first.
  fs::path file() const { return root_ / "home/.local/share/sorvel/style_library.json"; }
};

TEST_F(StyleLibrary, ProfilesAreSavedReplacedAndDeletedById) {
  EXPECT_EQ(ok("style_library_list").as_array().size(), 0u);
  // Listing must not create the file: an empty library and an absent one look alike in the answer,
  // but not on disk.
  EXPECT_FALSE(fs::exists(file()));

  // A save answers with the whole list after the change, so the reply alone shows both contents
  // and order.
  EXPECT_EQ(names_of(ok("style_library_save", R"({"profile":)" + profile("a", "Harbour") + "}")),
            std::vector<std::string>{"Harbour"});
  EXPECT_EQ(names_of(ok("style_library_save", R"({"profile":)" + profile("b", "Meadow") + "}")),
            (std::vector<std::string>{"Harbour", "Meadow"}));
  // The same id again replaces the saved profile where it stands.
  auto replaced =
      ok("style_library_save", R"({"profile":)" + profile("a", "Harbour, larger", "Work Sans") + "}");
  // Profile a keeps the first place; a replacement done as delete and append would put Meadow
  // first.
  EXPECT_EQ(names_of(replaced), (std::vector<std::string>{"Harbour, larger", "Meadow"}));
  EXPECT_EQ(replaced[0]["typography"]["bodyFontFamily"].as_string(), "Work Sans");

  // A later process reads what was saved, as Python's json module reads the file.
  EXPECT_EQ(ok("style_library_list"), replaced);
  // The script sits inside single shell quotes and therefore uses double quotes throughout; the
  // path travels separately as argv[1], quoted for the shell.
  const std::string python =
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "print(d[\"version\"], [p[\"id\"] for p in d[\"profiles\"]])' " +
      shell_quote(file().string());
  FILE* pipe = ::popen(python.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  // fgets keeps the line's newline, hence the newline in the expected text below.
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  ::pclose(pipe);
  EXPECT_EQ(std::string(line), "1 ['a', 'b']\n");

  EXPECT_EQ(names_of(ok("style_library_delete", R"({"id":"a"})")), std::vector<std::string>{"Meadow"});
  // Deleting an unknown id is no error: the list comes back unchanged.
  EXPECT_EQ(names_of(ok("style_library_delete", R"({"id":"nowhere"})")), std::vector<std::string>{"Meadow"});
  EXPECT_EQ(names_of(ok("style_library_delete", R"({"id":"b"})")), std::vector<std::string>{});
}

TEST_F(StyleLibrary, AFileThatCannotBeReadOrIsNewerIsLeftAsItIs) {
  fs::create_directories(file().parent_path());
  struct Case {
    const char* content;
    const char* refusal_begins;
  };
  // The first content breaks off inside an object and cannot be parsed; the second is well formed
  // but carries version 2, one above the 1 that a save writes. The first refusal ends in a colon
  // because details follow, so the texts are compared as beginnings.
  const Case cases[] = {
      {"{\"version\":1,\"profiles\":[{\"id\":",
       "Your saved styles could not be read, so nothing was changed: "},
      {"{\"version\":2,\"profiles\":[]}",
       "Your saved styles were last saved by a newer version of Sorvel; update Sorvel to change them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    spit(file(), c.content);
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means the message
    // begins with the text.
    EXPECT_EQ(refused("style_library_save", R"({"profile":)" + profile("a", "Harbour") + "}")
                  .rfind(c.refusal_begins, 0),
              0u);
    EXPECT_EQ(refused("style_library_delete", R"({"id":"a"})").rfind(c.refusal_begins, 0), 0u);
    // Checked byte for byte after both refused commands, so rewriting the file with equal data in
    // another layout would fail too.
    EXPECT_EQ(slurp(file()), c.content);
  }
  // Listing refuses the damaged file too, and shows what a newer one holds.
  spit(file(), cases[0].content);
  EXPECT_EQ(refused("style_library_list", "{}").rfind(cases[0].refusal_begins, 0), 0u);
  spit(file(), cases[1].content);
  EXPECT_EQ(ok("style_library_list").as_array().size(), 0u);
}

TEST_F(StyleLibrary, ArgumentsAreChecked) {
  EXPECT_EQ(refused("style_library_save", R"({"profile":{"id":"a"}})").find("invalid args `profile`"), 0u);
  EXPECT_EQ(refused("style_library_delete", "{}").find("invalid args `id`"), 0u);
  // Refused arguments must be caught before the library is written, or a file would exist here.
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace sorvel::test_support
