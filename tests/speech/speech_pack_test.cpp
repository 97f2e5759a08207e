// The speech pack: the model file's checks by kind, size and SHA-256, and its install as a
// speech job from a loopback HTTPS server, which never puts a file that failed a check in place.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "src/audio/speech/speech_model_file.hpp"
#include "src/updates/https_client.hpp"
#include "tests/speech/speech_fixture.hpp"
#include "tests/updates/https_test_server.hpp"

namespace sorvel::speech_testing {
namespace {

using updates::test::HttpsTestServer;

const std::string kModel = test_model("segment 0 100 Ada rides north.\n" + std::string(70'000, '#'));

struct SpeechPack : ::testing::Test {
  SpeechPack() {
    std::error_code ignored;
    fs::remove_all(home() / ".sorvel", ignored);
    audio::clear_speech_job_slot();
  }
  audio::SpeechModelCheck check{kModel.size(), sha256_hex(kModel)};
  std::string load_error() {
    audio::SpeechJobControl control;
    auto model = audio::load_speech_model(speech_folder(), control, check);
    return model ? "" : model.error();
  }
  std::vector<fs::path> folder_names() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(speech_folder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The build's own model: its size, digest and address, and a check made from them by default.
TEST(SpeechPackConstants, TheBuiltInModelIsTheBaseModelOverHttps) {
  EXPECT_EQ(audio::SPEECH_MODEL_BYTES, 147'951'465u);
  const std::string digest = audio::SPEECH_MODEL_SHA256;
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(std::string(audio::SPEECH_MODEL_URL).starts_with("https://"));
  const audio::SpeechModelCheck built_in;
  EXPECT_EQ(built_in.bytes, audio::SPEECH_MODEL_BYTES);
  EXPECT_EQ(built_in.sha256, digest);
}

TEST_F(SpeechPack, TheModelFileIsCheckedByKindSizeAndDigest) {
  EXPECT_EQ(load_error(), audio::kSpeechPackMissing);
  fs::create_directories(home() / "elsewhere");
  write_file(home() / "elsewhere" / "ggml-base.bin", kModel);
  fs::create_directories(home() / ".sorvel");
  fs::create_directory_symlink(home() / "elsewhere", speech_folder());
  EXPECT_EQ(load_error(), audio::kSpeechFolderNotLocal);
  fs::remove(speech_folder());

  fs::create_directories(speech_folder());
  EXPECT_EQ(load_error(), audio::kSpeechPackMissing);
  const fs::path model = speech_folder() / "ggml-base.bin";
  write_file(model, kModel.substr(1));
  EXPECT_EQ(load_error(), audio::kSpeechPackIncomplete);
  fs::remove(model);
  fs::create_directory(model);
  EXPECT_EQ(load_error(), audio::kSpeechPackIncomplete);
  fs::remove(model);
  fs::create_symlink(home() / "elsewhere" / "ggml-base.bin", model);
  EXPECT_EQ(load_error(), audio::kSpeechPackIncomplete);
  fs::remove(model);
  std::string changed = kModel;
  changed[40'000] ^= 1;
  write_file(model, changed);
  EXPECT_EQ(load_error(), audio::kSpeechPackDamaged);
  write_file(model, kModel);
  EXPECT_EQ(load_error(), "");

  audio::SpeechJobControl cancelled;
  cancelled.cancel = true;
  EXPECT_EQ(audio::load_speech_model(speech_folder(), cancelled, check).error(), audio::kSpeechCancelledText);
  // The status names the build's model size, whatever file it was checked against.
  auto status = audio::read_speech_pack_status(false, check);
  EXPECT_EQ(json::write_compact(status), R"({"supported":true,"enabled":false,"ready":true,"bytes":147951465})");
  EXPECT_FALSE(audio::read_speech_pack_status(true, audio::SpeechModelCheck{}).ready);
}

// The loopback server's model in place of the published one.
audio::SpeechModelSource source_of(HttpsTestServer& server, const audio::SpeechModelCheck& check) {
  return {server.url("/ggml-base.bin"), check, server.certificate_file().string()};
}

// Runs one install job against the server's answer and gives its end state.
struct Installed {
  model::SpeechJobStatus state;
  std::vector<int> progress_seen;
};

Installed install_from(HttpsTestServer& server, const audio::SpeechModelCheck& check,
                       bool cancel_midway = false) {
  auto job = audio::start_speech_job(audio::kSpeechInstall, std::nullopt);
  EXPECT_TRUE(job);
  if (cancel_midway) (void)audio::cancel_speech_job(job->id);
  audio::install_speech_pack(speech_folder(), job->id, job->control, source_of(server, check));
  return {*audio::speech_job_state(true, job->id), {}};
}

TEST_F(SpeechPack, ADownloadIsInstalledOnlyWhenItsSizeAndDigestMatch) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool content_length;
    std::string phase;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"whole file", 200, kModel, true, "ready", std::nullopt},
      {"no length, exact bytes", 200, kModel, false, "ready", std::nullopt},
      {"206 with the whole file", 206, kModel, true, "ready", std::nullopt},
      {"no length, one byte more", 200, kModel + "x", false, "failed",
       std::string(audio::kSpeechPackUnexpected)},
      {"no length, one byte less", 200, kModel.substr(1), false, "failed",
       std::string(audio::kSpeechPackDownloadDamaged)},
      {"another length", 200, kModel + "x", true, "failed", std::string(audio::kSpeechPackUnexpected)},
      {"same size, other bytes", 200, std::string(kModel.size(), 'z'), true, "failed",
       std::string(audio::kSpeechPackDownloadDamaged)},
      {"not found", 404, "missing", true, "failed", std::string(audio::kSpeechPackUnexpected)},
  };
  const fs::path temp = fs::path(::testing::TempDir()) / "speech-pack-server";
  fs::create_directories(temp);
  HttpsTestServer server(temp);
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(speech_folder(), ignored);
    // An earlier, too short file is kept aside under a new name only by a good install.
    write_file(speech_folder() / "ggml-base.bin", "short");
    HttpsTestServer::Route route{c.status, c.body, c.content_length, 8192};
    server.route("/ggml-base.bin", route);
    Installed run = install_from(server, check);
    EXPECT_EQ(run.state.phase, c.phase) << c.name;
    EXPECT_EQ(run.state.problem, c.problem) << c.name;
    const auto names = folder_names();
    ASSERT_EQ(names.size(), c.phase == "ready" ? 2u : 1u) << c.name;
    if (c.phase == "ready") {
      EXPECT_EQ(run.state.progress, 100);
      EXPECT_EQ(read_whole(speech_folder() / "ggml-base.bin"), kModel) << c.name;
      EXPECT_EQ(names[1].string().rfind("invalid-", 0), 0u) << names[1];
      EXPECT_EQ(read_whole(speech_folder() / names[1]), "short");
    } else {
      EXPECT_EQ(read_whole(speech_folder() / "ggml-base.bin"), "short") << c.name;
    }
  }
  // The length is compared as a number: written with a leading zero it is still the model's.
  std::error_code ignored;
  fs::remove_all(speech_folder(), ignored);
  server.route("/ggml-base.bin",
               {200, kModel, false, 8192, "Content-Length: 0" + std::to_string(kModel.size()) + "\r\n"});
  EXPECT_EQ(install_from(server, check).state.phase, "ready");
  EXPECT_EQ(read_whole(speech_folder() / "ggml-base.bin"), kModel);
  // A valid pack is not fetched again.
  write_file(speech_folder() / "ggml-base.bin", kModel);
  const std::size_t requests = server.requests().size();
  EXPECT_EQ(install_from(server, check).state.phase, "ready");
  EXPECT_EQ(server.requests().size(), requests);
}

// A client that cannot be made ready (here: its certificate file is missing) ends the job with
// the client's own text, not with the advice to check the connection.
TEST_F(SpeechPack, AClientThatCannotBeMadeReadyEndsTheJobWithItsOwnText) {
  const fs::path temp = fs::path(::testing::TempDir()) / "speech-pack-no-client";
  fs::create_directories(temp);
  HttpsTestServer server(temp);
  server.route("/ggml-base.bin", {200, kModel, true, 8192});
  const fs::path missing = temp / "no-such-certificates.pem";
  auto job = audio::start_speech_job(audio::kSpeechInstall, std::nullopt);
  ASSERT_TRUE(job);
  audio::install_speech_pack(speech_folder(), job->id, job->control,
                             {server.url("/ggml-base.bin"), check, missing.string()});
  const auto state = *audio::speech_job_state(true, job->id);
  EXPECT_EQ(state.phase, "failed");
  ASSERT_TRUE(state.problem);
  EXPECT_NE(*state.problem, audio::kSpeechPackUnreachable);
  EXPECT_NE(state.problem->find(missing.string()), std::string::npos) << *state.problem;
  EXPECT_FALSE(fs::exists(speech_folder() / "ggml-base.bin"));
}

TEST_F(SpeechPack, ProgressStaysBelowAHundredUntilTheFileIsInPlace) {
  const fs::path temp = fs::path(::testing::TempDir()) / "speech-pack-progress";
  fs::create_directories(temp);
  HttpsTestServer server(temp);
  std::atomic<int> highest_before_rename{0};
  std::atomic<bool> watching{true};
  auto job = audio::start_speech_job(audio::kSpeechInstall, std::nullopt);
  std::thread watcher([&] {
    while (watching) {
      // Progress first: a value read before the file is in place was set before the rename.
      const int progress = job->control->progress.load();
      if (!fs::exists(speech_folder() / "ggml-base.bin"))
        highest_before_rename = std::max<int>(highest_before_rename, progress);
    }
  });
  server.route("/ggml-base.bin", {200, kModel, true, 1024});
  audio::install_speech_pack(speech_folder(), job->id, job->control, source_of(server, check));
  watching = false;
  watcher.join();
  EXPECT_LE(highest_before_rename.load(), 99);
  EXPECT_EQ(audio::speech_job_state(true, job->id)->progress, 100);
}

TEST_F(SpeechPack, CancellingWhileTheServerIsSilentEndsTheJobAndLeavesNoDownload) {
  const fs::path temp = fs::path(::testing::TempDir()) / "speech-pack-silent";
  fs::create_directories(temp);
  HttpsTestServer server(temp);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  HttpsTestServer::Route silent{200, kModel};
  silent.before_head = [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  };
  server.route("/ggml-base.bin", silent);
  auto job = audio::start_speech_job(audio::kSpeechInstall, std::nullopt);
  std::thread work(
      [&] { audio::install_speech_pack(speech_folder(), job->id, job->control, source_of(server, check)); });
  while (server.requests().empty()) std::this_thread::yield();
  EXPECT_TRUE(audio::cancel_speech_job(job->id)->cancelling);
  while (audio::speech_job_state(true, job->id)->phase == "running") std::this_thread::yield();
  EXPECT_EQ(audio::speech_job_state(true, job->id)->phase, "cancelled");
  EXPECT_TRUE(folder_names().empty());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  work.join();
}

// While the server says nothing, the client still wakes every 200 ms to ask whether to stop, so
// a cancelled install ends within about that long. Counted over the last 1.6 s of a 2 s silence
// (the first moments hold the TLS handshake's own calls): libcurl's idle callback alone asks
// about once a second there, the client's wake-ups about eight times.
TEST_F(SpeechPack, AWaitingDownloadLooksForACancelEveryFewHundredMilliseconds) {
  using Clock = std::chrono::steady_clock;
  const fs::path temp = fs::path(::testing::TempDir()) / "speech-pack-wakes";
  fs::create_directories(temp);
  HttpsTestServer server(temp);
  std::atomic<bool> silent{false};
  std::atomic<Clock::rep> silence_began{0};
  std::atomic<int> asked_late_in_the_silence{0};
  HttpsTestServer::Route route{200, "late"};
  route.before_head = [&] {
    silence_began = Clock::now().time_since_epoch().count();
    silent = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    silent = false;
  };
  server.route("/late", route);
  updates::HttpsRequest request;
  request.url = server.url("/late");
  request.ca_file = server.certificate_file().string();
  updates::HttpsCallbacks callbacks;
  callbacks.should_stop = [&]() -> std::optional<std::string> {
    if (silent && Clock::now() - Clock::time_point(Clock::duration(silence_began.load())) >=
                      std::chrono::milliseconds(400))
      ++asked_late_in_the_silence;
    return std::nullopt;
  };
  ASSERT_TRUE(updates::https_get(request, callbacks));
  EXPECT_GE(asked_late_in_the_silence.load(), 5);
}
}  // namespace
}  // namespace sorvel::speech_testing
