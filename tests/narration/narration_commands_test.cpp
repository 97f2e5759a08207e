// The narration commands in a started application, on a book of three chapters and takes written
// by the test: the record and its settings, the scripts, and importing, mastering and checking.
#include <gtest/gtest.h>

#include "src/commands/narration/narration.hpp"
#include "src/domain/narration/narration_scripts.hpp"
#include "tests/narration/narration_fixture.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using persistence::testing::read_text;
using persistence::testing::write_text;

// These tests call the narration commands by name with JSON arguments and compare the answers or
// refusal texts, and often the book folder too, with what is expected. Settings and takes meet in
// narration.json: an import stores a take under a new id, and check and master find it by that id.
// Mastering then writes the audio under exports/narration and updates the same take. Refusals are
// paired with a look at the stored record or the exports folder, since a refused call must leave
// both as they were. The heading tests need no application and call the domain functions directly.
TEST_F(NarrationAppTest, ABookNeverNarratedAnswersTheDefaultRecordAndStaysAsItWas) {
  const auto before = persistence::testing::folder_names(book);
  const auto answer = call("narration_get", with_book());
  ASSERT_TRUE(answer);
  EXPECT_EQ(
      *answer,
      R"({"version":1,"settings":{"targetRmsDb":-20.5,"highPassHz":80.0,"keepWavMaster":true},"takes":[]})");
  // The defaults are answered without being saved, so asking must not create narration.json.
  EXPECT_EQ(persistence::testing::folder_names(book), before);
  for (const char* command : {"narration_get", "narration_scripts", "narration_check"})
    EXPECT_EQ(refused(command, R"({"projectPath":"/no/such/book","takeId":"x"})"),
              "The project folder is missing.")
        << command;
  // A link that points nowhere is no project either.
  fs::create_symlink(book.parent_path() / "gone", book.parent_path() / "link");
  const std::string link = R"({"projectPath":)" + quoted((book.parent_path() / "link").string()) + "}";
  for (const char* command : {"narration_get", "narration_scripts"})
    EXPECT_EQ(refused(command, link), "The project folder is missing.") << command;
  // A path holding a NUL names no folder, though the part before the NUL is the book.
  const std::string nul = R"({"projectPath":)" + quoted(book.string()).insert(book.string().size() + 1, "\\u0000x") +
                          R"(,"settings":[-20,80,true],"takeId":"x"})";
  // One argument text serves all four commands. It carries the settings that narration_settings
  // takes and the takeId that narration_check takes, so the refusal comes from the path and not
  // from an absent argument.
  for (const char* command : {"narration_get", "narration_settings", "narration_scripts", "narration_check"})
    EXPECT_EQ(refused(command, nul), "The project folder is missing.") << command;
  // narration_settings was among the refused commands and would otherwise save, so the folder is
  // compared once more.
  EXPECT_EQ(persistence::testing::folder_names(book), before);
}

// Out-of-range numbers are moved to the nearest limit, not refused: a target of -30 is stored as
// -23 and -10 as -18, while a high pass of -5 becomes 0 and 250 becomes 200. The third pair lies
// inside both ranges and comes back unchanged.
TEST_F(NarrationAppTest, SettingsAreLimitedToTheRetailersRange) {
  struct Case {
    const char* given;
    float target, high_pass;
  };
  const Case cases[] = {{"-30,-5", -23, 0}, {"-10,250", -18, 200}, {"-20,120", -20, 120}};
  for (const auto& c : cases) {
    const std::string given(c.given);
    // Each pair is split at its comma and pasted into the JSON as bare text, so both halves must
    // be valid JSON numbers.
    const auto comma = given.find(',');
    const auto record =
        ok("narration_settings",
           with_book(R"("settings":{"targetRmsDb":)" + given.substr(0, comma) + R"(,"highPassHz":)" +
                     given.substr(comma + 1) + R"(,"keepWavMaster":false})"));
    EXPECT_FLOAT_EQ(static_cast<float>(record["settings"]["targetRmsDb"].as_double()), c.target) << c.given;
    EXPECT_FLOAT_EQ(static_cast<float>(record["settings"]["highPassHz"].as_double()), c.high_pass) << c.given;
    EXPECT_FALSE(record["settings"]["keepWavMaster"].as_bool());
  }
  // The record as the last accepted change left it. The three malformed requests that follow must
  // not alter a byte of it.
  const std::string stored = read_text(book / "narration.json");
  const std::string why =
      refused("narration_settings", with_book(R"("settings":{"targetRmsDb":-20,"keepWavMaster":true})"));
  // rfind with position 0 matches at the start only, so this fixes the prefix and leaves the
  // wording about the missing highPassHz open.
  EXPECT_EQ(why.rfind("invalid args `settings` for command `narration_settings`: ", 0), 0u) << why;
  // The levels are 32-bit floats, and say so when they are not numbers.
  EXPECT_EQ(refused("narration_settings", with_book(R"("settings":["-18",80,true])")),
            "invalid args `settings` for command `narration_settings`: "
            "invalid type: string \"-18\", expected f32");
  // An explicit null is a type error and does not stand for the default.
  EXPECT_EQ(refused("narration_settings",
                    with_book(R"("settings":{"targetRmsDb":-20,"highPassHz":null,"keepWavMaster":true})")),
            "invalid args `settings` for command `narration_settings`: invalid type: null, expected f32");
  EXPECT_EQ(read_text(book / "narration.json"), stored);
  // A number past the 32-bit range is an infinity, which the limits give the default.
  const char* beyond[] = {R"({"targetRmsDb":-20,"highPassHz":1e39,"keepWavMaster":true})",
                          R"({"targetRmsDb":1e39,"highPassHz":60,"keepWavMaster":true})",
                          R"([-1e39,-1e39,true])"};
  // Only the infinite value falls back, to -20.5 or 80; its neighbour keeps what was sent, such as
  // 60. The last row shows that minus infinity also gives the default and not the lower limit of
  // -23 or 0.
  const std::pair<float, float> stored_as[] = {{-20, 80}, {-20.5f, 60}, {-20.5f, 80}};
  for (std::size_t i = 0; i < std::size(beyond); ++i) {
    const auto record = ok("narration_settings", with_book(std::string(R"("settings":)") + beyond[i]));
    EXPECT_FLOAT_EQ(static_cast<float>(record["settings"]["targetRmsDb"].as_double()), stored_as[i].first)
        << beyond[i];
    EXPECT_FLOAT_EQ(static_cast<float>(record["settings"]["highPassHz"].as_double()), stored_as[i].second)
        << beyond[i];
  }
  // The file is spelled with a space after the colon, unlike the compact answers, and a whole
  // number keeps its decimal part. The 80.0 comes from the last case above.
  EXPECT_NE(read_text(book / "narration.json").find("\"highPassHz\": 80.0"), std::string::npos);
}

// Anything at the path passes the project check; a file there holds no record, so the change
// fails at its save and says so.
TEST_F(NarrationAppTest, SettingsForAFileInsteadOfABookFailAtTheSave) {
  const fs::path file = book.parent_path() / "not-a-book.txt";
  write_text(file, "notes");
  // Settings may also be sent as an array, in the order target, high pass, keep WAV.
  const std::string args = R"({"projectPath":)" + quoted(file.string()) + R"(,"settings":[-19,100,false]})";
  // narration.json would have to lie beneath a regular file, which the system refuses with
  // ENOTDIR. The test expects its number and wording exactly.
  EXPECT_EQ(refused("narration_settings", args),
            "Your narration record could not be saved: IO error: Not a directory (os error 20)");
  EXPECT_EQ(read_text(file), "notes");
}

TEST_F(NarrationAppTest, ScriptsAreListedWithTheirReadingText) {
  const auto scripts = ok("narration_scripts", with_book());
  // A chapter without paragraphs is still listed, so indexes 0 to 2 match the three chapters of
  // the book.
  ASSERT_EQ(scripts.size(), 3u);
  const auto listed = call("narration_scripts", with_book());
  ASSERT_TRUE(listed);
  // The text up to the first closing brace is the opening bracket and the whole first entry, which
  // pins key order and number format. The 11 words include the spoken heading: 3 in "Chapter 1.
  // One.", 6 in the first paragraph and 2 in the second.
  EXPECT_EQ(listed->substr(0, listed->find('}') + 1),
            R"([{"index":0,"title":"One","wordCount":11,"estMinutes":0.07})");
  EXPECT_EQ(scripts[2]["title"].as_string(), "?!");
  const auto text = ok("narration_script_text", with_book(R"("scriptIndex":0)"));
  EXPECT_EQ(json::write_compact(text), R"(["Chapter 1. One.","The mill stood by the river.","She waited."])");
  // With three scripts the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(refused("narration_script_text", with_book(R"("scriptIndex":3)")),
            "That chapter is no longer in this book.");
  // The take commands validate an index and copy a title through the same list.
  const auto summaries = commands::list_narration_scripts(book);
  ASSERT_TRUE(summaries) << summaries.error();
  ASSERT_EQ(summaries->size(), 3u);
  EXPECT_EQ((*summaries)[0], (model::NarrationScriptSummary{0, "One", 11, 0.07}));
  // This chapter has no number and no paragraphs, so its title is all there is to read, and "?!"
  // counts as one word.
  EXPECT_EQ((*summaries)[2], (model::NarrationScriptSummary{2, "?!", 1, 0.01}));
  // Called directly, the function names the path in its error, where the command answers "The
  // project folder is missing."
  EXPECT_EQ(commands::list_narration_scripts(root() / "gone").error(),
            "Project not found: " + (root() / "gone").string());
}

// The ending is judged after trimming: "Wait!  " already ends in a mark once its spaces are gone,
// so no stop is added. Leading space is kept, as in "  Far away.", but a heading of nothing but
// white space becomes empty and does not turn into a lone stop.
TEST(NarrationScripts, HeadingsEndInAStopAfterTheirTrailingWhiteSpaceGoes) {
  const struct {
    const char* given;
    const char* spoken;
  } cases[] = {
      {"Chapter 3", "Chapter 3."},
      {"Why?", "Why?"},
      {"Wait!  ", "Wait!"},
      {"Note:", "Note:"},
      {"The End\xC2\xA0\xE2\x80\x83", "The End."},  // no-break and em spaces are white space too
      {"  Far away", "  Far away."},
      {" \xC2\xA0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(domain::spoken_heading(c.given), c.spoken) << c.given;
}

// The part word is the book's own, trimmed of any Unicode white space; a blank one gives the
// word of the book's language.
TEST(NarrationScripts, PartHeadingsUseTheTrimmedOwnWordOrTheLanguagesDefault) {
  const struct {
    const char* language;
    const char* own;
    const char* heading;
  } cases[] = {
      {"en", "\u00a0Book\u00a0", "Book 2. Rain."},
      {"de", "\u3000\u3000", "Teil 2. Rain."},
  };
  for (const auto& c : cases) {
    model::Book book;
    book.metadata.language = c.language;
    // The terminology has to be given a value before part_label can be set through it.
    book.terminology = model::TerminologySettings{};
    book.terminology->part_label = c.own;
    model::Part part;
    part.id = "p";
    part.title = "Rain";
    part.part_number = 2;
    book.sections.push_back(part);
    const auto scripts = domain::build_narration_scripts(book, {});
    // A part gets a script of its own, even in a book without chapters.
    ASSERT_EQ(scripts.size(), 1u) << c.language;
    EXPECT_NE(scripts[0].text.find(c.heading), std::string::npos) << scripts[0].text;
  }
}

TEST_F(NarrationAppTest, ImportingMeasuresTheTakeAndReplacesTheScriptsEarlierOne) {
  const fs::path take = root() / "take.wav";
  // One second of a constant 0.25, which makes the expected peak easy to work out: 20 *
  // log10(0.25) is about -12.04 dB.
  write_wav(take, std::vector<float>(44'100, 0.25f), 44'100, 1);
  import_take(0, take);
  auto record = import_take(2, take);
  ASSERT_EQ(record["takes"].size(), 2u);
  // The take for script 2 follows the one for script 0. This is a reference into record, so later
  // answers go into other variables to keep it valid.
  const auto& first = record["takes"][1];
  EXPECT_EQ(first["scriptIndex"].as_uint(), 2u);
  EXPECT_EQ(first["scriptTitle"].as_string(), "?!");
  EXPECT_EQ(first["state"].as_string(), "imported");
  EXPECT_EQ(first["sourcePath"].as_string(), take.string());
  EXPECT_EQ(first["measurement"]["sampleRateHz"].as_uint(), 44'100u);
  EXPECT_NEAR(first["measurement"]["peakDb"].as_double(), 20 * std::log10(0.25), 0.01);
  // find gives a null pointer for an absent key: before mastering, the path is left out and not
  // written as null.
  EXPECT_EQ(first.find("masteredPath"), nullptr);
  // The same recording imported again for the same script takes the old entry's place under a new
  // id, so the count stays at two and an id kept from before no longer matches.
  auto again = import_take(2, take);
  ASSERT_EQ(again["takes"].size(), 2u);
  EXPECT_NE(again["takes"][1]["id"].as_string(), first["id"].as_string());

  const std::string before = read_text(book / "narration.json");
  auto import_args = [&](int script, const fs::path& source) {
    return with_book(R"("scriptIndex":)" + std::to_string(script) + R"(,"sourcePath":)" +
                     quoted(source.string()));
  };
  EXPECT_EQ(refused("narration_import", import_args(3, take)),
            "That chapter is no longer in this book. Reopen the Narration Studio to see the current list.");
  // root() exists but is a folder, so a source has to be a file and not merely be there.
  EXPECT_EQ(refused("narration_import", import_args(0, root())),
            "That recording is no longer where it was. Choose it again.");
  // The part before the NUL is a take, but the path names no file.
  EXPECT_EQ(refused("narration_import", import_args(0, take.string() + std::string("\0x", 2))),
            "That recording is no longer where it was. Choose it again.");
  write_text(root() / "notes.mp3", "These are notes, not audio.");
  const std::string not_audio = refused("narration_import", import_args(0, root() / "notes.mp3"));
  // Only the leading file name is fixed here; the rest of the decoding error is left open.
  EXPECT_EQ(not_audio.rfind("notes.mp3 ", 0), 0u) << not_audio;
  // With no samples the file is a complete WAV header and a data chunk of length zero, so it can
  // be read as WAV and still yields no audio.
  write_wav(root() / "empty.wav", {}, 44'100, 1);
  EXPECT_EQ(refused("narration_import", import_args(0, root() / "empty.wav")),
            "empty.wav: decoded to no audio at all. The file is empty or damaged.");
  EXPECT_EQ(read_text(book / "narration.json"), before);
}

TEST_F(NarrationAppTest, MasteringWritesTheFilesAndRecordsTheMaster) {
  const fs::path take = root() / "quiet.wav";
  write_wav(take, quiet_stereo_take(), 48'000, 2);
  auto imported = import_take(1, take);
  const std::string id = imported["takes"][0]["id"].as_string();
  const std::string check_args = with_book(R"("takeId":)" + quoted(id));
  auto before = ok("narration_check", check_args);
  // The tone is near -32 dB RMS, far below even the lowest target the settings allow, -23.
  EXPECT_FALSE(before["checks"][0]["passed"].as_bool());  // rms
  EXPECT_EQ(before["measurement"]["channels"].as_uint(), 2u);

  auto mastered = ok("narration_master", check_args);
  const auto& t = mastered["takes"][0];
  EXPECT_EQ(t["id"].as_string(), id);
  EXPECT_EQ(t["state"].as_string(), "mastered");
  // Mastering updates the take in place: id and import time survive, unlike a second import, which
  // makes a new id.
  EXPECT_EQ(t["importedAt"].as_string(), imported["takes"][0]["importedAt"].as_string());
  // Script index 1 appears as 02 in the file name, followed by the title in lower case.
  const fs::path mp3 = book / "exports" / "narration" / "chapter-02-two.mp3";
  EXPECT_EQ(t["masteredPath"].as_string(), mp3.string());
  EXPECT_TRUE(fs::is_regular_file(mp3));
  // The WAV is kept because this book still has the default settings, where keepWavMaster is true.
  EXPECT_TRUE(fs::is_regular_file(mp3.parent_path() / "chapter-02-two.wav"));
  // The measurement now describes the master, 44.1 kHz mono, and no longer the 48 kHz stereo
  // source. The check below therefore judges the master.
  EXPECT_EQ(t["measurement"]["sampleRateHz"].as_uint(), 44'100u);
  EXPECT_EQ(t["measurement"]["channels"].as_uint(), 1u);
  auto after = ok("narration_check", check_args);
  for (const auto& row : after["checks"].as_array())
    EXPECT_TRUE(row["passed"].as_bool()) << json::write_compact(row);

  // A take already mastered can be mastered again. The files keep their names, and no numbered
  // copy or temporary file stays beside them.
  auto twice = ok("narration_master", check_args);
  EXPECT_EQ(twice["takes"][0]["masteredPath"].as_string(), mp3.string());
  EXPECT_EQ(persistence::testing::folder_names(mp3.parent_path()),
            (std::vector<std::string>{"chapter-02-two.mp3", "chapter-02-two.wav"}));
}

TEST_F(NarrationAppTest, MasteringRefusesAMissingSourceAndAPendingRecovery) {
  const fs::path take = root() / "take.wav";
  write_wav(take, std::vector<float>(44'100, 0.1f), 44'100, 1);
  const std::string id = import_take(0, take)["takes"][0]["id"].as_string();
  const std::string args = with_book(R"("takeId":)" + quoted(id));
  // The presence of this file in the book folder is what holds mastering back. The take is still
  // in place at this point, so the refusal can have no other cause.
  write_text(book / ".session-suggestions-recovered", "{}");
  EXPECT_EQ(refused("narration_master", args),
            "Suggested edits were recovered. Reopen this book before saving so the recovered manuscript is "
            "preserved.");
  EXPECT_FALSE(fs::exists(book / "exports" / "narration"));
  // The marker goes before the take is deleted, so that the next refusal is about the missing
  // recording.
  fs::remove(book / ".session-suggestions-recovered");
  // The import noted where the recording lies, and mastering reads it from there again, so
  // deleting it afterwards matters.
  fs::remove(take);
  EXPECT_EQ(refused("narration_master", args),
            "The recording this chapter points at has moved or been deleted. Import it again.");
  EXPECT_EQ(refused("narration_master", with_book(R"("takeId":"gone")")),
            "That recording is no longer in this book.");
  EXPECT_EQ(refused("narration_check", with_book(R"("takeId":"gone")")),
            "That recording is no longer in this book.");
}

TEST_F(NarrationAppTest, ATakeWithoutAMeasurementCannotBeChecked) {
  // A record written by hand, with no settings and no measurement. It still loads, since the
  // refusal is about the measurement and not about the record.
  write_text(book / "narration.json",
             R"({"version":1,"takes":[{"id":"a","scriptIndex":0,"scriptTitle":"One","sourcePath":"/a.wav",)"
             R"("importedAt":"t","state":"imported"}]})");
  EXPECT_EQ(refused("narration_check", with_book(R"("takeId":"a")")),
            "That recording has not been measured yet. Import it again to measure it.");
  // A stored source path holding a NUL names no file, though the part before the NUL is a take.
  const fs::path take = root() / "take.wav";
  // The take really exists, so a path cut off at the NUL would find it and mastering would go
  // ahead.
  write_wav(take, std::vector<float>(44'100, 0.1f), 44'100, 1);
  write_text(book / "narration.json",
             R"({"version":1,"takes":[{"id":"b","scriptIndex":0,"scriptTitle":"One","sourcePath":)" +
                 quoted(take.string() + std::string("\0x", 2)) + R"(,"importedAt":"t","state":"imported"}]})");
  EXPECT_EQ(refused("narration_master", with_book(R"("takeId":"b")")),
            "The recording this chapter points at has moved or been deleted. Import it again.");
  EXPECT_FALSE(fs::exists(book / "exports" / "narration"));
}

}  // namespace
}  // namespace sorvel::narration_testing
