// The desk of a book: the default and clean desks, start-clean keeping the stored places, the
// version stamp, and desks that do not read.
#include "src/persistence/desk/desk_store.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, made before its body runs. The destructor removes it with its
// contents, also when an ASSERT leaves the body early.
struct DeskTest : ::testing::Test {
  fs::path book = testing::make_temp_folder();
  ~DeskTest() override { fs::remove_all(book); }
};

// Mixes the forms a stored desk may take: the caret and places "a" and "b" as positional arrays,
// place "c" as an object. Version 7 and the unknown "mystery" are there to be changed by a save,
// so a caller must not expect this text back unaltered.
model::Desk remembered_desk() {
  auto desk = json::read_text<model::Desk>(
      R"({"version":7,"caret":["n1",3],"chapterPlaces":{"a":[],"b":[null,12],"c":{"scrollTop":4,"x":[1,2]}},)"
      R"("previewZoom":-3,"mystery":{"k":1}})");
  EXPECT_TRUE(desk) << desk.error();
  return *desk;
}

TEST_F(DeskTest, StartCleanHidesTheStoredPlacesUntilItIsSwitchedOff) {
  // With nothing stored, the whole default desk is compared as text, which also pins the member
  // order and that unset optional members are left out.
  EXPECT_EQ(json::write_compact(load_desk(book)),
            R"({"version":0,"chapterPlaces":{},"panels":{"leftOpen":true,"rightOpen":true,"leftWidth":280,)"
            R"("rightWidth":320},"startClean":false})");
  auto saved = save_desk(book, remembered_desk());
  ASSERT_TRUE(saved);
  // The save puts 1 over the 7 passed in. It is a stamp, not a count of saves: after the second
  // write below, by set_desk_start_clean, the desk still loads as version 1.
  EXPECT_EQ(saved->version, 1u);
  EXPECT_EQ(load_desk(book), *saved);
  EXPECT_EQ(json::write_compact(*saved).find("mystery"), std::string::npos);

  ASSERT_TRUE(set_desk_start_clean(book, true));
  // While the flag is on, a load answers the default desk with only the stamp and the flag
  // changed; the caret and places stay in the file, unseen.
  model::Desk clean = default_desk();
  clean.version = 1;
  clean.start_clean = true;
  EXPECT_EQ(load_desk(book), clean);

  auto restored = set_desk_start_clean(book, false);
  ASSERT_TRUE(restored);
  // Places "a", "b" and "c" are back although no call passed them in again, so switching the flag
  // must work from the stored desk and not from what load_desk shows.
  EXPECT_EQ(load_desk(book).chapter_places.size(), 3u);
  EXPECT_EQ(load_desk(book).caret->node_id, "n1");
}

TEST_F(DeskTest, AnUnreadableDeskReadsAsTheDefaultAndIsReplacedByTheNextSave) {
  // Broken in different ways: no JSON at all, null for a required object, a comparison of one or
  // three names where two are needed, and a positional caret without its offset.
  for (const char* unreadable : {"not json", R"({"panels":null})", R"({"styleComparison":["one"]})",
                                 R"({"styleComparison":["a","b","c"]})", R"({"caret":["x"]})"}) {
    testing::write_text(book / kDeskFileName, unreadable);
    EXPECT_EQ(load_desk(book), default_desk()) << unreadable;
    // Loading must not repair or rewrite the file; its bytes stay until something is saved.
    EXPECT_EQ(testing::read_text(book / kDeskFileName), unreadable);
  }
  // The file still holds the loop's last text, {"caret":["x"]}. The switch starts from the default
  // desk instead of failing, and leaves a file that reads again.
  auto replaced = set_desk_start_clean(book, true);
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->start_clean);
  EXPECT_EQ(replaced->version, 1u);
  EXPECT_TRUE(json::read_text<model::Desk>(testing::read_text(book / kDeskFileName)));
  // An empty array is a positional desk with no elements given, so each member takes its default.
  EXPECT_EQ(json::read_text<model::Desk>("[]").value(), default_desk());
}

// Unlike load_desk, which answers the default desk, read_desk_file reports why it failed, and the
// prefix of the message tells a disk failure from a parse failure.
TEST_F(DeskTest, TheDeskFileIsReadWholeAndItsFailuresKeepTheirKinds) {
  const fs::path file = book / kDeskFileName;
  // A folder in the file's place makes the read fail whatever the user's permissions. It has to be
  // removed before the text below can be written under the same name.
  fs::create_directory(file);
  auto unreadable = read_desk_file(file);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error_text().rfind("IO error: ", 0), 0u) << unreadable.error_text();
  fs::remove(file);
  // The object is complete and valid by itself; the " x" after it must still fail the read.
  testing::write_text(file, R"({"startClean":true} x)");
  auto trailing = read_desk_file(file);
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error_text().rfind("JSON error: ", 0), 0u) << trailing.error_text();

  // However large the stored desk has grown, switching start-clean on keeps its places.
  const std::string theme(65u << 20, 't');
  // 65u << 20 is 68,157,440 bytes (65 MiB) in a single string. A limit on the size read would fail
  // either the switch or the count of "c" below.
  testing::write_text(file, R"({"version":1,"chapterPlaces":{"c":{"storybookTheme":")" + theme + R"("}}})");
  auto switched = set_desk_start_clean(book, true);
  ASSERT_TRUE(switched) << switched.error_text();
  ASSERT_EQ(switched->chapter_places.count("c"), 1u);
  EXPECT_EQ(switched->chapter_places.at("c").storybook_theme, theme);
}

// A desk as the file holds it and as the `desk` argument arrives (parsed): both read alike. An
// empty `error` means the desk reads; otherwise the message must contain it (`value_error`, when
// given, for the parsed argument: a too long array is "trailing characters" in text).
TEST(DeskRecord, ThePartsReadAsTheFrontEndSendsThem) {
  // The rows sit on the limits: offset 4294967295 (2^32 - 1) reads and one more does not.
  // Positional arrays differ too: a place may be cut short, as in "a":[], while a caret needs both
  // its elements and a focusDesk all three.
  const struct {
    const char* text;
    const char* error;
    const char* value_error = nullptr;
  } cases[] = {
      {R"({"caret":{"nodeId":"n","offset":4294967295}})", ""},
      {R"({"caret":{"nodeId":"n","offset":4294967296}})", "invalid value"},
      {R"({"caret":{"nodeId":"n","offset":-1}})", "invalid value"},
      {R"({"caret":{"offset":1}})", "missing field `nodeId`"},
      {R"({"caret":["n",3]})", ""},
      {R"({"caret":["n"]})", "struct Caret with 2 elements"},
      {R"({"caret":["n",3,4]})", "trailing characters", "fewer elements in array"},
      {R"({"caret":"n"})", "invalid type"},
      {R"({"chapterPlaces":{"a":[],"b":[null,12],"c":[["n",1],2.5,null]}})", ""},
      {R"({"chapterPlaces":{"a":{"scrollTop":null}}})", "invalid type"},
      {R"({"chapterPlaces":{"a":[null,1,null,4]}})", "trailing characters", "fewer elements in array"},
      {R"({"chapterPlaces":{"a":"x"}})", "invalid type"},
      {R"({"chapterPlaces":{"a":{"caret":5}}})", "invalid type"},
      {R"({"chapterPlaces":{"a":{"storybookTheme":5}}})", "invalid type"},
      {R"({"chapterPlaces":null})", "invalid type"},
      {R"({"focusDesk":[0,255,"rain"]})", ""},
      {R"({"focusDesk":[0,255]})", "struct FocusDesk with 3 elements"},
      {R"({"focusDesk":[0,255,"rain",1]})", "trailing characters", "fewer elements in array"},
      {R"({"focusDesk":[256,0,"rain"]})", "invalid value"},
      {R"({"previewZoom":1000000,"styleComparison":["a","b"],"activeSectionId":null})", ""},
      {R"({"version":null})", "invalid type"},
      {R"({"startClean":null})", "invalid type"},
      {R"({"startClean":1})", "invalid type"},
      {R"([1,null,["n",2],{},[1,2,"a"],null,{"leftOpen":true,"rightOpen":false,"leftWidth":1,"rightWidth":2},)"
       R"(null,null,null,0.5,null,null,null,true])",
       ""},
      {R"([0,null,null,{},null,null,{"leftOpen":true,"rightOpen":true,"leftWidth":1,"rightWidth":2},null,null,)"
       R"(null,null,null,null,null,false,1])",
       "trailing characters", "fewer elements in array"},
      {R"([0,null,null,null])", "invalid type"},
      {R"("desk")", "struct Desk"},
  };
  for (const auto& c : cases) {
    auto from_text = json::read_text<model::Desk>(c.text);
    auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    // The second route reads the already parsed value, so both readers face the same input and a
    // rule changed in one alone shows up here.
    auto from_value = json::read_record<model::Desk>(*parsed);
    if (*c.error == '\0') {
      EXPECT_TRUE(from_text) << c.text << ": " << from_text.error();
      EXPECT_TRUE(from_value) << c.text << ": " << from_value.error();
      if (from_text && from_value) {
        // Accepting the text is not enough: both routes must also build equal desks.
        EXPECT_EQ(*from_text, *from_value) << c.text;
      }
      continue;
    }
    ASSERT_FALSE(from_text) << c.text;
    ASSERT_FALSE(from_value) << c.text;
    EXPECT_NE(from_text.error().find(c.error), std::string::npos) << c.text << ": " << from_text.error();
    // For {"caret":["n",3,4]} the text reader stops at the surplus 4 and reports trailing
    // characters, whereas the parsed array is known whole and reports "fewer elements in array".
    // Rows without a third entry expect the same words from both.
    const char* wanted = c.value_error ? c.value_error : c.error;
    EXPECT_NE(from_value.error().find(wanted), std::string::npos) << c.text << ": " << from_value.error();
  }

  // A repeated key inside the places map is allowed and the last one wins, so "a" ends with
  // scrollTop 2. A repeated member of the desk itself, as in the last check of this test, is an
  // error even when both are null.
  auto places =
      json::read_text<model::Desk>(R"({"chapterPlaces":{"a":[null,1],"a":[null,2]},"previewZoom":-3})");
  ASSERT_TRUE(places) << places.error();
  EXPECT_EQ(places->chapter_places.at("a").scroll_top, 2);
  EXPECT_EQ(places->preview_zoom, -3);
  // Five elements end at focusDesk; the panels would be the seventh, so they come from the
  // defaults.
  auto positional = json::read_text<model::Desk>(R"([1,null,["n",2],{},[1,2,"a"]])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->focus_desk->ambience, "a");
  EXPECT_EQ(positional->panels, model::default_desk_panels());
  EXPECT_FALSE(json::read_text<model::Desk>(R"({"caret":null,"caret":null})"));
}

// Loading answers the default desk for a folder that does not exist, but both ways of writing must
// fail, since the change would otherwise be lost unnoticed.
TEST_F(DeskTest, AMissingFolderIsReportedOnSaveOnly) {
  const fs::path gone = book / "gone";
  EXPECT_EQ(load_desk(gone), default_desk());
  auto saved = save_desk(gone, default_desk());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), "Project not found: Project folder does not exist: " + gone.string());
  EXPECT_FALSE(set_desk_start_clean(gone, true));
}

// The path exists, so the "Project not found" answer does not apply and the failure comes from the
// disk work. The final size of 2 bytes is the "{}" written here, still untouched.
TEST_F(DeskTest, APathNamingAFileReachesTheWriteAndAnswersItsError) {
  const fs::path file = book / "book.json";
  { std::ofstream(file) << "{}"; }
  EXPECT_EQ(load_desk(file), default_desk());
  auto saved = save_desk(file, default_desk());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text().rfind("IO error: ", 0), 0u) << saved.error_text();
  auto switched = set_desk_start_clean(file, true);
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error_text().rfind("IO error: ", 0), 0u) << switched.error_text();
  EXPECT_EQ(fs::file_size(file), 2u);
}

}  // namespace
}  // namespace sorvel::persistence
