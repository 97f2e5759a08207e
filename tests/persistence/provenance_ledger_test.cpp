// The authorship ledger as import and export record into it: the canonical text and hash of an
// event, the chain check, a segment's identity check, this device's segment found, made and
// extended past damaged files, and system events that follow the recording switch.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"
#include "src/persistence/provenance/ledger_reports.hpp"
#include "src/persistence/provenance/ledger_set_aside.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::EventKind;

// Leaves `prev_hash` and `hash` unset. A caller that needs a valid chain sets every other field
// first, then `prev_hash`, and computes `hash` last, because the hash covers them all.
model::LedgerEvent event(std::uint64_t seq, EventKind kind) {
  model::LedgerEvent e;
  e.seq = seq;
  e.ts = "2024-01-01T00:00:00+00:00";
  e.kind = kind;
  return e;
}

// A sound chain of `n` events under `salt`.
std::vector<model::LedgerEvent> chain(std::size_t n, const std::string& salt) {
  std::vector<model::LedgerEvent> events;
  for (std::size_t i = 1; i <= n; ++i) {
    // Sequence numbers start at 1, and the first event alone is the genesis, so `chain(1, salt)`
    // yields a lone genesis whose `seq` is 1.
    auto e = event(i, i == 1 ? EventKind::genesis : EventKind::delta);
    // The first event has no predecessor and links to the zero hash. The link must be in place
    // before `event_hash` runs, since the canonical text contains `prevHash`.
    e.prev_hash = events.empty() ? std::string(kZeroHash) : events.back().hash;
    e.hash = event_hash(e, salt);
    events.push_back(e);
  }
  return events;
}

// The hash is taken over this text, so the form has to stay exact to the byte: keys in
// alphabetical order, no white space, and null for an absent `aiKind` or `sectionId`. A change
// here would make ledgers already written fail their check.
TEST(LedgerChain, CanonicalTextOfAnEvent) {
  // A genesis carries a `salt` member even when the salt is empty. The event's own `hash` is not
  // part of the text.
  auto genesis = event(1, EventKind::genesis);
  genesis.prev_hash = kZeroHash;
  EXPECT_EQ(
      canonical_event_text(genesis, ""),
      R"({"aiKind":null,"kind":"genesis","pasteWords":0,"prevHash":")" + std::string(kZeroHash) +
          R"(","salt":"","sectionId":null,"seq":1,"spanWords":0,"ts":"2024-01-01T00:00:00+00:00","wordsAdded":0,"wordsRemoved":0})");
  auto assisted = event(2, EventKind::ai_assist);
  assisted.ai_kind = model::AiKind::alt_text;
  assisted.section_id = "a\"b\nc/\u00e9\x01";
  assisted.words_added = 12;
  const std::string text = canonical_event_text(assisted, "salt is ignored");
  EXPECT_NE(text.find(R"("aiKind":"alt_text","kind":"ai_assist")"), std::string::npos);
  EXPECT_NE(text.find(R"("sectionId":"a\"b\nc/)"
                      "\u00e9"
                      R"(\u0001")"),
            std::string::npos);
  // Covers both the key and the value passed in, since "salt is ignored" contains the word too.
  // Only the genesis binds the salt.
  EXPECT_EQ(text.find("salt"), std::string::npos);
  EXPECT_NE(text.find(R"("wordsAdded":12)"), std::string::npos);
  // The previous hash enters twice, once as a prefix and once inside the text. Passing an empty
  // salt gives the same hash because this event is not a genesis.
  EXPECT_EQ(event_hash(assisted, ""), content_hash_hex(assisted.prev_hash + text));
  EXPECT_EQ(json_string("\"\\\b\f\n\r\t\x1f/\x7f\u00e9"), "\"\\\"\\\\\\b\\f\\n\\r\\t\\u001f/\x7f\u00e9\"");
}

TEST(LedgerChain, ChainCheckFindsTheFirstBrokenEvent) {
  const std::string salt = "s";
  const auto sound = chain(5, salt);
  // Works on a copy of the five-event chain, so each case carries a single change and the others
  // are unaffected. Hashes are not recomputed after the change.
  auto edited = [&](auto change) {
    auto events = sound;
    change(events);
    return events;
  };
  // The expected number is the `seq` of the first event that fails. A wrong salt shows at 1,
  // because only the genesis hashes it. A head that matches event 4 instead of event 5 is reported
  // at 5, the last event. With no events an empty head is intact, while a head without events is
  // broken with no number to give.
  const struct {
    const char* what;
    std::vector<model::LedgerEvent> events;
    std::string salt, head;
    ChainCheck expected;
  } cases[] = {
      {"sound", sound, salt, sound.back().hash, {}},
      {"wrong salt", sound, "t", sound.back().hash, {false, 1}},
      {"head not the last hash", sound, salt, sound[3].hash, {false, 5}},
      {"upper-case hash",
       edited([](auto& e) {
         // Digits stay the same and only the letters a to f change, so this case shows that hashes
         // are compared by exact text and not by the value they spell.
         for (auto& c : e[2].hash) c = static_cast<char>(std::toupper(c));
       }),
       salt,
       sound.back().hash,
       {false, 3}},
      {"counts edited", edited([](auto& e) { e[1].words_added = 7; }), salt, sound.back().hash, {false, 2}},
      {"second genesis",
       edited([](auto& e) { e[2].kind = EventKind::genesis; }),
       salt,
       sound.back().hash,
       {false, 3}},
      {"starts at seq 2", edited([](auto& e) { e[0].seq = 2; }), salt, sound.back().hash, {false, 1}},
      {"empty, empty head", {}, salt, "", {}},
      {"empty, some head", {}, salt, "abc", {false, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(verify_chain(c.salt, c.events, c.head), c.expected) << c.what;
}

TEST(LedgerChain, ASegmentIsTrustedOnlyWithItsOwnIdentity) {
  const ProvenanceDevice device{device_key_for_install("0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f"), "desk",
                                "linux"};
  EXPECT_TRUE(is_ledger_id(device.device_key));
  // The id is derived from the device key, the book's path and the attempt number, so the same
  // three inputs find the same file again. Changing the path or the attempt gives another id, as
  // checked below.
  const auto segment = new_segment(segment_id_for_attempt(device.device_key, "/books/a", 0), device, "T");
  ASSERT_EQ(segment.events.size(), 1u);
  EXPECT_EQ(segment.events[0].kind, EventKind::genesis);
  EXPECT_TRUE(check_segment(segment).intact);
  EXPECT_NE(segment_id_for_attempt(device.device_key, "/books/a", 1), segment.segment_id);
  EXPECT_NE(segment_id_for_attempt(device.device_key, "/books/b", 0), segment.segment_id);
  // None of these edits touches the salt, the events or the head, so `verify_chain` alone would
  // still pass. The refusal has to come from the identity fields. The nonce edit swaps one letter
  // or digit for a valid one, so it is caught by its value and not by its form, and 65 characters
  // is one more than a device name may have.
  const std::function<void(model::SegmentFile&)> edits[] = {
      [](auto& s) { s.version = 2; },
      [](auto& s) { s.platform = "Linux"; },
      [](auto& s) { s.device_name = std::string(65, 'n'); },
      [](auto& s) { s.nonce[0] = s.nonce[0] == 'a' ? 'b' : 'a'; },
      [](auto& s) { s.segment_id[0] = 'A'; },
  };
  for (const auto& edit : edits) {
    auto changed = segment;
    edit(changed);
    // An identity that does not match is reported at event 1, as if the genesis itself were
    // broken.
    EXPECT_EQ(check_segment(changed), (ChainCheck{false, 1}));
  }
}

// Appends events of the given kinds and times to a segment, chained under its salt.
void extend(model::SegmentFile& segment, const std::vector<std::pair<EventKind, std::string>>& events) {
  for (const auto& [kind, ts] : events) {
    // `seq` continues from the number of events present: a new segment already holds its genesis,
    // so the first event added gets 2.
    auto e = event(segment.events.size() + 1, kind);
    e.ts = ts;
    e.words_added = 10;
    // A segment whose events and head were cleared starts again from the zero hash, as a first
    // event does.
    e.prev_hash = segment.head.empty() ? std::string(kZeroHash) : segment.head;
    e.hash = event_hash(e, segment.salt);
    // The head must follow the last event's hash, or the check would report the segment as broken
    // at its last event.
    segment.head = e.hash;
    segment.events.push_back(e);
  }
}

TEST(LedgerSummary, DevicesFoldTheirSegmentsInOrder) {
  const std::string key = device_key_for_install("0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f");
  // Both share one device key, so their segments fold into a single device even though name and
  // platform differ.
  const ProvenanceDevice desk{key, "desk", "linux"}, renamed{key, "study", "macos"};
  auto first = new_segment(segment_id_for_attempt(key, "/b", 0), desk, "2024-01-02T00:00:00Z");
  extend(first, {{EventKind::session_start, "2024-01-02T00:00:00Z"}});
  auto second = new_segment(segment_id_for_attempt(key, "/b", 1), renamed, "2024-01-01T00:00:00Z");
  extend(second, {{EventKind::delta, "2024-01-01T00:00:00Z"}, {EventKind::delta, "2024-01-05T00:00:00Z"}});
  // Changed after hashing, so the stored hash no longer fits the event. Index 1 is seq 2, after
  // the genesis.
  second.events[1].words_added = 99;  // broken at seq 2
  auto third = new_segment(segment_id_for_attempt(key, "/b", 2), desk, "2024-01-03T00:00:00Z");
  extend(third, {{EventKind::delta, "2024-01-03T00:00:00Z"}});
  third.events[0].words_added = 7;  // broken at seq 1
  model::SegmentFile empty = new_segment(segment_id_for_attempt(key, "/b", 3), desk, "t");
  empty.events.clear();
  // Cleared together with the events: an empty segment counts as intact only when its head is
  // empty too.
  empty.head.clear();
  empty.sent_at = "2024-02-01T00:00:00Z";

  const auto s = summarize_ledger({}, {first, second, third, empty}, {}, key);
  ASSERT_EQ(s.devices.size(), 1u);
  const auto& d = s.devices[0];
  // Each segment counts its genesis: 2 in the first, 3 in the second, 2 in the third and none in
  // the empty one. Events of broken segments are counted as well.
  EXPECT_EQ(d.event_count, 2u + 3 + 2);
  EXPECT_EQ(d.session_count, 1u);
  // The earliest time over all segments, here from the second one, not the start of the segment
  // listed first.
  EXPECT_EQ(d.first_ts, "2024-01-01T00:00:00Z");
  EXPECT_EQ(d.last_ts, "2024-01-05T00:00:00Z");
  EXPECT_EQ(d.device_name, "study");  // the segment whose last event is latest
  EXPECT_EQ(d.platform, "linux");     // the first segment's
  EXPECT_EQ(d.sent_at, "2024-02-01T00:00:00Z");
  EXPECT_TRUE(d.this_device);
  EXPECT_FALSE(d.intact);
  // Taken from the first broken segment in the order given. The third one breaks at the lower seq
  // 1 but comes later, so the number is not a minimum.
  EXPECT_EQ(d.broken_at_seq, 2u);
  ASSERT_EQ(s.chains.size(), 5u);  // the earlier record, then every segment, the empty one too
  EXPECT_EQ(s.chains[4].event_count, 0u);
  EXPECT_TRUE(s.chains[4].intact);
  EXPECT_FALSE(s.chain_intact);
}

TEST(LedgerSummary, SessionsOfTheEarlierRecordAndThePayloadOfAnEmptyLedger) {
  model::ProvenanceFile file;
  // Sets no hashes, so the chain of this record is broken. That does not stop its sessions from
  // being read, and it is what makes the record flagged in the payload at the end.
  auto add = [&](EventKind kind, std::string ts) {
    auto e = event(file.events.size() + 1, kind);
    e.ts = std::move(ts);
    e.words_added = 1;
    file.events.push_back(e);
  };
  add(EventKind::session_end, "2023-12-31T00:00:00Z");  // nothing open: ignored
  add(EventKind::session_start, "2024-01-01T00:00:00Z");
  add(EventKind::session_start, "2024-01-01T01:00:00Z");  // the first is kept without an end
  add(EventKind::delta, "2024-01-01T01:30:00Z");
  add(EventKind::session_end, "2024-01-01T02:00:00Z");
  // Sessions come back with the latest start first, so the one opened at 01:00 precedes the one
  // opened at 00:00.
  const auto opening = summarize_ledger(file, {}, {}, std::nullopt).sessions;
  ASSERT_EQ(opening.size(), 2u);
  EXPECT_EQ(opening[0].start_ts, "2024-01-01T01:00:00Z");
  EXPECT_EQ(opening[0].end_ts, "2024-01-01T02:00:00Z");
  // The start and end events carry one word each as well. A sum over the whole session would give
  // 3.
  EXPECT_EQ(opening[0].words_added, 1u);  // the delta's only
  EXPECT_EQ(opening[1].start_ts, "2024-01-01T00:00:00Z");
  EXPECT_FALSE(opening[1].end_ts);
  EXPECT_FALSE(opening[1].device_key);
  for (int day = 2; day <= 27; ++day)
    add(EventKind::session_start, "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                                      "T00:00:00Z");
  add(EventKind::session_start, "not a time");
  add(EventKind::session_start, "nor this");
  const auto s = summarize_ledger(file, {}, {}, std::nullopt);
  EXPECT_TRUE(s.devices.empty());
  ASSERT_EQ(s.chains.size(), 1u);
  EXPECT_EQ(s.chains[0].chain_id, "legacy");
  // Two sessions from above, 26 for the days 2 to 27 and two with unreadable times make 30. The
  // count is taken before the list is cut.
  EXPECT_EQ(s.session_count, 30u);
  // The list keeps the 24 latest starts: days 27 down to 4. The total above still tells how many
  // there were.
  ASSERT_EQ(s.sessions.size(), 24u);
  EXPECT_EQ(s.sessions.front().start_ts, "2024-01-27T00:00:00Z");
  for (const auto& session : s.sessions) {
    EXPECT_FALSE(session.device_key);
    EXPECT_NE(session.start_ts.front(), 'n') << "an unreadable start is dropped first";
  }
  EXPECT_EQ(s.sessions.back().start_ts, "2024-01-04T00:00:00Z");

  // No events anywhere: empty times, no assisted edits, no device count. A broken earlier record
  // and one unreadable kept file are two flagged records.
  const std::string empty = certificate_request_payload({}, {}, {}, "T", "A");
  EXPECT_EQ(empty,
            R"({"author":"A","ledgerHead":"","schema":1,"summary":{"activeDays":0,"aiCounts":{},"eventCount":0,)"
            R"("firstTs":"","flaggedRecords":0,"importCount":0,"largestPasteWords":0,"lastTs":"",)"
            R"("maxAiSpanWords":0,"pasteCount":0,"pasteWords":0,"sessionCount":0,"wordsAdded":0,"wordsRemoved":0},)"
            R"("title":"T"})");
  const std::string flagged =
      certificate_request_payload(file, {}, {SetAsideEntry{"x.json", std::nullopt, std::nullopt, 2}}, "T", "A");
  EXPECT_NE(flagged.find(R"("flaggedRecords":2,)"), std::string::npos) << flagged;
}

TEST(LedgerFiles, EventsReadOnlyInTheirOwnShape) {
  // The text is built from a real event and then cut or extended, so each refusal below comes from
  // one altered member and not from some other mistake in the JSON.
  const auto sound = chain(1, "")[0];
  std::string text = json::write_compact(sound);
  EXPECT_NE(text.find(R"("sectionId":null)"), std::string::npos);
  EXPECT_TRUE(json::read_text<model::LedgerEvent>(text));
  // The closing brace is dropped and an extra member added: an unknown member makes the event
  // unreadable instead of being ignored.
  EXPECT_FALSE(json::read_text<model::LedgerEvent>(text.substr(0, text.size() - 1) + R"(,"note":"x"})"));
  // Cuts the text at `hash`. The leading comma and quote in the search keep it from matching
  // `prevHash`. A missing hash is refused, not read as empty.
  EXPECT_FALSE(json::read_text<model::LedgerEvent>(text.substr(0, text.find(R"(,"hash")")) + "}"));
  // Leaves out `sectionId` and `aiKind`. These two may be absent and then read the same as null.
  auto without = json::read_text<model::LedgerEvent>(
      R"({"seq":1,"ts":"t","kind":"delta","wordsAdded":0,"wordsRemoved":0,"pasteWords":0,"spanWords":0,"prevHash":"","hash":""})");
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->section_id || without->ai_kind);
}

// A segment by position may stop after its head (no `sentAt`), but not before it; an event by
// position has all eleven elements.
TEST(LedgerFiles, ASegmentByPositionMayLeaveOffItsSentTime) {
  const std::string event = json::write_compact(chain(1, "s")[0]);
  // Nine values up to the head, with the array left open so that each case can close or extend it.
  // The ids and the head are not real ones: reading checks the shape only, and `check_segment`
  // judges the rest.
  const std::string head = R"([1,"id","key","name","linux","nonce","s",[)" + event + R"(],"h")";
  auto nine = json::read_text<model::SegmentFile>(head + "]");
  ASSERT_TRUE(nine) << nine.error();
  EXPECT_FALSE(nine->sent_at);
  EXPECT_EQ(nine->events.size(), 1u);
  auto ten = json::read_text<model::SegmentFile>(head + R"(,"2024-01-01T00:00:00Z"])");
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->sent_at, "2024-01-01T00:00:00Z");
  // Eight values: the head is missing, and it may not be left off.
  EXPECT_FALSE(json::read_text<model::SegmentFile>(R"([1,"id","key","name","linux","nonce","s",[]])"));
  // Eleven values: one more than a segment has, even though the sent time itself may be null.
  EXPECT_FALSE(json::read_text<model::SegmentFile>(head + R"(,null,1])"));
  auto short_event = json::read_text<model::LedgerEvent>(R"([1,"t","delta",null,0,0,0,null,0,""])");
  ASSERT_FALSE(short_event);
  EXPECT_NE(short_event.error().find("struct LedgerEvent with 11 elements"), std::string::npos)
      << short_event.error();
}

class LedgerRecording : public testing::TempFolderTest {
 protected:
  std::vector<fs::path> segment_files() {
    std::vector<fs::path> files;
    // The folder does not exist until a first segment is written, and iterating over a missing
    // folder would throw.
    if (fs::exists(root() / "provenance" / "segments"))
      for (const auto& entry : fs::directory_iterator(root() / "provenance" / "segments"))
        files.push_back(entry.path());
    return files;
  }
  // Reads the shape alone, without comparing the id or checking the chain, so tests call
  // `check_segment` on the result where that matters. If there is no file, `at(0)` throws and the
  // test fails there.
  model::SegmentFile only_segment() {
    const auto files = segment_files();
    EXPECT_EQ(files.size(), 1u);
    std::ifstream in(files.at(0));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return json::read_text<model::SegmentFile>(text).value();
  }
};

TEST_F(LedgerRecording, SystemEventsStartAndExtendThisDevicesSegment) {
  const ProvenanceDevice device = current_device();
  // Appending no events succeeds but writes nothing, so a segment with only a genesis is not left
  // behind.
  EXPECT_TRUE(append_to_device_segment(root(), device, {}, "T0"));
  EXPECT_TRUE(segment_files().empty());

  append_provenance_event(root(), EventKind::import);
  // Recording an event does not create the root file. Its absence counts as recording switched on.
  EXPECT_FALSE(fs::exists(root() / "provenance.json"));
  auto segment = only_segment();
  // The id uses the canonical path, so a temporary folder reached through a link has to be
  // resolved here too, or the expected id would differ.
  EXPECT_EQ(segment.segment_id, segment_id_for_attempt(device.device_key, fs::canonical(root()).string(), 0));
  ASSERT_EQ(segment.events.size(), 2u);
  EXPECT_EQ(segment.events[0].kind, EventKind::genesis);
  EXPECT_EQ(segment.events[1].kind, EventKind::import);
  EXPECT_EQ(segment.events[1].seq, 2u);
  EXPECT_EQ(segment.events[0].ts, segment.events[1].ts);
  EXPECT_TRUE(check_segment(segment).intact);

  model::IncomingEvent long_section;
  long_section.kind = EventKind::delta;
  long_section.section_id = std::string(200, 's');
  ASSERT_TRUE(append_to_device_segment(root(), device, {long_section}, "T1"));
  segment = only_segment();
  ASSERT_EQ(segment.events.size(), 3u);
  // A section id of 200 characters is cut to 128. The cut has to happen before hashing: a hash
  // over the full id would make the check on the next line fail.
  EXPECT_EQ(segment.events[2].section_id->size(), 128u);
  EXPECT_TRUE(check_segment(segment).intact);
}

TEST_F(LedgerRecording, DamagedOrForeignFilesPushTheDeviceOnAndStayAsTheyAre) {
  const ProvenanceDevice device = current_device();
  const std::string path_text = fs::canonical(root()).string();
  const auto path_of = [&](std::uint32_t attempt) {
    return segment_file_path(root(), segment_id_for_attempt(device.device_key, path_text, attempt));
  };
  // An output stream does not create folders, so the segment's folder has to exist before the
  // damaged file is placed in it.
  fs::create_directories(path_of(0).parent_path());
  std::ofstream(path_of(0)) << "not json";
  // Attempt 1 holds another device's segment under this id.
  auto foreign = new_segment(segment_id_for_attempt(device.device_key, path_text, 1),
                             {device_key_for_install("other"), "elsewhere", "linux"}, "T");
  // Well formed and stored under the id this device would use next, but it names another device
  // key. That alone has to make the device move on to attempt 2.
  ASSERT_TRUE(write_segment_file(root(), foreign));
  append_provenance_event(root(), EventKind::import);
  // The second append passes the same two files and must find the segment made by the first, not
  // start a third attempt. The result is one file with genesis, import and export.
  append_provenance_event(root(), EventKind::export_);
  std::ifstream in(path_of(0));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "not json");
  auto mine = read_segment_file(path_of(2), segment_id_for_attempt(device.device_key, path_text, 2));
  ASSERT_TRUE(std::holds_alternative<model::SegmentFile>(mine));
  const auto& events = std::get<model::SegmentFile>(mine).events;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].kind, EventKind::export_);
}

// A segment is read at any size: one grown past the cap of ordinary records still reads.
TEST_F(LedgerRecording, ASegmentLargerThanAnOrdinaryRecordStillReads) {
  const ProvenanceDevice device = current_device();
  const std::string id = segment_id_for_attempt(device.device_key, fs::canonical(root()).string(), 0);
  ASSERT_TRUE(write_segment_file(root(), new_segment(id, device, "T")));
  const fs::path path = segment_file_path(root(), id);
  {
    // The block closes the stream, so everything is on disk before the size is read. 65 MiB of
    // padding puts the file past 64 MiB whatever the segment's own length, and JSON allows white
    // space after the document.
    std::ofstream out(path, std::ios::app);
    out << std::string(65u << 20, ' ');  // white space after the document
  }
  ASSERT_GT(fs::file_size(path), 64u << 20);
  EXPECT_TRUE(std::holds_alternative<model::SegmentFile>(read_segment_file(path, id)));
}

TEST_F(LedgerRecording, RecordingFollowsTheSwitchAndADamagedRootIsSetAside) {
  std::ofstream(root() / "provenance.json")
      << R"({"version":1,"enabled":false,"markInExports":false,"salt":"","events":[],"head":"","certificate":null})";
  append_provenance_event(root(), EventKind::import);
  EXPECT_TRUE(segment_files().empty());
  EXPECT_FALSE(load_provenance_file(root()).enabled);

  // One key too many: the file is damaged, moved aside, and recording counts as on.
  std::ofstream(root() / "provenance.json")
      << R"({"version":1,"enabled":false,"markInExports":false,"salt":"","events":[],"head":"","extra":1})";
  // The file says `enabled` is false, but nothing in a damaged file is honoured: the defaults
  // apply, and so this event is recorded.
  append_provenance_event(root(), EventKind::import);
  EXPECT_FALSE(fs::exists(root() / "provenance.json"));
  EXPECT_TRUE(fs::exists(root() / "provenance.corrupt.json"));
  EXPECT_EQ(segment_files().size(), 1u);
}

// The root file by position: six values read as a file without a certificate, five are damaged.
TEST_F(LedgerRecording, TheRootFileByPositionMayLeaveOffItsCertificate) {
  // The values are version, enabled, mark in exports, salt, events and head. Both switches are set
  // against what a default would hide, and version 0 shows that loading does not judge the number.
  std::ofstream(root() / "provenance.json") << R"([0,false,true,"s",[],""])";
  const model::ProvenanceFile six = load_provenance_file(root());
  EXPECT_EQ(six.version, 0u);
  EXPECT_FALSE(six.enabled);
  EXPECT_TRUE(six.mark_in_exports);
  EXPECT_FALSE(six.certificate);
  // Has to be checked before the five-value file is loaded, since that one does create the
  // set-aside copy.
  EXPECT_FALSE(fs::exists(root() / "provenance.corrupt.json"));
  std::ofstream(root() / "provenance.json") << R"([0,false,true,"s",[]])";
  // The file says false, so true can only come from the defaults that replace a damaged file.
  EXPECT_TRUE(load_provenance_file(root()).enabled);
  EXPECT_TRUE(fs::exists(root() / "provenance.corrupt.json"));
}

// `revoked` may be left out (not revoked) but not given as null: such a file is damaged.
TEST_F(LedgerRecording, ACertificateMayLeaveOffRevokedButNotNullIt) {
  // Stops inside the certificate with two objects open, so each case adds its own ending: `}}`
  // closes the certificate and the file.
  const std::string head =
      R"({"version":1,"enabled":false,"markInExports":false,"salt":"","events":[],"head":"",)"
      R"("certificate":{"id":"c","token":"","issuedAt":"","verifyUrl":"")";
  std::ofstream(root() / "provenance.json") << head + "}}";
  const model::ProvenanceFile absent = load_provenance_file(root());
  ASSERT_TRUE(absent.certificate);
  EXPECT_FALSE(absent.certificate->revoked);
  EXPECT_FALSE(fs::exists(root() / "provenance.corrupt.json"));
  std::ofstream(root() / "provenance.json") << head + R"(,"revoked":null}})";
  const model::ProvenanceFile null = load_provenance_file(root());
  EXPECT_FALSE(null.certificate);
  // One bad member in the certificate discards the whole file, not just the certificate, so the
  // switch goes back to on.
  EXPECT_TRUE(null.enabled);
  EXPECT_TRUE(fs::exists(root() / "provenance.corrupt.json"));
}

// A write that fails says what it was and why, the cause in the project store's own words.
TEST_F(LedgerRecording, AFailedWriteNamesTheRecordAndItsCause) {
  // A folder where a file should be: the atomic writer cannot replace it.
  fs::create_directories(root() / "provenance.json");
  auto saved = save_provenance_file(root(), model::ProvenanceFile{});
  ASSERT_FALSE(saved);
  // `rfind` with position 0 tests for a prefix. The rest of the text is the system's own and is
  // left open.
  EXPECT_EQ(saved.error().rfind("The writing ledger could not be saved: IO error: ", 0), 0u) << saved.error();

  const ProvenanceDevice device = current_device();
  const auto segment = new_segment(std::string(32, 'a'), device, "T");
  // A folder at the segment's exact path, so its parent exists and the write fails only when the
  // file is to be put in place.
  fs::create_directories(segment_file_path(root(), segment.segment_id));
  auto written = write_segment_file(root(), segment);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().rfind("The writing record could not be saved: IO error: ", 0), 0u)
      << written.error();

  // A set-aside folder that no file can be made in (even by root): the copy is not kept.
  fs::create_directories(root() / "provenance");
  // The link leads to a folder that exists on Linux, so the failure comes from making the file and
  // not from a missing folder.
  fs::create_directory_symlink("/proc/self", root() / "provenance" / "set-aside");
  auto kept = set_aside_segment(root(), segment);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().rfind("A copy of the writing record could not be kept: IO error: ", 0), 0u)
      << kept.error();
}

// The device name as shown: Unicode white space trimmed, C0 and C1 controls dropped, 64
// characters at most, and nothing of a name that is not UTF-8.
TEST(LedgerDevice, TheDeviceNameIsTrimmedCleanedAndCut) {
  struct Case {
    std::string raw, name;
  };
  // The order of steps matters: trimming comes first, then controls are dropped, then the name is
  // cut. One byte that is not UTF-8 empties the whole name instead of being skipped. The cut from
  // 70 to 64 keeps the name within what `check_segment` accepts, since a segment with a name of 65
  // is refused.
  const Case cases[] = {
      {"  desk  ", "desk"},
      {"\u3000\u00A0desk\u2003", "desk"},    // ideographic, no-break and em spaces
      {"de\tsk\x7F\u0085\u009F!", "desk!"},  // C0, DEL and C1 controls (U+0085 is also space)
      {"\u0080desk", "desk"},                // a control at the start goes after the trim
      {"caf\u00E9 \u00A0", "caf\u00E9"},     // U+00A0 is kept inside, trimmed at the end
      {"a\u00A0b", "a\u00A0b"},
      {std::string("desk\xFF", 5), ""},
      {std::string(70, 'x'), std::string(64, 'x')},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(device_name_from(c.raw), c.name) << c.raw;
}

}  // namespace
}  // namespace sorvel::persistence
