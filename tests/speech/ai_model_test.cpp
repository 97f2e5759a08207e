// The local language-model file through its three commands, downloaded from a loopback HTTPS
// server: resume by byte range, progress events, a download is installed only when it arrived
// whole, and a model file that is there is reported as it is and never fetched again.
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "json/text.hpp"
#include "src/ai_runtime/model_download.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/speech/speech_fixture.hpp"
#include "tests/updates/https_test_server.hpp"

namespace sorvel::speech_testing {
namespace {

using updates::test::HttpsTestServer;

std::string bytes_of(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + 7) % 251);
  return out;
}

struct AiModel : app::testing::ShellTest {
  AiModel() {
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
    set_ai_enabled(true);
    const fs::path temp = fs::path(::testing::TempDir()) / ("ai-model-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    server = std::make_unique<HttpsTestServer>(temp);
    settings("");
  }
  void settings(const std::string& extra) {
    write_file(config_folder() / "speech-settings.json",
               R"({"languageModelHost":")" + server->url("") + R"(","certificateFile":")" +
                   server->certificate_file().string() + "\"" + extra + "}");
  }
  fs::path folder() const { return home() / ".sorvel" / "models"; }
  fs::path model() const { return folder() / ai_runtime::kModelFileName; }
  fs::path partial() const { return folder() / (std::string(ai_runtime::kModelFileName) + ".part"); }
  json::Value status(const std::string& command = "ai_model_status") {
    auto answer = call(command, "{}");
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? *json::parse(answer.value()) : json::Value();
  }
  std::vector<std::string> progress_events() const {
    std::vector<std::string> out;
    for (const auto& e : events.events())
      if (e.name == "ai-model-download-progress") out.push_back(e.payload_json);
    return out;
  }
  // Serves `file` and honours "bytes=N-" with 206 (or answers by `answer` when given).
  void serve(const std::string& file) {
    server->respond([file](const HttpsTestServer::Request& request) {
      auto range = request.headers.find("range");
      if (range == request.headers.end()) return HttpsTestServer::Route{200, file};
      const std::size_t from = std::stoul(range->second.substr(6));
      if (from >= file.size())
        return HttpsTestServer::Route{416, "", true, 16384,
                                      "Content-Range: bytes */" + std::to_string(file.size()) + "\r\n"};
      return HttpsTestServer::Route{206, file.substr(from), true, 16384,
                                    "Content-Range: bytes " + std::to_string(from) + "-" +
                                        std::to_string(file.size() - 1) + "/" + std::to_string(file.size()) +
                                        "\r\n"};
    });
  }
  std::unique_ptr<HttpsTestServer> server;
};

TEST_F(AiModel, AFreshDownloadIsReportedWithItsDigest) {
  const std::string file = bytes_of(300'000);
  serve(file);
  auto after = status("ai_model_download");
  EXPECT_TRUE(after["present"].as_bool());
  EXPECT_EQ(after["bytes"].as_uint(), file.size());
  EXPECT_EQ(after["partialBytes"].as_uint(), 0u);
  EXPECT_EQ(after["actualSha"].as_string(), sha256_hex(file));
  EXPECT_TRUE(after["expectedSha"].is_null());
  EXPECT_FALSE(after["shaVerified"].as_bool());
  EXPECT_EQ(after["path"].as_string(), model().string());
  EXPECT_EQ(read_whole(model()), file);
  const auto progress = progress_events();
  ASSERT_GE(progress.size(), 2u);
  EXPECT_LE(progress.size(), 102u);
  EXPECT_EQ(progress.front(), R"({"downloadedBytes":0,"totalBytes":300000})");
  EXPECT_EQ(progress.back(), R"({"downloadedBytes":300000,"totalBytes":300000})");

  // Present: nothing more is fetched. The digest file is read trimmed and lower-cased.
  const std::size_t requests = server->requests().size();
  write_file(folder() / (std::string(ai_runtime::kModelFileName) + ".sha256"), "ABCDEF\n");
  EXPECT_EQ(status("ai_model_download")["actualSha"].as_string(), "abcdef");
  EXPECT_EQ(server->requests().size(), requests);

  // Deleting removes the model, partial and digest files, and no other file beside them.
  const fs::path other = folder() / (std::string(ai_runtime::kModelFileName) + ".bytes");
  write_file(other, "300000");
  auto deleted = status("ai_model_delete");
  EXPECT_FALSE(deleted["present"].as_bool());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(read_whole(other), "300000");
  fs::remove(other);
  EXPECT_EQ(call("ai_model_delete", "{}").value(),
            R"({"present":false,"path":")" + model().string() +
                R"(","bytes":0,"partialBytes":0,"expectedSha":null,"actualSha":null,"shaVerified":false})");
}

TEST_F(AiModel, ADownloadResumesFromThePartialFile) {
  const std::string file = bytes_of(1'048'676);
  serve(file);
  write_file(partial(), file.substr(0, 1'048'576));
  auto after = status("ai_model_download");
  EXPECT_TRUE(after["present"].as_bool());
  EXPECT_EQ(server->requests().back().headers.at("range"), "bytes=1048576-");
  EXPECT_EQ(progress_events().front(), R"({"downloadedBytes":1048576,"totalBytes":1048676})");
  EXPECT_EQ(read_whole(model()), file);

  // A server that ignores the range starts the file again from its first byte.
  (void)status("ai_model_delete");
  write_file(partial(), std::string(1000, 'x'));
  server->respond([file](const HttpsTestServer::Request&) { return HttpsTestServer::Route{200, file}; });
  EXPECT_EQ(status("ai_model_download")["bytes"].as_uint(), file.size());
  EXPECT_EQ(read_whole(model()), file);
}

TEST_F(AiModel, AWholePartialFileFinishesOnA416WithoutEvents) {
  const std::string file = bytes_of(5000);
  serve(file);
  write_file(partial(), file);
  auto after = status("ai_model_download");
  EXPECT_TRUE(after["present"].as_bool());
  EXPECT_EQ(after["actualSha"].as_string(), sha256_hex(file));
  EXPECT_TRUE(progress_events().empty());
}

TEST_F(AiModel, APartialFileIsNeverReportedInstalled) {
  const std::string file = bytes_of(1000);
  struct Case {
    const char* name;
    HttpsTestServer::Route route;
    std::string error;
    std::uint64_t partial_after;
  };
  HttpsTestServer::Route dropped{200, file};
  dropped.send_bytes = 500;
  const Case cases[] = {
      {"connection dropped at 500 of 1000", dropped,
       "The connection dropped before the download finished (500 of 1000 bytes). Run the download again to "
       "resume "
       "from where it stopped.",
       500},
      {"no announced length",
       {200, file, false},
       "The download server did not confirm the model's size, so Sorvel cannot tell whether it arrived "
       "whole. Nothing "
       "was installed; run the download again to resume.",
       1000},
      {"416 without the whole size",
       {416, "", true},
       "The download server did not confirm the model's size, so Sorvel cannot tell whether it arrived "
       "whole. Nothing "
       "was installed; run the download again to resume.",
       0},
      {"unexpected status", {503, "busy"}, "The download server replied with an unexpected status (503).", 0},
  };
  for (const Case& c : cases) {
    (void)status("ai_model_delete");
    server->respond([route = c.route](const HttpsTestServer::Request&) { return route; });
    EXPECT_EQ(call("ai_model_download", "{}").error(), c.error) << c.name;
    auto after = status();
    EXPECT_FALSE(after["present"].as_bool()) << c.name;
    EXPECT_EQ(after["partialBytes"].as_uint(), c.partial_after) << c.name;
  }
}

// The status reads the model file and its digest file alone; a digest named in the settings is
// not the program's to expect. A model file that is there is never fetched, checked or moved.
TEST_F(AiModel, AModelFileIsReportedAsItIsAndNeverFetchedAgain) {
  const std::string file = bytes_of(2000);
  settings(R"(,"languageModelSha256":")" + sha256_hex(file) + "\"");
  serve(file);
  auto after = status("ai_model_download");
  EXPECT_TRUE(after["present"].as_bool());
  EXPECT_TRUE(after["expectedSha"].is_null());
  EXPECT_FALSE(after["shaVerified"].as_bool());

  // Shortened, and without its digest file: present with its own size, no digest, and left be.
  fs::resize_file(model(), 999);
  fs::remove(folder() / (std::string(ai_runtime::kModelFileName) + ".sha256"));
  const std::size_t requests = server->requests().size();
  for (const char* command : {"ai_model_status", "ai_model_download"}) {
    auto shown = status(command);
    EXPECT_TRUE(shown["present"].as_bool()) << command;
    EXPECT_EQ(shown["bytes"].as_uint(), 999u) << command;
    EXPECT_TRUE(shown["actualSha"].is_null()) << command;
    EXPECT_EQ(shown["partialBytes"].as_uint(), 0u) << command;
  }
  EXPECT_EQ(server->requests().size(), requests);
  EXPECT_EQ(fs::file_size(model()), 999u);

  // A download that fails keeps what it received, whatever its bytes.
  (void)status("ai_model_delete");
  HttpsTestServer::Route dropped{200, bytes_of(1999) + "!"};
  dropped.send_bytes = 700;
  server->respond([dropped](const HttpsTestServer::Request&) { return dropped; });
  EXPECT_FALSE(call("ai_model_download", "{}").ok());
  EXPECT_EQ(status()["partialBytes"].as_uint(), 700u);
}

// Files of the models folder reached through links stand for the files they lead to: a linked
// model is present with its size and digest and is not fetched again; a linked partial file resumes.
TEST_F(AiModel, LinkedModelFilesStandForTheFilesTheyLeadTo) {
  const std::string file = bytes_of(3000);
  serve(file);
  const fs::path elsewhere = home() / "kept";
  fs::create_directories(elsewhere);
  fs::create_directories(folder());
  write_file(elsewhere / "model.gguf", file);
  write_file(elsewhere / "model.sha256", " " + sha256_hex(file) + "\n");
  fs::create_symlink(elsewhere / "model.gguf", model());
  fs::create_symlink(elsewhere / "model.sha256", folder() / (std::string(ai_runtime::kModelFileName) + ".sha256"));
  for (const char* command : {"ai_model_status", "ai_model_download"}) {
    auto shown = status(command);
    EXPECT_TRUE(shown["present"].as_bool()) << command;
    EXPECT_EQ(shown["bytes"].as_uint(), file.size()) << command;
    EXPECT_EQ(shown["actualSha"].as_string(), sha256_hex(file)) << command;
  }
  EXPECT_TRUE(server->requests().empty());
  EXPECT_TRUE(fs::is_symlink(model()));

  // Deleting removes the links, not the files they lead to.
  EXPECT_FALSE(status("ai_model_delete")["present"].as_bool());
  EXPECT_FALSE(fs::exists(fs::symlink_status(model())));
  EXPECT_EQ(read_whole(elsewhere / "model.gguf"), file);

  write_file(elsewhere / "model.part", file.substr(0, 1000));
  fs::create_symlink(elsewhere / "model.part", partial());
  EXPECT_EQ(status()["partialBytes"].as_uint(), 1000u);
  auto after = status("ai_model_download");
  EXPECT_TRUE(after["present"].as_bool());
  EXPECT_EQ(server->requests().back().headers.at("range"), "bytes=1000-");
  EXPECT_EQ(after["bytes"].as_uint(), file.size());
  EXPECT_EQ(read_whole(model()), file);
}

// The request goes out before the partial file is opened: a partial file that cannot be opened
// fails the download once the server has answered, and a request that fails leaves no file.
TEST_F(AiModel, ThePartialFileIsOpenedOnceTheServerHasAnswered) {
  serve(bytes_of(1000));
  fs::create_directories(folder());
  fs::create_symlink(home() / "gone" / "model.part", partial());
  auto refused = call("ai_model_download", "{}");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "File error: No such file or directory (os error 2)");
  EXPECT_EQ(server->requests().size(), 1u);
  fs::remove(partial());

  write_file(config_folder() / "speech-settings.json",
             R"({"languageModelHost":"https://127.0.0.1:1","certificateFile":")" +
                 server->certificate_file().string() + "\"}");
  auto unreachable = call("ai_model_download", "{}");
  ASSERT_FALSE(unreachable.ok());
  EXPECT_TRUE(unreachable.error().starts_with("Download failed: ")) << unreachable.error();
  EXPECT_FALSE(fs::exists(fs::symlink_status(partial())));
}

TEST_F(AiModel, OneDownloadAtATimeAndNoneWhileAiIsOff) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  HttpsTestServer::Route held{200, bytes_of(100)};
  held.before_head = [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  };
  server->respond([held](const HttpsTestServer::Request&) { return held; });
  std::thread first([&] { EXPECT_TRUE(call("ai_model_download", "{}").ok()); });
  while (server->requests().empty()) std::this_thread::yield();
  EXPECT_EQ(call("ai_model_download", "{}").error(), "A model download is already in progress.");
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  first.join();

  (void)status("ai_model_delete");
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
  set_ai_enabled(false);
  const std::size_t requests = server->requests().size();
  EXPECT_EQ(
      call("ai_model_download", "{}").error(),
      "AI features are turned off on this device. Nothing was downloaded and no network request was made.");
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_EQ(server->requests().size(), requests);
}

}  // namespace
}  // namespace sorvel::speech_testing

namespace sorvel::speech_testing {
namespace {

// The path is shown as Unicode text: each invalid byte sequence becomes one U+FFFD, and the
// characters around it stay as they are.
TEST(AiModelStatusPath, OnlyTheInvalidBytesOfThePathAreReplaced) {
  const fs::path folder = fs::path("/nowhere") / "caf\xC3\xA9-\xFF" / "models";
  EXPECT_EQ(ai_runtime::model_file_status(folder).path,
            "/nowhere/caf\xC3\xA9-\xEF\xBF\xBD/models/qwen2.5-3b-instruct-q4_k_m.gguf");
}

}  // namespace
}  // namespace sorvel::speech_testing
