// The ambient player's preferences through their two commands: defaults without a file, saves
// over the revision last seen, the file's exact form, and every refusal leaving the file as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "src/platform/app_folders.hpp"
#include "tests/app/shell_fixture.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

// Each test begins with no stored preferences: the constructor deletes what an earlier test or run
// left in the application data folder, so revision 0 and the defaults are the starting point.
struct AmbientPreferences : ShellTest {
  AmbientPreferences() {
    std::error_code ignored;
    // The error_code overload does not throw, so a failed removal cannot abort the fixture's
    // construction.
    fs::remove(file(), ignored);
  }
  static fs::path file() { return *platform::application_data_folder() / "ambient-playback.json"; }
  // Returns the raw bytes, line breaks included; a file that cannot be opened reads as an empty
  // string.
  static std::string stored() {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void store(const std::string& text) {
    // An ofstream creates no folders, so the parent has to exist before the write.
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // Folds success and refusal into one string, so a case can expect either the JSON or an
  // "ambient:" code. save() does the same.
  std::string load() {
    auto a = call("ambient_preferences_load", "{}");
    return a.ok() ? a.value() : a.error();
  }
  std::string save(const std::string& args) {
    auto a = call("ambient_preferences_save", args);
    return a.ok() ? a.value() : a.error();
  }
};

TEST_F(AmbientPreferences, SavesFollowTheRevisionAndKeepTheRepeatChoice) {
  EXPECT_EQ(load(), R"({"version":1,"revision":0,"volume":0.15,"muted":false,"repeatMode":"off"})");
  // Loading the defaults must not write them.
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(save(R"({"revision":0,"volume":0.5,"muted":true})"),
            R"({"version":1,"revision":1,"volume":0.5,"muted":true,"repeatMode":"off"})");
  EXPECT_EQ(save(R"({"revision":1,"volume":1.0,"muted":false,"repeatMode":"one"})"),
            R"({"version":1,"revision":2,"volume":1.0,"muted":false,"repeatMode":"one"})");
  // The file is indented by two spaces and has no final newline, unlike the compact answer.
  EXPECT_EQ(stored(),
            "{\n  \"version\": 1,\n  \"revision\": 2,\n  \"volume\": 1.0,\n  \"muted\": false,\n  "
            "\"repeatMode\": \"one\"\n}");
  // Left out or null, the repeat mode stays as stored.
  EXPECT_EQ(save(R"({"revision":2,"volume":0.25,"muted":false,"repeatMode":null})"),
            R"({"version":1,"revision":3,"volume":0.25,"muted":false,"repeatMode":"one"})");
  const std::string before = stored();
  // The file now stands at revision 3. The first save is in range but names revision 2; the other
  // two name the right revision with a volume above 1 or below 0.
  for (const char* refused :
       {R"({"revision":2,"volume":0.3,"muted":false})", R"({"revision":3,"volume":1.5,"muted":false})",
        R"({"revision":3,"volume":-0.1,"muted":false})"}) {
    EXPECT_NE(save(refused).find("ambient:"), std::string::npos) << refused;
    EXPECT_EQ(stored(), before) << refused;
  }
  EXPECT_EQ(save(R"({"revision":2,"volume":0.3,"muted":false})"), "ambient:stale");
  EXPECT_EQ(save(R"({"revision":3,"volume":1.5,"muted":false})"), "ambient:invalid");
}

TEST_F(AmbientPreferences, StoredFilesAreJudgedAsTheyAre) {
  struct Case {
    std::string text;
    std::string load;
  };
  // A positional array loads like an object, while a missing "muted", a repeated key or an unknown
  // repeat mode does not. The padded text fails for its length, not its extra key, since an extra
  // key alone loads further down.
  const Case cases[] = {
      {R"({"version":2,"revision":0,"volume":0.1,"muted":false})", "ambient:version"},
      {R"({"version":1,"revision":0,"volume":0.1})", "ambient:read"},
      {R"({"version":1,"revision":4,"volume":0.1,"muted":true})",
       R"({"version":1,"revision":4,"volume":0.1,"muted":true,"repeatMode":"off"})"},
      {R"([1,5,0.2,false,"all"])",
       R"({"version":1,"revision":5,"volume":0.2,"muted":false,"repeatMode":"all"})"},
      {R"({"version":1,"revision":0,"volume":0.1,"muted":false,"repeatMode":"shuffle"})", "ambient:read"},
      {R"({"version":1,"revision":0,"volume":0.1,"volume":0.2,"muted":false})", "ambient:read"},
      {R"({"version":1,"revision":0,"volume":0.1,"muted":false,"extra":1})" + std::string(4097, ' '),
       "ambient:invalid"},
      {R"({"version":1,"revision":9007199254740989,"volume":0.1,"muted":false})",
       R"({"version":1,"revision":9007199254740989,"volume":0.1,"muted":false,"repeatMode":"off"})"},
  };
  for (const Case& c : cases) {
    store(c.text);
    EXPECT_EQ(load(), c.load) << c.text;
  }
  // The last case's file is still in place, so the revision matches and the volume is in range: a
  // revision this high can be loaded but not saved over.
  EXPECT_EQ(save(R"({"revision":9007199254740989,"volume":0.1,"muted":false})"), "ambient:invalid");
  // An extra key loads, and the next save drops it.
  store(R"({"version":1,"revision":4,"volume":0.1,"muted":true,"colour":"red"})");
  EXPECT_EQ(save(R"({"revision":4,"volume":0.1,"muted":true})"),
            R"({"version":1,"revision":5,"volume":0.1,"muted":true,"repeatMode":"off"})");
  EXPECT_EQ(stored().find("colour"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::app::testing
