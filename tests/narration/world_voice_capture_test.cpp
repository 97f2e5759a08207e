// Voice notes on a World entry in a started application, recorded from the stand-in microphone:
// a take's life from start to draft to voice asset to archive, the entry checks, the drafts that
// a crash or a damaged folder leaves behind, and checkpoints that are never replaced.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "src/audio/world_voice/voice_drafts.hpp"
#include "src/audio/world_voice/voice_recording.hpp"
#include "src/commands/world/assets/world_voice_audio.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "tests/narration/capture_fixture.hpp"
#include "tests/narration/narration_fixture.hpp"

// A close that the test can make fail: while `failing_close_of` is set, closing a descriptor
// whose file's path contains it closes the file but answers EIO, as a file system that could
// not finish the write does. Every other close goes straight to the system.
namespace {
// Holds only a pointer, so the text it names must outlive its use; the tests set string literals.
// It is atomic because a close on another thread may read it while a test sets it.
std::atomic<const char*> failing_close_of{nullptr};
}  // namespace

// C linkage and the system's own signature let calls to close in this program resolve here instead
// of in the C library.
extern "C" int close(int fd) {
  bool fail = false;
  // The path is looked up before the close, since the link under /proc/self/fd disappears with the
  // descriptor.
  if (const char* part = failing_close_of.load()) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink writes no terminator, so one byte is held back for it. When the lookup fails, the
    // close is treated as an ordinary one.
    if (const ssize_t n = ::readlink(link, target, sizeof target - 1); n > 0) {
      target[n] = '\0';
      fail = std::strstr(target, part) != nullptr;
    }
  }
  // The raw system call avoids calling this function again. The descriptor is released even when a
  // failure is about to be reported, so a test leaks none.
  const int closed = static_cast<int>(::syscall(SYS_close, fd));
  if (!fail) return closed;
  // Set after the system call, which could otherwise overwrite it.
  errno = EIO;
  return -1;
}

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using capture_testing::eventually;
using capture_testing::use_microphone;
using capture_testing::write_source;
using persistence::testing::write_text;

// The answer both for a take that has been finished and for a well-formed id that was never
// started.
constexpr char kNotActive[] = "That recording is no longer active. Look for its saved take in this entry.";

// Gives each test a World with entries "a" and "b", a one-second microphone source and the path of
// the drafts folder. Requests are built as JSON text by entry() and take(), and start() remembers
// each take so that TearDown can finish it.
class WorldVoiceTest : public NarrationAppTest {
 protected:
  void SetUp() override {
    NarrationAppTest::SetUp();
    world = root() / "Marches" / "world.json";
    write_world(R"([{"id":"a","kind":"k","name":"A"},{"id":"b","kind":"k","name":"B"}])");
    const fs::path wav = root() / "voice.wav";
    // 8000 samples at 8000 Hz make exactly one second. The durations of 1000 ms and the 16000
    // bytes of 16-bit audio expected below follow from this.
    std::vector<double> tone(8000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 6000 * std::sin(i * 0.03);
    write_source(wav, tone, 8000, 1, 16);
    use_microphone(wav, "pace=4");
    drafts = root() / "home" / ".sorvel" / "world-voice-drafts";
  }
  void TearDown() override {
    // Finishes whatever a test left recording before the base fixture is taken down. The answer is
    // ignored because many of these takes have already been finished and are refused.
    for (const auto& id : started) (void)call("world_voice_capture_finish", R"({"id":")" + id + R"("})");
    ::unsetenv("SORVEL_TEST_MICROPHONE");
    ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
    NarrationAppTest::TearDown();
  }
  static void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    write_text(path, text);
  }
  // Takes the entries as a JSON array and replaces the whole file, so a test can call it again to
  // change the World. The id "w1" must agree with the expectedWorldId that entry() sends.
  void write_world(const std::string& entities) {
    write_file(world, R"({"id":"w1","name":"Marches","createdAt":"2026-01-02T03:04:05Z",)"
                      R"("updatedAt":"2026-01-02T03:04:05Z","entities":)" +
                          entities + "}");
  }
  // Builds a request that names an entry. `more` is raw JSON members without braces, such as
  // "id":"...", and goes in after a comma; the entry id is inserted without escaping.
  std::string entry(const std::string& id, const std::string& more = "") {
    return R"({"worldFile":)" + quoted(world.string()) + R"(,"expectedWorldId":"w1","entryId":")" + id +
           "\"" + (more.empty() ? "" : "," + more) + "}";
  }
  // Answers an empty id when the start does not succeed, so callers check for that before using
  // it.
  std::string start(const std::string& entry_id = "a") {
    const auto status = ok("world_voice_capture_start", entry(entry_id));
    if (!status.is_object()) return {};
    started.push_back(status["id"].as_string());
    return started.back();
  }
  static std::string take(const std::string& id) { return R"({"id":")" + id + R"("})"; }
  // Waits until the take has counted the whole one-second tone. Tests that expect exactly 1000 ms
  // must call this before they pause or finish, or the length would depend on timing.
  bool played_out(const std::string& id) {
    return eventually(
        [&] { return ok("world_voice_capture_state", take(id))["state"]["seconds"].as_double() >= 1.0; });
  }
  // A take folder as a crash would leave it: its manifest and the checkpoint files named.
  void fake_take(const std::string& id, const std::string& entry_id, const std::string& created,
                 const std::vector<std::string>& checkpoints) {
    // The owner is stored under the canonical path, the same form that a manifest written by a
    // real recording holds.
    const auto canonical = fs::canonical(world).string();
    write_file(drafts / id / "take.json", R"({"version":1,"id":")" + id + R"(","owner":{"worldFile":)" +
                                              quoted(canonical) + R"(,"worldId":"w1","entryId":")" +
                                              entry_id + R"("},"sampleRate":8000,"createdAt":")" + created +
                                              "\"}");
    // Each checkpoint is 1600 bytes, which is 800 samples of 16 bits, or 100 ms at 8000 Hz.
    for (const auto& name : checkpoints) write_file(drafts / id / name, std::string(1600, '\1'));
  }

  fs::path world, drafts;
  std::vector<std::string> started;
};

TEST_F(WorldVoiceTest, ATakeBecomesADraftThenVoiceAssetsThenIsArchived) {
  const std::string id = start();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(played_out(id));
  // Pausing leaves the take active: it is paused but not stopped, so it can still be resumed.
  const auto status = ok("world_voice_capture_pause", take(id));
  EXPECT_FALSE(status["stopped"].as_bool());
  EXPECT_TRUE(status["state"]["paused"].as_bool());
  EXPECT_EQ(status["problem"].kind(), json::Kind::Null);
  // With nothing wrong, both texts are written as null rather than left out.
  const auto raw = call("world_voice_capture_state", take(id));
  ASSERT_TRUE(raw);
  EXPECT_NE(raw->find(R"("error":null,)"), std::string::npos) << *raw;
  EXPECT_NE(raw->find(R"("problem":null,"maximumSeconds":3600)"), std::string::npos) << *raw;
  EXPECT_DOUBLE_EQ(status["maximumSeconds"].as_double(), 3600.0);
  ASSERT_TRUE(call("world_voice_capture_resume", take(id)));
  const auto summary = ok("world_voice_capture_finish", take(id));
  EXPECT_EQ(summary["durationMs"].as_uint(), 1000u);
  // 8000 samples of two bytes give 16000 bytes, and the WAV header adds 44.
  EXPECT_EQ(summary["bytes"].as_uint(), 16044u);
  EXPECT_EQ(refused("world_voice_capture_finish", take(id)), kNotActive);
  EXPECT_EQ(refused("world_voice_capture_state", take(id)), kNotActive);

  // The take on disk: a compact manifest, and checkpoints that join into the whole recording.
  const std::string manifest = persistence::testing::read_text(drafts / id / "take.json");
  // Finding the text at position 0 makes this a prefix check. It ends before the creation time,
  // which differs on each run.
  EXPECT_EQ(manifest.rfind(R"({"version":1,"id":")" + id + R"(","owner":{"worldFile":)" +
                               quoted(fs::canonical(world).string()) +
                               R"(,"worldId":"w1","entryId":"a"},"sampleRate":8000,"createdAt":")",
                           0),
            0u)
      << manifest;
  // Counts up from checkpoint 0 and stops at the first number without a file, so a gap would show
  // as too few bytes. The sum is the audio alone, without a WAV header.
  std::uint64_t pcm = 0;
  for (std::uint64_t i = 0; fs::exists(drafts / id / audio::checkpoint_name(i)); ++i)
    pcm += fs::file_size(drafts / id / audio::checkpoint_name(i));
  EXPECT_EQ(pcm, 16000u);

  auto listing = ok("world_voice_drafts", entry("a"));
  ASSERT_EQ(listing["drafts"].size(), 1u);
  EXPECT_EQ(listing["drafts"][0]["id"].as_string(), id);
  EXPECT_EQ(listing["drafts"][0]["durationMs"].as_uint(), 1000u);
  EXPECT_EQ(ok("world_voice_drafts", entry("b"))["drafts"].size(), 0u)
      << "another entry's take is not its draft";

  // Preparing copies the take into the World's assets under a new name each time and leaves the
  // draft listed. Only archiving takes it off the list.
  const auto first = ok("world_voice_draft_prepare", entry("a", R"("id":")" + id + "\""));
  const auto second = ok("world_voice_draft_prepare", entry("a", R"("id":")" + id + "\""));
  EXPECT_NE(first["asset"].as_string(), second["asset"].as_string());
  EXPECT_EQ(first["durationMs"].as_uint(), 1000u);
  EXPECT_EQ(json::write_compact(first["peaks"]), json::write_compact(second["peaks"]));
  // Assets lie in a folder beside the World file that is named after it without the extension:
  // "world" for "world.json".
  EXPECT_EQ(fs::file_size(world.parent_path() / "world" / first["asset"].as_string()), 16044u);
  EXPECT_EQ(ok("world_voice_drafts", entry("a"))["drafts"].size(), 1u);
  EXPECT_EQ(refused("world_voice_draft_prepare", entry("b", R"("id":")" + id + "\"")),
            "This take belongs to another entry or requires a newer Sorvel version.");

  // Archiving moves the take's folder under "archived" and answers a bare null. A second attempt
  // finds no draft to move and is refused.
  EXPECT_EQ(*call("world_voice_draft_archive", entry("a", R"("id":")" + id + "\"")), "null");
  EXPECT_EQ(ok("world_voice_drafts", entry("a"))["drafts"].size(), 0u);
  EXPECT_TRUE(fs::exists(drafts / "archived" / id / "take.json"));
  EXPECT_FALSE(call("world_voice_draft_archive", entry("a", R"("id":")" + id + "\"")));
}

// A voice file the front end gives is stored under a new name, read back byte for byte with its
// duration and 256 peaks, and exported unchanged only to a path with its own extension.
TEST_F(WorldVoiceTest, AVoiceFileIsStoredReadBackAndExportedAsGiven) {
  // Pins the names and order of the members as they are written out.
  EXPECT_EQ(json::write_compact(commands::StoredVoiceAsset{"voice-x.wav", 7, {1, 2}}),
            R"({"asset":"voice-x.wav","durationMs":7,"peaks":[1,2]})");
  const fs::path source = root() / "memo.wav";
  // 800 samples at 8000 Hz last 100 ms, the duration expected back below.
  std::vector<double> tone(800);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 9000 * std::sin(i * 0.05);
  write_source(source, tone, 8000, 1, 16);
  const std::string bytes = *persistence::read_file_limited(source, 1 << 20);
  const std::string b64 = exporting::base64_encode(bytes);
  // The name is sent with a capital extension: it is accepted, and the stored asset still ends in
  // ".wav". Storing the same bytes twice gives two assets with equal peaks.
  const auto store = [&] {
    return ok("world_write_voice_audio", R"({"worldFile":)" + quoted(world.string()) +
                                             R"(,"expectedWorldId":"w1","name":"Memo.WAV","base64":)" +
                                             quoted(b64) + "}");
  };
  const json::Value first = store(), second = store();
  ASSERT_TRUE(first.is_object());
  const std::string asset = first["asset"].as_string();
  EXPECT_TRUE(asset.starts_with("voice-") && asset.ends_with(".wav")) << asset;
  EXPECT_NE(second["asset"].as_string(), asset);
  EXPECT_EQ(first["durationMs"].as_uint(), 100u);
  EXPECT_EQ(first["peaks"].as_array().size(), 256u);
  EXPECT_EQ(json::write_compact(second["peaks"]), json::write_compact(first["peaks"]));

  // Left without its closing brace so that each request can add its own members before closing it.
  const std::string named = R"({"worldFile":)" + quoted(world.string()) + R"(,"name":)" + quoted(asset);
  auto read = call("world_read_voice_audio", named + "}");
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->starts_with(R"({"base64":)" + quoted(b64) + R"(,"durationMs":100,"peaks":[)")) << *read;

  const auto export_to = [&](const fs::path& out) {
    return call("world_export_voice_audio", named + R"(,"outputPath":)" + quoted(out.string()) + "}");
  };
  // The extension is compared without regard to case, so "Copy.WAV" will do for a wav asset. A
  // different extension is refused before a file is created.
  ASSERT_TRUE(export_to(root() / "Copy.WAV"));
  EXPECT_EQ(*persistence::read_file_limited(root() / "Copy.WAV", 1 << 20), bytes);
  EXPECT_EQ(export_to(root() / "copy.mp3").error(), "Save the original as a wav file.");
  EXPECT_FALSE(fs::exists(root() / "copy.mp3"));
  std::string upper = asset;
  // Skips the six characters of "voice-" and the four of ".wav", so only the identity in between
  // is capitalized. Stored names are lower case, and both commands refuse this spelling.
  for (std::size_t i = 6; i < upper.size() - 4; ++i) upper[i] = char(std::toupper(upper[i]));
  const std::string shouted = R"({"worldFile":)" + quoted(world.string()) + R"(,"name":)" + quoted(upper);
  EXPECT_EQ(refused("world_read_voice_audio", shouted + "}"), "Invalid voice recording reference.");
  EXPECT_EQ(refused("world_export_voice_audio",
                    shouted + R"(,"outputPath":)" + quoted((root() / "c.wav").string()) + "}"),
            "Invalid voice reference.");
}

// The paths are texts: the name is judged first, and a path holding NUL reaches no file.
TEST_F(WorldVoiceTest, PathsHoldingNulAreJudgedAfterTheNameAndReachNoFile) {
  // This is the six-character JSON escape, not a NUL byte; the NUL appears only once the request
  // is parsed.
  const std::string held = "\\u0000";
  // One for the opening quote plus the parent's length puts the NUL right after ".../Marches",
  // before "/world.json". A C call given that path would stop at the NUL and see the existing
  // folder. The position holds while the parent path contains nothing that quoting escapes.
  const std::string nul_world = quoted(world.string()).insert(1 + world.parent_path().string().size(), held);
  // A name in the accepted form for which nothing is stored. It passes the name check, so the
  // refusal below shows that the output extension is judged before the asset is looked for.
  const std::string absent = "voice-5c6f1b9e-4a7d-4f3e-9b1a-2d3c4e5f6a7b.wav";
  // "Memo" has no extension, and that is what the answer speaks of, although the World path is bad
  // as well and the audio is empty.
  EXPECT_EQ(refused("world_write_voice_audio", R"({"worldFile":)" + nul_world +
                                                   R"(,"expectedWorldId":"w1","name":"Memo","base64":""})"),
            "Choose WAV, MP3, M4A or FLAC audio.");
  EXPECT_EQ(refused("world_read_voice_audio", R"({"worldFile":)" + nul_world + R"(,"name":"memo.wav"})"),
            "Invalid voice recording reference.");
  EXPECT_EQ(refused("world_export_voice_audio", R"({"worldFile":)" + nul_world +
                                                    R"(,"name":"memo.wav","outputPath":"c.wav"})"),
            "Invalid voice reference.");
  EXPECT_EQ(refused("world_export_voice_audio", R"({"worldFile":)" + quoted(world.string()) + R"(,"name":")" +
                                                    absent + R"(","outputPath":"c\u0000.mp3"})"),
            "Save the original as a wav file.");

  const fs::path source = root() / "memo.wav";
  write_source(source, std::vector<double>(800, 3000.0), 8000, 1, 16);
  const std::string b64 = exporting::base64_encode(*persistence::read_file_limited(source, 1 << 20));
  // With a good name and real audio, only the path is left to refuse. The test asks for some
  // refusal without fixing its wording, and then checks that no asset folder appeared.
  EXPECT_NE(refused("world_write_voice_audio", R"({"worldFile":)" + nul_world +
                                                   R"(,"expectedWorldId":"w1","name":"Memo.wav","base64":)" +
                                                   quoted(b64) + "}"),
            "");
  EXPECT_FALSE(fs::exists(world.parent_path() / "world"));
  // The same request with the plain path succeeds, which ties the refusal above to the NUL. It
  // also supplies a real asset for the export below.
  const json::Value stored = ok("world_write_voice_audio", R"({"worldFile":)" + quoted(world.string()) +
                                                               R"(,"expectedWorldId":"w1","name":"Memo.wav","base64":)" +
                                                               quoted(b64) + "}");
  ASSERT_TRUE(stored.is_object());
  const std::string out = (root() / "copy").string();
  // The NUL goes in just before the closing quote, giving "copy", NUL, ".wav". The extension
  // passes, but a path cut at the NUL would create a file named "copy", which the last check looks
  // for.
  EXPECT_NE(refused("world_export_voice_audio", R"({"worldFile":)" + quoted(world.string()) + R"(,"name":)" +
                                                    quoted(stored["asset"].as_string()) + R"(,"outputPath":)" +
                                                    quoted(out).insert(1 + out.size(), held + ".wav") + "}"),
            "");
  EXPECT_FALSE(fs::exists(root() / "copy"));
}

TEST_F(WorldVoiceTest, TheEntryIsCheckedBeforeAnythingRecords) {
  EXPECT_EQ(refused("world_voice_capture_start", R"({"worldFile":)" +
                                                     quoted((root() / "none/world.json").string()) +
                                                     R"(,"expectedWorldId":"w1","entryId":"a"})"),
            "Save this World before recording.");
  EXPECT_EQ(refused("world_voice_capture_start", entry("c")),
            "The World entry changed. Reopen it before recording.");
  // Two entries with the same id leave it unclear whose recording it would be, so this gets the
  // same answer as a missing entry.
  write_world(R"([{"id":"a","kind":"k","name":"A"},{"id":"a","kind":"k","name":"A2"}])");
  EXPECT_EQ(refused("world_voice_drafts", entry("a")),
            "The World entry changed. Reopen it before recording.");
  // Refused requests leave nothing behind, not even the drafts folder.
  EXPECT_FALSE(fs::exists(drafts));
}

// A take whose manifest does not close cleanly does not start: the start answers the system's
// text and gives the microphone back, so the next start records.
TEST_F(WorldVoiceTest, ATakeWhoseManifestCloseFailsDoesNotStart) {
  // Only the manifest's path contains this text, so the other closes made during the start work
  // normally.
  failing_close_of = "/take.json";
  const std::string said = refused("world_voice_capture_start", entry("a"));
  // Cleared before anything is checked, so that the second start runs with ordinary closes.
  failing_close_of = nullptr;
  EXPECT_EQ(said, audio::voice_recording_error_to_string(EIO));
  EXPECT_FALSE(start().empty()) << "the claim was given back and the slot stayed empty";
}

TEST_F(WorldVoiceTest, OneRecordingAtATimeAndAnUnfinishedTakeCannotBeReviewed) {
  const std::string id = start();
  ASSERT_FALSE(id.empty());
  // The limit holds for the whole application: another entry is refused, and so is a narration
  // recording, which shares the microphone.
  EXPECT_EQ(refused("world_voice_capture_start", entry("b")),
            "Finish or recover the current recording before starting another.");
  EXPECT_EQ(refused("narration_record_start", "{}"),
            "Finish the other Sorvel recording before starting another.");
  EXPECT_EQ(refused("world_voice_draft_prepare", entry("a", R"("id":")" + id + "\"")),
            "Stop and finish this recording in its entry before reviewing it.");
  // A well-formed id that is not the current take is turned away and leaves the running one
  // untouched, as the finish below shows.
  EXPECT_EQ(refused("world_voice_capture_pause", take("f81d4fae-7dec-41d0-a765-00a0c91e6bf6")), kNotActive);
  ASSERT_TRUE(call("world_voice_capture_finish", take(id)));
}

// A pause whose checkpoint cannot be written still answers: the take is stopped with the reason,
// and nothing resumes or replaces it until a checkpoint succeeds again.
TEST_F(WorldVoiceTest, APauseWhoseCheckpointFailsStopsTheTakeUntilACheckpointSucceeds) {
  const std::string id = start();
  ASSERT_FALSE(id.empty());
  // The take's folder replaced by a link: no checkpoint can go into it.
  const fs::path folder = drafts / id, moved = root() / "moved-take";
  // The path still leads to the same folder, but now through a link, which is what the checkpoint
  // writer refuses.
  fs::rename(folder, moved);
  fs::create_directory_symlink(moved, folder);
  ASSERT_TRUE(played_out(id));
  // The command itself succeeds; the failure is carried in the status, as "stopped" and a
  // "problem" text.
  const auto failed = ok("world_voice_capture_pause", take(id));
  EXPECT_TRUE(failed["stopped"].as_bool());
  EXPECT_EQ(failed["problem"].as_string(), "The recording folder must be a local directory.");
  EXPECT_EQ(refused("world_voice_capture_resume", take(id)),
            "This take has stopped. Review it before recording again.");
  // The unsaved take keeps its place, since a new recording would otherwise push out audio that
  // has not reached the disk.
  EXPECT_EQ(refused("world_voice_capture_start", entry("b")),
            "Finish or recover the current recording before starting another.");

  // Removing the link leaves the folder it points to alone, so the real one can be moved back.
  fs::remove(folder);
  fs::rename(moved, folder);
  // Pausing again retries the checkpoint. Success clears the problem but does not bring the take
  // back: it stays stopped, and a new start may now replace it.
  const auto cleared = ok("world_voice_capture_pause", take(id));
  EXPECT_TRUE(cleared["stopped"].as_bool());
  EXPECT_EQ(cleared["problem"].kind(), json::Kind::Null);
  EXPECT_FALSE(start("b").empty());
  const auto listing = ok("world_voice_drafts", entry("a"));
  ASSERT_EQ(listing["drafts"].size(), 1u);
  // The full second is there, so audio held while the checkpoints failed was written by the retry.
  EXPECT_EQ(listing["drafts"][0]["durationMs"].as_uint(), 1000u);
}

TEST_F(WorldVoiceTest, DraftsLeftByACrashAreListedOnlyWhenWhole) {
  const std::string whole = "11111111-1111-4111-8111-111111111111";
  const std::string newer = "22222222-2222-4222-8222-222222222222";
  const std::string gap = "33333333-3333-4333-8333-333333333333";
  const std::string empty = "44444444-4444-4444-8444-444444444444";
  const std::string other = "55555555-5555-4555-8555-555555555555";
  fake_take(whole, "a", "2025-01-01T10:00:00Z", {"00000000.pcm", "00000001.pcm"});
  fake_take(newer, "a", "2025-01-02T10:00:00Z", {"00000000.pcm"});
  // Checkpoint 2 is absent between 1 and 3. The take counts as unreadable instead of being joined
  // across the hole.
  fake_take(gap, "a", "2025-01-03T10:00:00Z", {"00000000.pcm", "00000001.pcm", "00000003.pcm"});
  // A take with no checkpoint is neither listed nor counted as unreadable.
  fake_take(empty, "a", "2025-01-04T10:00:00Z", {});
  fake_take(other, "b", "2025-01-05T10:00:00Z", {"00000000.pcm"});
  // The capital "A" at the end makes this folder name an invalid identity, though its contents are
  // complete.
  fake_take("66666666-6666-4666-8666-66666666666A", "a", "2025-01-06T10:00:00Z", {"00000000.pcm"});
  write_file(drafts / "notes.txt", "not a take");

  const auto listing = ok("world_voice_drafts", entry("a"));
  ASSERT_EQ(listing["drafts"].size(), 2u);
  // The newer take comes first although it was created on disk after the older one.
  EXPECT_EQ(listing["drafts"][0]["id"].as_string(), newer);
  EXPECT_EQ(listing["drafts"][0]["durationMs"].as_uint(), 100u);
  // One checkpoint of 1600 bytes plus the 44 bytes of a WAV header: the size is that of the
  // finished file, not of the pieces on disk.
  EXPECT_EQ(listing["drafts"][0]["bytes"].as_uint(), 1644u);
  EXPECT_EQ(listing["drafts"][1]["id"].as_string(), whole);
  EXPECT_EQ(listing["unreadable"].as_uint(), 2u) << "the gap and the take named in capitals";

  const auto with = [&](const std::string& id) { return entry("a", R"("id":")" + id + "\""); };
  EXPECT_EQ(refused("world_voice_draft_prepare", with(gap)),
            "A recording checkpoint is missing. Keep the recovery files for repair.");
  // Archiving a damaged take is refused too, so its files stay where they can be repaired.
  EXPECT_EQ(refused("world_voice_draft_archive", with(gap)),
            "A recording checkpoint is missing. Keep the recovery files for repair.");
  EXPECT_EQ(refused("world_voice_draft_prepare", with(empty)), "No audio has been checkpointed yet.");
  EXPECT_EQ(refused("world_voice_draft_prepare", with("66666666-6666-4666-8666-66666666666A")),
            "Invalid recording identity.");
  // Two checkpoints of 100 ms each are joined into one recording.
  EXPECT_EQ(ok("world_voice_draft_prepare", with(whole))["durationMs"].as_uint(), 200u);
}

TEST_F(WorldVoiceTest, ThirtyTwoDraftsOfAnEntryStopANewRecording) {
  for (int i = 0; i < 32; ++i) {
    char id[40];
    // The number is padded to eight digits to form a valid identity. With its 36 characters and
    // the terminator it fits the 40-byte buffer.
    std::snprintf(id, sizeof id, "%08d-0000-4000-8000-000000000000", i);
    fake_take(id, "a", "2025-01-01T10:00:00Z", {"00000000.pcm"});
  }
  EXPECT_EQ(refused("world_voice_capture_start", entry("a")),
            "Review your saved takes before making more recordings for this entry.");
  // The 32 drafts are counted per entry, so "b" is not held back by those of "a".
  const std::string id = start("b");
  EXPECT_FALSE(id.empty()) << "another entry still records";
}

// Takes about ten seconds: the watchdog waits that long for a sign of life from the page.
TEST_F(WorldVoiceTest, ATakeNobodyAsksAboutIsFinishedByTheWatchdogAndKeptAsADraft) {
  const std::string id = start();
  ASSERT_FALSE(id.empty());
  // Refused starts are no sign of life; once the watchdog has finished the take, a start replaces it.
  std::string next;
  // Repeats the start until one is accepted. The accepted id is kept by hand because start() would
  // report each refusal on the way as a failure.
  ASSERT_TRUE(eventually([&] {
    auto answer = call("world_voice_capture_start", entry("b"));
    if (answer) next = (*json::parse(*answer))["id"].as_string();
    return bool(answer);
  }));
  started.push_back(next);
  // The old take was finished without a finish command, so its id is already out of use.
  EXPECT_EQ(refused("world_voice_capture_state", take(id)), kNotActive);
  const auto listing = ok("world_voice_drafts", entry("a"));
  ASSERT_EQ(listing["drafts"].size(), 1u);
  EXPECT_EQ(listing["drafts"][0]["id"].as_string(), id);
  EXPECT_EQ(listing["drafts"][0]["durationMs"].as_uint(), 1000u)
      << "the whole second reached its checkpoints";
}

TEST(VoiceCheckpoints, AnExistingCheckpointIsNeverReplaced) {
  const fs::path folder = persistence::testing::make_temp_folder();
  audio::VoiceTakeWriter take{folder, {}, 0, 0};
  take.manifest.sample_rate = 8000;
  // Samples are scaled by 32767, rounded and stored low byte first: 0.5 becomes 16384, bytes 00
  // 40. 1.5 is clipped to 32767, bytes ff 7f, and -1.0 becomes -32767, bytes 01 80. The expected
  // string carries its length because it contains NUL bytes.
  const std::vector<float> samples{0.5f, -0.5f, 1.5f, -1.0f};
  ASSERT_TRUE(audio::append_voice_checkpoint(take, samples));
  EXPECT_EQ(persistence::testing::read_text(folder / "00000000.pcm"),
            std::string("\x00\x40\x00\xc0\xff\x7f\x01\x80", 8));
  // Setting the counters back to zero aims the next append at 00000000.pcm again, as when a write
  // succeeded but was not counted. Equal bytes are accepted and counted.
  take = {folder, take.manifest, 0, 0};
  ASSERT_TRUE(audio::append_voice_checkpoint(take, samples)) << "the same bytes again: written before";
  EXPECT_EQ(take.checkpoints_written, 1u);
  take = {folder, take.manifest, 0, 0};
  // Different bytes under an existing name are an error, and the counter stays put so the take
  // does not move past the conflict.
  EXPECT_EQ(audio::append_voice_checkpoint(take, std::vector<float>{0.25f}).error(),
            "A recovery checkpoint changed. Keep this take open and retry saving.");
  EXPECT_EQ(take.checkpoints_written, 0u);
  // The samples are judged before the existing file is compared, so the answer is about the audio
  // and not about a changed checkpoint.
  EXPECT_EQ(audio::append_voice_checkpoint(take, std::vector<float>{NAN}).error(),
            "The microphone sent invalid or excessive audio.");
  // An empty append succeeds, so a caller need not check whether new audio has arrived.
  EXPECT_TRUE(audio::append_voice_checkpoint(take, {}));
  EXPECT_EQ(audio::checkpoint_name(7), "00000007.pcm");
  fs::remove_all(folder);
}

// A close that fails may leave a write unfinished: it is an error, and no checkpoint takes its
// name; the same samples are written once the close succeeds.
TEST(VoiceCheckpoints, ACheckpointWhoseCloseFailsIsNotPublished) {
  const fs::path folder = persistence::testing::make_temp_folder();
  audio::VoiceTakeWriter take{folder, {}, 0, 0};
  take.manifest.sample_rate = 8000;
  const std::vector<float> samples{0.5f, -0.5f};
  // A checkpoint is first written under a temporary name containing this text and takes its final
  // name only after a good close. The failure therefore strikes before the final name exists.
  failing_close_of = "/.part-";
  auto written = audio::append_voice_checkpoint(take, samples);
  failing_close_of = nullptr;
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), audio::voice_recording_error_to_string(EIO));
  EXPECT_FALSE(fs::exists(folder / "00000000.pcm"));
  // Both counters stand still after the failure, so the retry writes the same samples under the
  // same number.
  EXPECT_EQ(take.checkpoints_written, 0u);
  EXPECT_EQ(take.samples_written, 0u);
  ASSERT_TRUE(audio::append_voice_checkpoint(take, samples));
  EXPECT_EQ(persistence::testing::read_text(folder / "00000000.pcm"), std::string("\x00\x40\x00\xc0", 4));
  fs::remove_all(folder);
}

// Runs `body` in a child that, when the tests run as root, has dropped to the user nobody, so
// that folder permissions bind; answers what the child wrote back.
std::string as_unprivileged(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    // Sent back if either identity change fails, so the caller's comparison fails with a readable
    // reason. The body must likewise return what it finds: a failed check inside the child would
    // not reach the parent's test result.
    std::string said = "<could not drop privileges>";
    // The group goes first, because a process that has given up root may no longer change it.
    // Without root to begin with, the body runs as the current user.
    if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) said = body();
    (void)!::write(ends[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string said;
  char buffer[256];
  // Reads until the pipe reports its end, which comes only when no write end is open. That is why
  // the parent closes its own copy first; otherwise this loop would wait forever.
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(n));
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return said;
}

TEST(VoiceDraftArchive, AnArchiveTargetThatCannotBeExaminedIsLeftToTheMove) {
  const fs::path root = persistence::testing::make_temp_folder();
  const fs::path drafts = root / "drafts";
  const std::string id = "11111111-1111-4111-8111-111111111111";
  // Has to agree with the owner in the manifest below; otherwise the archive would be refused for
  // belonging to another entry before it reached the folder under test.
  const model::VoiceOwner owner{"/books/world.json", "w1", "a"};
  fs::create_directories(drafts / id);
  fs::create_directories(drafts / "archived");
  write_text(drafts / id / "take.json",
             R"({"version":1,"id":")" + id +
                 R"(","owner":{"worldFile":"/books/world.json","worldId":"w1","entryId":"a"},)"
                 R"("sampleRate":8000,"createdAt":"2025-01-01T10:00:00Z"})");
  write_text(drafts / id / "00000000.pcm", std::string(1600, '\1'));
  // Run as root, the files are handed to the user that the child becomes, so that ownership does
  // not stand in its way and only the folder's mode does. The iterator leaves out the root folder
  // itself, which is changed separately.
  const uid_t uid = ::geteuid() == 0 ? 65534 : ::geteuid();
  for (const auto& entry : fs::recursive_directory_iterator(root))
    (void)!::chown(entry.path().c_str(), uid, uid);
  (void)!::chown(root.c_str(), uid, uid);
  // The archive folder can be listed by name but not searched: its contents cannot be examined.
  fs::permissions(drafts / "archived", fs::perms::owner_read | fs::perms::owner_write);
  const std::string said = as_unprivileged([&] {
    auto archived = audio::archive_voice_draft(drafts, id, owner);
    return archived ? std::string("archived") : archived.error();
  });
  // Search permission is given back before the checks, so that the folder can be examined and
  // removed at the end even when an expectation fails.
  fs::permissions(drafts / "archived", fs::perms::owner_all);
  // Error 13 is EACCES. The caller gets the system's own text, and the draft remains where it was.
  EXPECT_EQ(said, "Permission denied (os error 13)");
  EXPECT_TRUE(fs::exists(drafts / id / "take.json"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::narration_testing
