// The ledger as the author sees it: the summary of every chain, the request payload, recording
// and its refusals, the certificate kept without showing its token, the export document, and
// merging other copies of the book.
#include "src/persistence/provenance/ledger_operations.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/provenance/ledger_reports.hpp"
#include "src/persistence/provenance/ledger_set_aside.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/platform/secrets/secret_store.hpp"
#include "tests/provenance/ledger_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
using model::EventKind;

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
// After a failed check the empty record is returned, so front() is not called on an empty list.
model::SegmentFile only_segment(const fs::path& book) {
  auto listing = list_segments(book);
  EXPECT_EQ(listing.segments.size(), 1u);
  return listing.segments.empty() ? model::SegmentFile{} : listing.segments.front();
}

TEST_F(LedgerTest, AnEmptyBookReportsOneSoundEmptyChain) {
  const auto status = compute_provenance_status(book_);
  // The whole text is compared, so the order of the keys and the use of null are fixed too. The
  // one chain listed is "legacy", which has no device key and is reported even though the book has
  // no record file.
  EXPECT_EQ(
      json::write_compact(status),
      R"({"enabled":true,"markInExports":false,"chainIntact":true,"eventCount":0,"firstTs":null,)"
      R"("lastTs":null,"sessionCount":0,"activeDays":0,"wordsAdded":0,"wordsRemoved":0,"pasteCount":0,)"
      R"("pasteWords":0,"largestPasteWords":0,"importCount":0,"aiCounts":{},"maxAiSpanWords":0,)"
      R"("certificate":null,"devices":[],"chains":[{"chainId":"legacy","deviceKey":null,"deviceName":"",)"
      R"("platform":"","eventCount":0,"intact":true,"brokenAtSeq":null}],"sessions":[],"setAside":[]})");
  const auto document = build_ledger_export(book_);
  EXPECT_EQ(document.ledger_head, "");
  EXPECT_TRUE(document.earlier_record_intact);
  EXPECT_EQ(document.flagged_records, 0u);
  // Without any events there is nothing to certify, so no payload is made.
  EXPECT_FALSE(gather_certificate_request(book_, "T", "A"));
  // None of the calls above may leave a file behind: asking for the status of a book must not
  // start a record in it.
  EXPECT_FALSE(fs::exists(book_ / "provenance.json"));
  // With no device, the flag entries hold the count alone, and the payload leaves "deviceCount" out.
  const auto entries = summary_flag_entries(status);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "flaggedRecords");
  EXPECT_EQ(entries[0].value, 0u);
  // The payload's keys stand in alphabetical order at both levels, and times that are not known
  // become empty strings, where the status above has null.
  EXPECT_EQ(certificate_request_payload({}, {}, {}, "T", "A"),
            R"({"author":"A","ledgerHead":"","schema":1,"summary":{"activeDays":0,"aiCounts":{},)"
            R"("eventCount":0,"firstTs":"","flaggedRecords":0,"importCount":0,"largestPasteWords":0,)"
            R"("lastTs":"","maxAiSpanWords":0,"pasteCount":0,"pasteWords":0,"sessionCount":0,)"
            R"("wordsAdded":0,"wordsRemoved":0},"title":"T"})");
}

TEST_F(LedgerTest, TheSummaryFoldsEveryChainAndDevice) {
  // 00:30 at +02:00 is 22:30 UTC on 1 March, so this segment begins before the laptop's 23:00
  // although its text sorts later. The time checks below rest on this pair.
  ASSERT_TRUE(append_to_device_segment(book_, desk_, session(100), "2024-03-02T00:30:00+02:00"));
  // The two assisted events part the counters: the one with a kind enters the counts by kind, the
  // one without enters only the largest span.
  auto assisted = input(EventKind::ai_assist);
  assisted.ai_kind = model::AiKind::alt_text;
  assisted.span_words = 40;
  auto bare = input(EventKind::ai_assist);
  bare.span_words = 90;
  auto paste = input(EventKind::paste);
  paste.paste_words = 25;
  // A span on a paste must not leak into the figures for assistance. If it did, the largest span
  // below would be 500 and not 90.
  paste.span_words = 500;
  ASSERT_TRUE(append_to_device_segment(
      book_, laptop_, {assisted, bare, paste, input(EventKind::session_start)}, "2024-03-01T23:00:00Z"));
  const auto s = summarize_project_ledger(book_, load_provenance_file(book_), desk_.device_key);
  EXPECT_EQ(s.event_count, 4u + 5);  // each segment opens with its genesis event
  // The dates as written are 2 March and 1 March, which makes two days; converted to UTC, both
  // would fall on 1 March.
  EXPECT_EQ(s.active_days, 2u);      // days as written, not converted
  EXPECT_EQ(s.session_count, 2u);
  EXPECT_EQ(s.words_added, 100u);
  EXPECT_EQ(s.paste_count, 1u);
  EXPECT_EQ(s.largest_paste_words, 25u);
  EXPECT_EQ(s.max_ai_span_words, 90u);
  EXPECT_EQ(s.ai_counts, (std::map<std::string, std::uint32_t>{{"alt_text", 1}}));
  EXPECT_EQ(s.first_ts, "2024-03-02T00:30:00+02:00");  // 22:30 in UTC, before 23:00
  EXPECT_EQ(s.last_ts, "2024-03-01T23:00:00Z");
  ASSERT_EQ(s.devices.size(), 2u);
  // Two devices give three chains, because the legacy chain is listed as well, even when it is
  // empty.
  EXPECT_EQ(s.chains.size(), 3u);
  // The order of the devices is left open; it is enough that one of them is marked as the device
  // whose key was passed in.
  EXPECT_EQ(s.devices[0].this_device || s.devices[1].this_device, true);
  ASSERT_EQ(s.sessions.size(), 2u);
  // Sessions are listed with the latest start first, by instant and not by text. The laptop's
  // session was started and not ended, so it has no end time.
  EXPECT_EQ(s.sessions[0].start_ts, "2024-03-01T23:00:00Z");
  EXPECT_FALSE(s.sessions[0].end_ts);
  EXPECT_EQ(s.sessions[1].words_added, 100u);

  // The quotation marks and the line break in the title must be escaped, or the payload would not
  // parse below.
  const auto payload = gather_certificate_request(book_, "A \"quoted\"\ntitle", "Ann");
  ASSERT_TRUE(payload);
  // Asking twice gives the same text, so nothing in the payload may depend on the clock or on
  // chance.
  EXPECT_EQ(payload, gather_certificate_request(book_, "A \"quoted\"\ntitle", "Ann"));
  auto parsed = json::parse(*payload);
  ASSERT_TRUE(parsed) << *payload;
  EXPECT_TRUE(payload->starts_with(R"({"author":"Ann","ledgerHead":")"));
  // With devices present "deviceCount" appears, in its alphabetical place between "aiCounts" and
  // "eventCount". The nine events are the desk's four and the laptop's five.
  EXPECT_NE(
      payload->find(R"("summary":{"activeDays":2,"aiCounts":{"alt_text":1},"deviceCount":2,"eventCount":9,)"
                    R"("firstTs":"2024-03-02T00:30:00+02:00","flaggedRecords":0,"importCount":0,)"),
      std::string::npos)
      << *payload;
}

TEST_F(LedgerTest, TimesCompareAsInstantsAndUnreadableOnesRankLowest) {
  // The second time is 22:31 UTC, one minute after the first, though its date is a day later. The
  // small "t" between date and time is accepted.
  EXPECT_LT(*timestamp_instant("2024-03-01T22:30:00Z"), *timestamp_instant("2024-03-02t00:31:00+02:00"));
  // A space may stand between date and time, .5 equals .500, and +00:00 means the same as Z.
  EXPECT_EQ(timestamp_instant("2024-03-01 10:00:00.5+00:00"), timestamp_instant("2024-03-01T10:00:00.500Z"));
  // These have no instant: empty text, a date alone, a day that does not exist, a time without an
  // offset, and a plain word.
  for (const char* bad : {"", "2024-03-01", "2024-02-30T00:00:00Z", "2024-03-01T10:00:00", "yesterday"})
    EXPECT_FALSE(timestamp_instant(bad)) << bad;
  std::optional<std::string> kept = "nonsense";
  keep_earlier_timestamp(kept, "2024-01-01T00:00:00Z");
  // Unreadable text ranks below every real time, so it counts as the earlier one and stays. For
  // the same reason the first real time replaces it when the later one is kept.
  EXPECT_EQ(kept, "nonsense");
  keep_later_timestamp(kept, "2024-01-01T00:00:00Z");
  EXPECT_EQ(kept, "2024-01-01T00:00:00Z");
  // Two unreadable texts rank equal, and on a tie the first argument wins.
  EXPECT_EQ(later_timestamp(std::string("x"), std::string("y")), "x");
  EXPECT_EQ(later_timestamp(std::string("x"), std::string("2024-01-01T00:00:00Z")), "2024-01-01T00:00:00Z");
}

TEST_F(LedgerTest, RecordingRefusesSystemKindsAndFollowsTheSwitch) {
  // One refused kind refuses the whole call. The delta comes first in the list, yet it is not
  // recorded either, as the missing folder shows.
  auto refused = record_provenance_events(book_, {input(EventKind::delta), input(EventKind::export_)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Provenance 'export' events are recorded by Sorvel itself, never by the interface.");
  EXPECT_FALSE(fs::exists(book_ / "provenance"));
  // An empty list succeeds and creates nothing.
  ASSERT_TRUE(record_provenance_events(book_, {}));
  EXPECT_FALSE(fs::exists(book_ / "provenance"));

  ASSERT_TRUE(set_provenance_flags(book_, false, std::nullopt));
  // With the record switched off the call still succeeds and returns the status, so the caller
  // need not ask about the switch first; the events are simply not kept.
  auto off = record_provenance_events(book_, session(5));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->event_count, 0u);
  EXPECT_FALSE(off->enabled);
  // This kind was refused above when it came through the interface's call. Here it is allowed, but
  // it follows the same switch.
  append_provenance_event(book_, EventKind::export_);
  EXPECT_FALSE(fs::exists(book_ / "provenance"));

  ASSERT_TRUE(set_provenance_flags(book_, true, true));
  auto on = record_provenance_events(book_, session(5));
  ASSERT_TRUE(on);
  // Four events are the session's three and the genesis event. None of those sent while the switch
  // was off turn up later.
  EXPECT_EQ(on->event_count, 4u);
  const auto segment = only_segment(book_);
  // Position 0 is the genesis event, so 1 and 3 are the session's start and end. Events handed
  // over in one call share one time stamp.
  EXPECT_EQ(segment.events[1].ts, segment.events[3].ts);
  EXPECT_TRUE(load_provenance_file(book_).mark_in_exports);
}

// A keyring that cannot be reached, as on a machine without a Secret Service.
class UnreachableKeyring final : public platform::SecretBackend {
 public:
  // Each method returns the same outcome and touches nothing. Nothing is stored, and a lookup
  // leaves the caller's value as it was, so any token found later must come from somewhere else.
  Outcome store(std::string_view, std::string_view, std::string_view) override { return {true, {}}; }
  Outcome lookup(std::string_view, std::string_view, std::optional<std::string>&) override {
    return {true, {}};
  }
  Outcome erase(std::string_view, std::string_view) override { return {true, {}}; }
};

TEST_F(LedgerTest, TheCertificateIsKeptButItsTokenNeverShown) {
  // The backend has to be replaced before the first token is stored, or the test would use the
  // keyring of the machine it runs on.
  platform::use_secret_backend(platform::make_memory_keyring_backend());
  // The texts are kept as received: the verification address is not checked here.
  ASSERT_TRUE(store_provenance_certificate(book_, "c0", "first-token", "", "http://verify.example/c0"));
  EXPECT_EQ(load_provenance_file(book_).certificate->verify_url, "http://verify.example/c0");
  // The note starts with a text of its own, so finding it empty afterwards shows that the call
  // cleared it and did not merely leave it alone.
  std::string note = "unset";
  ASSERT_TRUE(store_provenance_certificate(book_, "c1", "secret-token", "2024-05-01",
                                           "https://verify.example/c1", &note));
  EXPECT_EQ(note, "");
  // From here the token is looked for in each place it could show: the file, the loaded record,
  // the status and the exported document. Only the keyring may have it, under the certificate's
  // id.
  EXPECT_EQ(read_text(book_ / "provenance.json").find("secret-token"), std::string::npos);
  EXPECT_EQ(load_provenance_file(book_).certificate->token, "");
  EXPECT_EQ(*platform::lookup_secret(kCertificateTokenService, "c1"), "secret-token");
  const auto status = compute_provenance_status(book_);
  ASSERT_TRUE(status.certificate);
  EXPECT_EQ(status.certificate->verify_url, "https://verify.example/c1");
  EXPECT_EQ(json::write_compact(status).find("secret-token"), std::string::npos);
  EXPECT_EQ(json::write_pretty(build_ledger_export(book_)).find("secret-token"), std::string::npos);
  // A new certificate's token replaces the old one; clearing the certificate forgets its token.
  ASSERT_TRUE(
      store_provenance_certificate(book_, "c2", "second-token", "2024-06-01", "https://verify.example/c2"));
  // The dereferenced result is itself an optional: the lookup worked, and it found no entry. A
  // failed lookup would be a different answer.
  EXPECT_EQ(*platform::lookup_secret(kCertificateTokenService, "c1"), std::nullopt);
  ASSERT_TRUE(clear_provenance_certificate(book_));
  EXPECT_FALSE(load_provenance_file(book_).certificate);
  EXPECT_EQ(*platform::lookup_secret(kCertificateTokenService, "c2"), std::nullopt);
}

TEST_F(LedgerTest, WithoutAKeyringTheTokenIsKeptForThisRunOnly) {
  platform::use_secret_backend(std::make_unique<UnreachableKeyring>());
  std::string note;
  ASSERT_TRUE(store_provenance_certificate(book_, "c1", "secret-token", "2024-05-01",
                                           "https://verify.example/c1", &note));
  // Storing succeeds without a keyring, and the note is the only sign that the token will not
  // outlast the run.
  EXPECT_EQ(note, "The system keyring is not available, so this secret is kept only until Sorvel closes.");
  EXPECT_EQ(read_text(book_ / "provenance.json").find("secret-token"), std::string::npos);
  // The backend above keeps nothing and finds nothing, so this token can only come from the memory
  // of the running program.
  EXPECT_EQ(*platform::lookup_secret(kCertificateTokenService, "c1"), "secret-token");
  // A token an older build left in the file stays there while no keyring can take it.
  const std::string older =
      R"({"version":1,"enabled":false,"markInExports":true,"salt":"","events":[],"head":"",)"
      R"("certificate":{"id":"c9","token":"old-token","issuedAt":"2023","verifyUrl":""}})";
  // The file is written directly, as storing a certificate would not put the token into it.
  write_text(book_ / "provenance.json", older);
  EXPECT_EQ(load_provenance_file(book_).certificate->token, "old-token");
  // The text is unchanged to the last byte. Taking the token out before a keyring has accepted it
  // would lose it when the program closes.
  EXPECT_EQ(read_text(book_ / "provenance.json"), older);
}

TEST_F(LedgerTest, ATokenLeftInTheFileMovesToTheKeyringAtTheNextRead) {
  platform::use_secret_backend(platform::make_memory_keyring_backend());
  // The switches, the salt and the head are set to values that an empty record would not have, so
  // anything lost when the file is rewritten shows up in the checks below.
  write_text(
      book_ / "provenance.json",
      R"({"version":1,"enabled":false,"markInExports":true,"salt":"s","events":[],"head":"h",)"
      R"("certificate":{"id":"c9","token":"old-token","issuedAt":"2023","verifyUrl":"https://v.example/9"}})");
  // The load itself moves the token: it returns the record with an empty token, stores the token
  // under the id "c9" and rewrites the file.
  const model::ProvenanceFile read = load_provenance_file(book_);
  EXPECT_EQ(read.certificate->token, "");
  EXPECT_EQ(*platform::lookup_secret(kCertificateTokenService, "c9"), "old-token");
  const std::string after = read_text(book_ / "provenance.json");
  EXPECT_EQ(after.find("old-token"), std::string::npos);
  // The text is parsed directly and not loaded again, so the checks see what the file holds and
  // not what a second load might have changed.
  auto kept = json::read_text<model::ProvenanceFile>(after);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->enabled);
  EXPECT_TRUE(kept->mark_in_exports);
  EXPECT_EQ(kept->salt, "s");
  EXPECT_EQ(kept->head, "h");
  EXPECT_EQ(kept->certificate->verify_url, "https://v.example/9");
}

TEST_F(LedgerTest, AnUnreadableFileIsKeptWithOneReplacementPerBadSequence) {
  // A character cut short is one bad sequence; a stray continuation byte is another.
  const fs::path damaged = book_ / "damaged.json";
  // The bytes e2 82 begin a three-byte character whose last byte is missing, and 80 can only
  // continue a character. That makes three bad bytes but two bad sequences.
  write_text(damaged, "cut \xe2\x82 stray \x80");
  const std::string id(32, 'a');
  ASSERT_TRUE(set_aside_unreadable_file(book_, id, damaged));
  // The bytes ef bf bd are U+FFFD, the replacement character, in UTF-8. The cut character becomes
  // one of them, not one for each of its bytes.
  const std::string text = "cut \xef\xbf\xbd stray \xef\xbf\xbd";
  // The copy's name is made from the hash of the repaired text, not of the raw bytes on disk.
  const fs::path kept = book_ / "provenance" / "set-aside" / set_aside_name(id, content_hash_hex(text));
  ASSERT_TRUE(fs::exists(kept));
  // Text that is not a record is wrapped as a quoted string under one key, so the kept copy is
  // itself valid JSON.
  std::string expected = "{\n  \"unreadableFile\": ";
  json::append_quoted(expected, text);
  EXPECT_EQ(read_text(kept), expected + "\n}");
}

// The damaged file is replaced after its copy is kept, so the copy holds all of it whatever its
// size, and is listed as the damaged file it is.
TEST_F(LedgerTest, ALargeDamagedFileIsKeptWhole) {
  const fs::path damaged = book_ / "damaged.json";
  // 65 << 20 is 65 MiB, or 68,157,440 characters, just past a limit of 64 MiB.
  const std::string big(65u << 20, 'x');
  write_text(damaged, big);
  const std::string id(32, 'a');
  ASSERT_TRUE(set_aside_unreadable_file(book_, id, damaged));
  const fs::path kept = book_ / "provenance" / "set-aside" / set_aside_name(id, content_hash_hex(big));
  ASSERT_TRUE(fs::exists(kept));
  // The copy is larger than the original because the text is wrapped in an object; the search
  // below then shows that the text itself is complete.
  EXPECT_GT(fs::file_size(kept), big.size());
  EXPECT_NE(read_text(kept).find(big), std::string::npos);
  // A file that is not there cannot be kept, and so is not replaced.
  auto gone = set_aside_unreadable_file(book_, id, book_ / "gone.json");
  ASSERT_FALSE(gone);
  // rfind with position 0 asks whether the message starts with these words. The rest is the
  // system's own text and is left out of the comparison.
  EXPECT_EQ(gone.error().rfind("A copy of the writing record could not be kept: ", 0), 0u) << gone.error();
  // The exported ledger carries the copy too, and no file of the folder that is not a kept copy.
  for (const char* stray : {".hidden.json", "notes.txt", "copy.json.bak"})
    write_text(book_ / "provenance" / "set-aside" / stray, "{}");
  const auto exported = build_ledger_export(book_);
  // Only the kept copy counts. A name that starts with a dot, one with another ending and one that
  // merely contains ".json" are all passed over.
  ASSERT_EQ(exported.set_aside.size(), 1u);
  EXPECT_NE(json::write_compact(exported.set_aside.front()).find(big), std::string::npos);
}

TEST_F(LedgerTest, TheInstallationIdIsReadableByItsOwnerOnly) {
  const std::string id = load_or_create_install_id();
  // The second call has to find the id that the first one wrote; a new id each time would make one
  // installation look like many devices.
  EXPECT_EQ(load_or_create_install_id(), id);
  struct stat info {};
  ASSERT_EQ(::stat((root() / "home" / ".sorvel" / "provenance-device.json").c_str(), &info), 0);
  // The mask removes the file type bits, so only the permissions are compared.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A stored id is kept exactly as written in the usual forms of a UUID; any other text is replaced.
TEST_F(LedgerTest, OnlyTheUsualFormsOfAStoredIdAreKept) {
  const fs::path file = root() / "home" / ".sorvel" / "provenance-device.json";
  fs::create_directories(file.parent_path());
  // The flag says whether the stored text is kept. The bare form may leave out its hyphens, but
  // the forms with braces or the "urn:uuid:" prefix may not, and the two cannot be combined.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f", true},
      {"0F9A5C1E2B7D4C3A9E8F1A2B3C4D5E6F", true},
      {"{0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f}", true},
      {"urn:uuid:0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f", true},
      {"urn:uuid:0f9a5c1e2b7d4c3a9e8f1a2b3c4d5e6f", false},
      {"{0f9a5c1e2b7d4c3a9e8f1a2b3c4d5e6f}", false},
      {"urn:uuid:{0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f}", false},
      {"", false},
  };
  for (const auto& [stored, kept] : cases) {
    // The file is written again for every case, because a refused id has been replaced on disk by
    // the round before.
    write_text(file, R"({"installId":")" + stored + R"("})");
    EXPECT_EQ(load_or_create_install_id() == stored, kept) << stored;
  }
}

// The identity file is read whole: white space after the record does not make it unreadable.
TEST_F(LedgerTest, ALargeIdentityFileKeepsItsId) {
  const fs::path file = root() / "home" / ".sorvel" / "provenance-device.json";
  fs::create_directories(file.parent_path());
  const std::string stored = "0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f";
  // The record is followed by 9 MiB of spaces. A reader that stopped at a smaller limit would take
  // the file for unreadable and give the installation a new id.
  write_text(file, R"({"installId":")" + stored + R"("})" + std::string(9u << 20, ' '));
  EXPECT_EQ(load_or_create_install_id(), stored);
}

// An identity file with a key too many is unreadable: a new id is written straight over it (the
// same file, truncated), readable by its owner only.
TEST_F(LedgerTest, AnUnreadableIdentityIsWrittenOverInPlace) {
  const fs::path file = root() / "home" / ".sorvel" / "provenance-device.json";
  const std::string stored = "0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f";
  fs::create_directories(file.parent_path());
  write_text(file, R"({"installId":")" + stored + R"(","extra":1})");
  // The mode is widened first, so the 0600 found below shows that an existing file's permissions
  // are narrowed and not only those of a new one.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::string id = load_or_create_install_id();
  EXPECT_NE(id, stored);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode means that the file was truncated and rewritten; a temporary file renamed over
  // it would have another.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_EQ(read_text(file), "{\n  \"installId\": \"" + id + "\"\n}");
}

TEST_F(LedgerTest, TheExportCarriesEveryChainAndEveryKeptFile) {
  ASSERT_TRUE(append_to_device_segment(book_, desk_, session(3), "2024-03-01T09:00:00Z"));
  const fs::path kept = book_ / "provenance" / "set-aside";
  // This makes a folder whose name ends like a kept copy. It is counted as flagged below, but has
  // no content to export.
  fs::create_directories(kept / "folder.json");
  // "b.json" is written before "a.json", so the order in the export must come from the names and
  // not from the order of creation.
  write_text(kept / "b.json", R"({"k":1})");
  write_text(kept / "a.json", "not json");
  const fs::path dest = root() / "ledger.json";
  ASSERT_TRUE(export_provenance_ledger(book_, dest));
  auto parsed = json::parse(read_text(dest));
  ASSERT_TRUE(parsed);
  const auto& doc = parsed->as_object();
  EXPECT_EQ(doc.find("format")->as_string(), "sorvel-writing-ledger/2");
  // The head in the document must equal the one computed afresh from the root record and the
  // segments.
  EXPECT_EQ(doc.find("ledgerHead")->as_string(),
            ledger_head(load_provenance_file(book_), list_segments(book_).segments));
  // The three kept entries read as no record; the listing does not pass over the sub-folder.
  EXPECT_EQ(doc.find("flaggedRecords")->as_uint(), 3u);
  const auto& aside = doc.find("setAside")->as_array();
  ASSERT_EQ(aside.size(), 2u);
  // Text that does not parse is carried as a string, while the other copy is embedded as the
  // object it is.
  EXPECT_EQ(aside[0].as_string(), "not json");
  EXPECT_EQ(aside[1].as_object().find("k")->as_uint(), 1u);
  EXPECT_EQ(doc.find("devices")->as_array().size(), 1u);
}

// The export goes straight into the chosen file (the same file, its content replaced); a file
// that cannot be made is refused with the system's words.
TEST_F(LedgerTest, TheExportReplacesTheChosenFilesContentInPlace) {
  const fs::path dest = root() / "ledger.json";
  // The old content is far longer than the export of an empty book. If the file were not
  // truncated, the leftover characters would break the comparison below.
  write_text(dest, std::string(100000, 'x'));
  struct stat before {};
  ASSERT_EQ(::stat(dest.c_str(), &before), 0);
  ASSERT_TRUE(export_provenance_ledger(book_, dest));
  struct stat after {};
  ASSERT_EQ(::stat(dest.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_text(dest), json::write_pretty(build_ledger_export(book_)));
  // The folder "missing" does not exist, and the export does not create it.
  auto refused = export_provenance_ledger(book_, root() / "missing" / "ledger.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The ledger copy could not be written: No such file or directory (os error 2)");
}

// The copy goes where the author points it, but never over one of a book's own files.
TEST_F(LedgerTest, TheExportRefusesABooksOwnFileAndLeavesItWhole) {
  const fs::path novel = root() / "novel.bookproj";
  fs::create_directories(novel);
  const std::string book_text = "{\"title\": \"Kept\"}\n";
  write_text(novel / "book.json", book_text);
  // The book has a record to export, so the refusal below can only be due to the chosen
  // destination.
  ASSERT_TRUE(append_to_device_segment(novel, desk_, session(3), "2024-03-01T09:00:00Z"));
  auto refused = export_provenance_ledger(novel, novel / "book.json");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("book.json"), std::string::npos) << refused.error();
  // The refusal has to come before the destination is opened, because an export truncates the file
  // it writes to.
  EXPECT_EQ(read_text(novel / "book.json"), book_text);
  fs::create_directories(novel / "exports");
  // The book's folder as a whole is not closed: a new file in its "exports" folder is accepted.
  EXPECT_TRUE(export_provenance_ledger(novel, novel / "exports" / "ledger.json"));
}

TEST_F(LedgerTest, AnEarlierRecordSetAsideByAnOlderBuildIsExportedWithoutItsToken) {
  const fs::path kept = book_ / "provenance" / "set-aside";
  fs::create_directories(kept);
  // The copy is written directly with its token in it, under the name of a legacy record that was
  // set aside.
  write_text(
      kept / "legacy-0123456789abcdef.json",
      R"({"version":1,"enabled":true,"markInExports":false,"salt":"s","events":[],"head":"",)"
      R"("certificate":{"id":"c9","token":"old-token","issuedAt":"2023","verifyUrl":"https://v.example/9"}})");
  const std::string text = json::write_pretty(build_ledger_export(book_));
  EXPECT_EQ(text.find("old-token"), std::string::npos);
  auto parsed = json::parse(text);
  ASSERT_TRUE(parsed);
  const auto& aside = parsed->as_object().find("setAside")->as_array();
  ASSERT_EQ(aside.size(), 1u);
  const json::Value& certificate = aside[0]["certificate"];
  // The token's key stays in the exported certificate with an empty value, and the other fields
  // are carried unchanged.
  EXPECT_EQ(certificate["token"].as_string(), "");
  EXPECT_EQ(certificate["id"].as_string(), "c9");
  // The file itself is kept as it was.
  EXPECT_NE(read_text(kept / "legacy-0123456789abcdef.json").find("old-token"), std::string::npos);
}

struct MergeFixture : LedgerTest {
  fs::path other_;
  void SetUp() override {
    // The base class creates the home folder and this book; the second copy is then a folder
    // beside it.
    LedgerTest::SetUp();
    other_ = root() / "other";
    fs::create_directories(other_);
  }
  // The same chain as this book's, in the other copy, grown by `more` events.
  model::SegmentFile grown(const model::SegmentFile& segment, std::size_t more) {
    model::SegmentFile s = segment;
    for (std::size_t i = 0; i < more; ++i) {
      model::LedgerEvent e;
      // Sequence numbers count from 1, so the next one is the current size plus one.
      e.seq = s.events.size() + 1;
      e.ts = "2024-04-01T00:00:00Z";
      e.kind = EventKind::delta;
      // The order matters: the link to the previous event is set before the hash is taken, and the
      // new hash then becomes the head that the next event links to. The segment must already have
      // its final salt, since each hash includes it.
      e.prev_hash = s.head;
      e.hash = event_hash(e, s.salt);
      s.events.push_back(e);
      s.head = e.hash;
    }
    return s;
  }
  // A failed ASSERT leaves only this method, not the test that called it.
  void put(const fs::path& book, const model::SegmentFile& s) { ASSERT_TRUE(write_segment_file(book, s)); }
  model::LedgerMergeResult merge() {
    // Besides the other copy, the list names this book itself, a folder that does not exist and
    // one that is no book. None of them may cause a failure or add to the counts.
    auto result = reconcile_provenance_ledger(book_, {other_, book_, root() / "missing", root() / "home"});
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? *result : model::LedgerMergeResult{};
  }
};

// The root file, another copy's root file and the kept copies grow with the ledger: each is read
// whole, past the cap of ordinary records (white space after the document makes them large).
TEST_F(MergeFixture, LedgerFilesLargerThanAnOrdinaryRecordAreReadWhole) {
  const std::string padding(65u << 20, ' ');
  write_text(book_ / "provenance.json",
             R"({"version":1,"enabled":false,"markInExports":true,"salt":"s","events":[],"head":"",)"
             R"("certificate":null})" +
                 padding);
  EXPECT_FALSE(load_provenance_file(book_).enabled);
  // Both arguments are empty, so no switch changes, but the root file still has to survive the
  // call. The values read back show that neither its salt nor its flag was lost.
  ASSERT_TRUE(set_provenance_flags(book_, std::nullopt, std::nullopt));
  const model::ProvenanceFile kept_root = load_provenance_file(book_);
  EXPECT_EQ(kept_root.salt, "s");
  EXPECT_TRUE(kept_root.mark_in_exports);

  model::ProvenanceFile theirs;
  // The salt differs from this book's "s", so the two root records cannot be joined and theirs is
  // kept aside, which is the third count below.
  theirs.salt = "theirs";
  theirs.events = grown(model::SegmentFile{}, 1).events;
  theirs.head = theirs.events.back().hash;
  write_text(other_ / "provenance.json", json::write_pretty(theirs) + padding);
  EXPECT_EQ(merge(), (model::LedgerMergeResult{0, 0, 1}));

  const fs::path aside = book_ / "provenance" / "set-aside";
  // The name starts with "z" so that this copy sorts after the one the merge just made and is
  // found at position 1.
  write_text(aside / "z-large.json", R"({"k":2})" + padding);
  const auto exported = build_ledger_export(book_);
  ASSERT_EQ(exported.set_aside.size(), 2u);
  EXPECT_EQ(exported.set_aside[1]["k"].as_uint(), 2u);
}

TEST_F(MergeFixture, CopiesAddExtendAndWhatCannotBeJoinedIsKeptAside) {
  ASSERT_TRUE(append_to_device_segment(book_, desk_, session(7), "2024-03-01T09:00:00Z"));
  const auto mine = only_segment(book_);
  ASSERT_TRUE(append_to_device_segment(other_, laptop_, session(9), "2024-03-02T09:00:00Z"));
  // The other copy holds this book's chain with three more events, so it can extend it, and the
  // laptop's segment, which is new here. That gives one of each in the first merge.
  auto longer = grown(mine, 3);
  longer.sent_at = "2024-04-02T00:00:00Z";
  put(other_, longer);

  EXPECT_EQ(merge(), (model::LedgerMergeResult{1, 1, 0}));
  const auto listing = list_segments(book_);
  ASSERT_EQ(listing.segments.size(), 2u);
  // Merging again finds nothing new, so repeated merges do not grow the record.
  EXPECT_EQ(merge(), (model::LedgerMergeResult{0, 0, 0}));
  const auto extended = std::find_if(listing.segments.begin(), listing.segments.end(),
                                     [&](const auto& s) { return s.segment_id == mine.segment_id; });
  EXPECT_EQ(extended->events.size(), mine.events.size() + 3);
  // The time of sending comes over along with the longer chain.
  EXPECT_EQ(extended->sent_at, "2024-04-02T00:00:00Z");
  EXPECT_TRUE(verify_provenance_chains(book_).intact);

  // Another salt under the same id: the incoming chain is kept aside, this book's stays.
  auto foreign = grown(mine, 5);
  foreign.salt = std::string(64, 'a');
  put(other_, foreign);
  EXPECT_EQ(merge().set_aside, 1u);
  EXPECT_TRUE(
      fs::exists(book_ / "provenance" / "set-aside" / set_aside_name(foreign.segment_id, foreign.head)));

  // This book's file no longer reads: its text is kept, the other copy's chain takes its place.
  write_text(segment_file_path(book_, mine.segment_id), "broken \xff");
  // The longer chain has to be put back, because the foreign one was written to the same file in
  // the other copy.
  put(other_, longer);
  EXPECT_EQ(merge().set_aside, 1u);
  bool kept_text = false;
  // The copy's name depends on the hash of its text, so the test searches the contents of the
  // folder and does not build the name.
  for (const auto& entry : fs::directory_iterator(book_ / "provenance" / "set-aside"))
    kept_text |=
        read_text(entry.path()).find("\"unreadableFile\": \"broken \xef\xbf\xbd\"") != std::string::npos;
  EXPECT_TRUE(kept_text);
  EXPECT_TRUE(verify_provenance_chains(book_).intact);
}

TEST_F(MergeFixture, AnotherCopysEarlierRecordIsKeptAsideUnlessItIsAPrefix) {
  model::ProvenanceFile own;
  own.salt = "s";
  model::SegmentFile seed;
  // The seed must have the same salt as the record it is built for, because the events added to it
  // are hashed with the seed's salt.
  seed.salt = "s";
  model::LedgerEvent genesis;
  genesis.seq = 1;
  genesis.ts = "t";
  // The first event has no predecessor, so it links to the zero hash.
  genesis.prev_hash = kZeroHash;
  genesis.hash = event_hash(genesis, "s");
  seed.events = {genesis};
  seed.head = genesis.hash;
  // Three events are added to the genesis event, so this book's earlier record has four.
  seed = grown(seed, 3);
  own.events = seed.events;
  own.head = seed.head;
  ASSERT_TRUE(save_provenance_file(book_, own));
  model::ProvenanceFile prefix = own;
  prefix.events.resize(3);
  // After the cut to three events the head must again be the hash of the last one left, or the
  // record would not be a sound prefix of the four.
  prefix.head = prefix.events.back().hash;
  ASSERT_TRUE(save_provenance_file(other_, prefix));
  // Everything in the prefix is already in this book's record, so there is nothing to add or to
  // keep aside.
  EXPECT_EQ(merge(), (model::LedgerMergeResult{0, 0, 0}));
  // The events stay the same and only the salt changes, which is enough to make the record no
  // prefix of this book's.
  prefix.salt = "other";
  ASSERT_TRUE(save_provenance_file(other_, prefix));
  EXPECT_EQ(merge().set_aside, 1u);
  EXPECT_EQ(merge().set_aside, 1u);  // counted again, not written again
  EXPECT_EQ(load_provenance_file(book_), own);

  // A copy whose file still holds its certificate token (an older build's) is kept without it;
  // the other copy's own file is not touched.
  prefix.salt = "third";
  // A shorter record has another head. The copy's name is made from the head, so this one gets a
  // file of its own beside the earlier copy.
  prefix.events.resize(2);
  prefix.head = prefix.events.back().hash;
  prefix.certificate = model::Certificate{"c7", "copy-token", "2024", "https://v.example/7", false};
  // The record is written as plain JSON and not through the usual save, so that the token is
  // certain to be in the file.
  write_text(other_ / "provenance.json", json::write_pretty(prefix));
  EXPECT_EQ(merge().set_aside, 1u);
  const fs::path copy = book_ / "provenance" / "set-aside" / set_aside_name("legacy", prefix.head);
  const std::string kept = read_text(copy);
  EXPECT_EQ(kept.find("copy-token"), std::string::npos);
  auto read = json::read_text<model::ProvenanceFile>(kept);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->certificate);
  EXPECT_EQ(read->certificate->token, "");
  EXPECT_EQ(read->certificate->id, "c7");
  EXPECT_NE(read_text(other_ / "provenance.json").find("copy-token"), std::string::npos);
}

TEST_F(LedgerTest, SetAsideFilesAreReadInTheGivenOrderAndUnreadableOnesSaySo) {
  ASSERT_TRUE(append_to_device_segment(book_, desk_, session(4), "2024-03-02T09:00:00Z"));
  const auto mine = only_segment(book_);
  ASSERT_TRUE(set_aside_segment(book_, mine));
  auto broken = mine;
  // The events are untouched, but the head no longer matches the last of them, so the copy can be
  // read yet does not verify.
  broken.head = std::string(64, '0');
  ASSERT_TRUE(set_aside_segment(book_, broken));
  const fs::path folder = book_ / "provenance" / "set-aside";
  write_text(folder / "empty.json", "");
  write_text(folder / "text.json", "not json");
  const std::string good = set_aside_name(mine.segment_id, mine.head);
  const std::string bad = set_aside_name(broken.segment_id, broken.head);

  // Sorvel keeps only files there: a link, even to a good copy, is not followed.
  fs::create_symlink(folder / good, folder / "link.json");
  // A copy is read whole, however far past the cap of other stored records it has grown.
  write_text(folder / "large.json", read_text(folder / good) + std::string((64u << 20) + 1, ' '));

  // The names are taken as given, the one that names no file among them.
  const auto entries = read_set_aside_entries(
      book_, {"text.json", good, "gone.json", bad, "empty.json", "link.json", "large.json"});
  ASSERT_EQ(entries.size(), 7u);
  // The numbers are the expected states: 1 for a copy whose chain holds, 0 for one that reads but
  // whose chain is broken, and 2 for one that gives no record.
  const std::vector<std::pair<std::string, int>> expected = {
      {"text.json", 2},  {good, 1},        {"gone.json", 2}, {bad, 0},
      {"empty.json", 2}, {"link.json", 2}, {"large.json", 1}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(entries[i].file_name, expected[i].first);
    EXPECT_EQ(entries[i].status, expected[i].second);
    // A segment is present for states 0 and 1, so a broken chain can still be shown; only state 2
    // comes without one.
    EXPECT_EQ(entries[i].segment.has_value(), expected[i].second != 2);
    EXPECT_FALSE(entries[i].ledger_file);
  }
}

TEST_F(LedgerTest, TheLedgerFoldersKeepJsonNamesAndTheSegmentsFolderOnlyItsFiles) {
  const fs::path folder = book_ / "provenance" / "segments";
  fs::create_directories(folder / "x.json");
  // Of these four names only "a.json" is listed: the others have nothing before the ending, the
  // ending in capitals, or something after it.
  for (const char* name : {".json", "a.json", "A.JSON", "a.json.bak"}) write_text(folder / name, "{}");
  fs::create_symlink(folder / "a.json", folder / "link.json");
  // Opening a named pipe for reading normally blocks until someone writes to it, so a listing that
  // tried to read this entry would hang the test.
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  // The byte ff makes this name invalid as UTF-8, and such a name is left out of both lists below.
  const std::string bad_name = "\xff.json";
  write_text(folder / bad_name, "{}");

  const auto names = [&](bool files_only) {
    // The folder is listed afresh on each call, because taking names from a listing uses it up.
    LedgerListing listing{list_folder(folder).value()};
    std::vector<std::string> out;
    while (auto name = files_only ? next_ledger_json_file_name(listing) : next_ledger_json_name(listing))
      out.push_back(*name);
    // The system gives folder entries in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(false), (std::vector<std::string>{"a.json", "link.json", "pipe.json", "x.json"}));
  // Asking for files only drops the folder and the link but keeps the pipe, which then has to be
  // dealt with as an unreadable entry.
  EXPECT_EQ(names(true), (std::vector<std::string>{"a.json", "pipe.json"}));

  // A special file is an entry that cannot be read, never read itself.
  const auto listing = list_segments(book_);
  EXPECT_TRUE(listing.segments.empty());
  std::vector<std::string> entries;
  for (const auto& entry : listing.entries) entries.push_back(entry.file_name);
  // These names are compared without sorting, so the listing itself must give its entries in name
  // order.
  EXPECT_EQ(entries, (std::vector<std::string>{"a.json", "pipe.json"}));
}

}  // namespace
}  // namespace sorvel::persistence::testing
