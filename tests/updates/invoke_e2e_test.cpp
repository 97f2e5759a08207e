// The update and World reference commands through the real program (`sorvel invoke`),
// with the update host on loopback and its key and certificate given as settings.
#include <gtest/gtest.h>

#include <cstdio>

#include "src/updates/updater.hpp"
#include "tests/updates/https_test_server.hpp"
#include "tests/updates/test_support.hpp"

namespace sorvel::updates {
namespace {

struct Run {
  int status = -1;
  std::string out;
};

Run invoke(const std::string& environment, const std::string& arguments) {
  const std::string command =
      environment + " " + test::quote(SORVEL_BINARY_DIR "/src/sorvel") + " invoke " + arguments + " 2>&1";
  Run run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(UpdateInvoke, CheckAgainstTheConfiguredHost) {
  test::TempFolder folder;
  const auto keys = test::make_minisign_keys(folder.path(), "release");
  test::HttpsTestServer server(folder.path());
  const std::string environment =
      "SORVEL_UPDATE_ENDPOINT=" + test::quote(server.url("/updates/stable.json")) +
      " SORVEL_UPDATE_PUBKEY=" + test::quote(keys.public_base64()) +
      " SORVEL_UPDATE_CA_FILE=" + test::quote(server.certificate_file().string());

  auto run = invoke(environment, "desktop_update_supported");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "true\n");

  run = invoke(environment, "desktop_update_check");  // nothing published yet
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "{\"supported\":true,\"version\":null,\"downloaded\":false,\"installerOnly\":true}\n");

  const std::string manifest = "{\"version\":\"99.0.0\",\"platforms\":{\"" + current_target() +
                               "\":{\"url\":\"" + server.url("/pkg") + "\",\"signature\":\"x\"}}}";
  server.route("/updates/stable.json", {200, manifest});
  run = invoke(environment, "desktop_update_check");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "{\"supported\":true,\"version\":\"99.0.0\",\"downloaded\":false,\"installerOnly\":false}\n");

  // Each invoke is a new process: nothing is on offer for a download.
  run = invoke(environment, "desktop_update_download '{\"onProgress\":\"__CHANNEL__:3\"}'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Check for an update before downloading.\n");

  // Without the test's certificate the host is not trusted.
  run = invoke("SORVEL_UPDATE_ENDPOINT=" + test::quote(server.url("/updates/stable.json")) +
                   " SORVEL_UPDATE_PUBKEY=" + test::quote(keys.public_base64()),
               "desktop_update_check");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("The request to " + server.url("/updates/stable.json") + " failed: ", 0), 0u)
      << run.out;
}

TEST(WorldReferenceInvoke, WithoutAWindowTheCallIsNotFromTheDesk) {
  const auto run = invoke("", "world_reference_window '{\"action\":\"identify\"}'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Open World from the writing desk.\n");
}

}  // namespace
}  // namespace sorvel::updates
