// An entry's voice memos: one memo's rules, the list's limits and the memo's written form.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "tests/world/entity/ids.hpp"

namespace sorvel::model {
namespace {

using testing::repeat;
using testing::uuid;

// Makes a memo that passes validate_voice_memo as it stands, which the "as made" row checks. The
// number goes into both id and asset, so memo(1) twice gives a repeated id and distinct numbers
// keep a list free of repeats.
WorldVoiceMemo memo(unsigned n) {
  WorldVoiceMemo m;
  m.id = uuid(n);
  m.title = "Memo";
  m.asset = "voice-" + uuid(n) + ".wav";
  // Ten seconds is also the bound for segments: one ending at 10'000 fits and one ending at 10'001
  // does not.
  m.duration_ms = 10'000;
  return m;
}

// Segment ids start 100 above the memo numbers, so segment(1) carries uuid(101) and cannot be
// mistaken for memo(1) in written text. Start and end are milliseconds, passed through unchecked
// so that rows can build bad ones.
VoiceSegment segment(unsigned n, std::uint32_t start, std::uint32_t end, std::string text = "words") {
  return VoiceSegment{uuid(100 + n), start, end, std::move(text)};
}

TEST(VoiceMemo, OneMemosRules) {
  struct Row {
    const char* what;
    // A plain function pointer is enough because the row lambdas capture nothing; a row that
    // captured a local would not compile here.
    void (*change)(WorldVoiceMemo&);
    bool valid;
  };
  // Each row starts from a valid memo and breaks or stretches one rule, so its verdict belongs to
  // that rule. Limits come as neighbours, such as 200 and 201 for the title. The emoji takes four
  // bytes, so 200 of them are 800 bytes and still pass: the limit counts characters, not bytes.
  const std::vector<Row> rows = {
      {"as made", [](WorldVoiceMemo&) {}, true},
      {"upper-case id", [](WorldVoiceMemo& m) { m.id = "0F8FAD5B-D9CB-469F-A165-000000000001"; }, false},
      {"id without hyphens", [](WorldVoiceMemo& m) { m.id = "0f8fad5bd9cb469fa165000000000001"; }, false},
      {"blank title", [](WorldVoiceMemo& m) { m.title = " \n"; }, false},
      {"200 emoji title", [](WorldVoiceMemo& m) { m.title = repeat("\xF0\x9F\x8E\xA4", 200); }, true},
      {"201 character title", [](WorldVoiceMemo& m) { m.title = repeat("x", 201); }, false},
      {"flac", [](WorldVoiceMemo& m) { m.asset = "voice-" + uuid(1) + ".flac"; }, true},
      {"WAV", [](WorldVoiceMemo& m) { m.asset = "voice-" + uuid(1) + ".WAV"; }, false},
      {"ogg", [](WorldVoiceMemo& m) { m.asset = "voice-" + uuid(1) + ".ogg"; }, false},
      {"asset in a parent folder", [](WorldVoiceMemo& m) { m.asset = "../voice-" + uuid(1) + ".wav"; },
       false},
      {"asset of a model", [](WorldVoiceMemo& m) { m.asset = "model-" + uuid(1) + ".glb"; }, false},
      {"0 ms", [](WorldVoiceMemo& m) { m.duration_ms = 0; }, false},
      {"1 ms", [](WorldVoiceMemo& m) { m.duration_ms = 1; }, true},
      {"an hour", [](WorldVoiceMemo& m) { m.duration_ms = 3'600'000; }, true},
      {"an hour and 1 ms", [](WorldVoiceMemo& m) { m.duration_ms = 3'600'001; }, false},
      {"empty note", [](WorldVoiceMemo& m) { m.note = ""; }, true},
      {"2000 character note", [](WorldVoiceMemo& m) { m.note = repeat("n", 2000); }, true},
      {"2001 character note", [](WorldVoiceMemo& m) { m.note = repeat("n", 2001); }, false},
      {"back-to-back segments",
       [](WorldVoiceMemo& m) {
         // Touching is allowed: the second starts at 500, where the first ends, and ends at
         // 10'000, exactly the memo's duration.
         m.transcript = {segment(1, 0, 500), segment(2, 500, 10'000)};
       },
       true},
      {"overlapping by 1 ms",
       [](WorldVoiceMemo& m) {
         m.transcript = {segment(1, 0, 500), segment(2, 499, 900)};
       },
       false},
      {"empty segment", [](WorldVoiceMemo& m) { m.transcript = {segment(1, 300, 300)}; }, false},
      {"past the end", [](WorldVoiceMemo& m) { m.transcript = {segment(1, 0, 10'001)}; }, false},
      {"repeated segment id",
       [](WorldVoiceMemo& m) {
         // The times 0 to 5 and 5 to 9 are in order, which leaves the shared id as the reason for
         // refusal.
         m.transcript = {segment(1, 0, 5), segment(1, 5, 9)};
       },
       false},
      {"segment id not canonical",
       [](WorldVoiceMemo& m) {
         // Built by hand because segment() would supply a well-formed id.
         m.transcript = {VoiceSegment{"s1", 0, 5, "words"}};
       },
       false},
      {"blank segment text", [](WorldVoiceMemo& m) { m.transcript = {segment(1, 0, 5, "\t")}; }, false},
      {"4001 character segment",
       [](WorldVoiceMemo& m) { m.transcript = {segment(1, 0, 5, repeat("w", 4001))}; }, false},
      {"100000 characters in all",
       [](WorldVoiceMemo& m) {
         // 25 segments of 4000 characters make exactly 100,000. They touch at multiples of 10 and
         // end at 250 ms, well inside the recording.
         for (unsigned i = 0; i < 25; ++i)
           m.transcript.push_back(segment(i, i * 10, i * 10 + 10, repeat("w", 4000)));
       },
       true},
      {"100001 characters in all",
       [](WorldVoiceMemo& m) {
         for (unsigned i = 0; i < 25; ++i)
           m.transcript.push_back(segment(i, i * 10, i * 10 + 10, repeat("w", 4000)));
         // Starts at 250, where segment 24 ends, and has a fresh id, so the one extra character in
         // the total is what fails.
         m.transcript.push_back(segment(25, 250, 260, "w"));
       },
       false},
      {"1001 segments",
       [](WorldVoiceMemo& m) {
         // 1001 segments of 5 ms end at 5005 ms, and five letters each make 5005 characters, so
         // neither time nor text is over its limit and the count decides.
         for (unsigned i = 0; i < 1001; ++i) m.transcript.push_back(segment(i, i * 5, i * 5 + 5));
       },
       false},
  };
  for (const Row& r : rows) {
    // A fresh memo for each row keeps one row's change from leaking into the next.
    WorldVoiceMemo m = memo(1);
    r.change(m);
    EXPECT_EQ(validate_voice_memo(m), r.valid) << r.what;
  }
}

// The transcript walk on its own: the memo's other fields do not take part.
TEST(VoiceMemo, SegmentsAloneInTimeOrderWithinTheRecording) {
  struct Row {
    const char* what;
    std::vector<VoiceSegment> transcript;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"none", {}, true},
      {"ending at the recording's end", {segment(1, 0, 500), segment(2, 500, 10'000)}, true},
      {"starting before the previous end", {segment(1, 0, 500), segment(2, 499, 900)}, false},
      {"an id of the same memo again", {segment(1, 0, 5), segment(1, 5, 9)}, false},
      {"past the end", {segment(1, 0, 10'001)}, false},
  };
  for (const Row& r : rows) {
    WorldVoiceMemo m = memo(1);
    // A blank title makes the whole-memo check fail, so the rows expected to pass here show that
    // the title is not looked at.
    m.title = " ";  // the title is the memo check's, not the segments'
    m.transcript = r.transcript;
    EXPECT_EQ(validate_voice_segments(m), r.valid) << r.what;
  }
}

TEST(VoiceMemo, ListLimits) {
  const std::string message = "Invalid World voice memos. The original has not been changed.";
  std::vector<WorldVoiceMemo> memos;
  EXPECT_TRUE(check_voice_memos(memos).ok());
  // Ids 0 to 31 make 32 memos, the most a list may hold. The next one has the unused id 32, so it
  // is refused for the count and not for a repeat.
  for (unsigned i = 0; i < 32; ++i) memos.push_back(memo(i));
  EXPECT_TRUE(check_voice_memos(memos).ok());
  memos.push_back(memo(32));
  EXPECT_EQ(check_voice_memos(memos).error(), message);
  // The repeated id is not next to its twin, so comparing neighbours alone would miss it.
  std::vector<WorldVoiceMemo> twice = {memo(1), memo(2), memo(1)};
  EXPECT_EQ(check_voice_memos(twice).error(), message);
  std::vector<WorldVoiceMemo> one_bad = {memo(1), memo(2)};
  one_bad[1].duration_ms = 0;
  EXPECT_EQ(check_voice_memos(one_bad).error(), message);
}

TEST(VoiceMemo, ListReaderPassesRecordErrorsOn) {
  // Folds the result into one string, so successes and errors compare alike. The input must be
  // well-formed JSON, because value() is taken from the parse unchecked.
  auto read = [](std::string_view text) -> std::string {
    auto r = read_voice_memos(json::parse(text).value());
    return r ? "ok " + std::to_string(r->size()) : r.error();
  };
  const std::string good =
      R"({"id":")" + uuid(1) + R"(","title":"t","asset":"voice-)" + uuid(1) + R"(.mp3","durationMs":5000})";
  EXPECT_EQ(read("[]"), "ok 0");
  EXPECT_EQ(read("[" + good + "]"), "ok 1");
  EXPECT_EQ(read("[" + good + "," + good + "]"),
            "Invalid World voice memos. The original has not been changed.");
  EXPECT_EQ(read("{}"), "invalid type: map, expected a sequence");
  // The id "x" and asset "a" break the memo's rules too, yet the unknown key is what gets
  // reported: the record's shape is judged before its content.
  EXPECT_EQ(
      read(R"([{"id":"x","title":"t","asset":"a","durationMs":1,"speaker":"me"}])"),
      "unknown field `speaker`, expected one of `id`, `title`, `asset`, `durationMs`, `transcript`, `note`");
  // A record may also come as an array of its values in order, and then all six places are
  // expected.
  EXPECT_EQ(read(R"([["x","t","a"]])"), "invalid length 3, expected struct WorldVoiceMemo with 6 elements");
  // The value is a whole number, but its written form has a decimal point, and that is enough to
  // refuse it.
  EXPECT_EQ(read(R"([{"id":"x","title":"t","asset":"a","durationMs":5000.0}])"),
            "invalid type: floating point `5000.0`, expected u32");
  // Leaving the key out is accepted, as in the good record above; an explicit null is not the same
  // thing.
  EXPECT_EQ(read(R"([{"id":"x","title":"t","asset":"a","durationMs":1,"transcript":null}])"),
            "invalid type: null, expected a sequence");
}

// The one reader of an entry's memo list, from a parsed value and from JSON text, answers as the
// entry readers' names for each road do: the list, or the one message for a list that breaks a rule.
TEST(VoiceMemo, OneListReaderOnEveryRoad) {
  const std::string message = "Invalid World voice memos. The original has not been changed.";
  const auto text_of = [](unsigned n) {
    return R"({"id":")" + uuid(n) + R"(","title":"t","asset":"voice-)" + uuid(n) +
           R"(.mp3","durationMs":5000})";
  };
  std::string many = "[";
  // 33 memos with different ids, one over the limit; the comma goes before each memo but the
  // first.
  for (unsigned i = 0; i < 33; ++i) many += (i ? "," : "") + text_of(i);
  many += "]";
  using Read = Result<std::vector<WorldVoiceMemo>> (*)(json::TextCursor&);
  const auto answers = [](const std::string& list) {
    const auto said = [](const Result<std::vector<WorldVoiceMemo>>& r) {
      // Reading from text may add a position to the message. It is cut off so the roads compare
      // equal; without one, find gives npos and substr keeps the whole message.
      return r ? "ok " + std::to_string(r->size()) : r.error().substr(0, r.error().find(" at line"));
    };
    // Entries one and three parse to a value first, two and four read the text directly. The
    // second names the overload through Read, the fourth leaves the choice to the template
    // parameter's type.
    return std::vector<std::string>{
        said(read_voice_memos(json::parse(list).value())),
        said(json::read_whole_text<std::vector<WorldVoiceMemo>, static_cast<Read>(&read_voice_memos)>(list)),
        said(read_voice_memos(json::parse(list).value())),
        said(json::read_whole_text<std::vector<WorldVoiceMemo>, &read_voice_memos>(list))};
  };
  const struct {
    std::string list;
    std::string answer;
  } rows[] = {
      {"[]", "ok 0"},
      {"[" + text_of(1) + "," + text_of(2) + "]", "ok 2"},
      {"[" + text_of(1) + "," + text_of(1) + "]", message},
      {many, message},
      {"null", "invalid type: null, expected a sequence"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(answers(row.list), std::vector<std::string>(4, row.answer)) << row.list;
}

TEST(VoiceMemo, WrittenForm) {
  WorldVoiceMemo m = memo(1);
  // An unset transcript and note leave no key behind, and the keys follow the record's own order.
  const std::string head = R"({"id":")" + uuid(1) + R"(","title":"Memo","asset":"voice-)" + uuid(1) +
                           R"(.wav","durationMs":10000)";
  EXPECT_EQ(json::write_compact(m), head + "}");
  // Going through a generic value changes the order to byte order, so asset comes first and title
  // last.
  EXPECT_EQ(json::write_compact(json::to_value(m)), R"({"asset":"voice-)" + uuid(1) +
                                                        R"(.wav","durationMs":10000,"id":")" + uuid(1) +
                                                        R"(","title":"Memo"})");
  // An empty note is still a note: it is written as "" where an unset one is left out.
  m.note = "";
  m.transcript = {segment(1, 0, 5)};
  EXPECT_EQ(json::write_compact(m), head + R"(,"transcript":[{"id":")" + uuid(101) +
                                        R"(","startMs":0,"endMs":5,"text":"words"}],"note":""})");
  // The round trip goes through the pretty form, so whitespace between tokens is covered as well
  // as the fields.
  auto back = json::read_text<WorldVoiceMemo>(json::write_pretty(m));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), m);
}

}  // namespace
}  // namespace sorvel::model
