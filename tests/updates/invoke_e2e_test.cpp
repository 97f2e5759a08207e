// The update and World reference commands through the real program (`sorvel invoke`), and the
// update commands through the dispatcher against an update host on loopback, whose entry and
// certificate the test puts in place of the configuration's.
#include <gtest/gtest.h>

#include <cstdio>

#include "json/text.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "src/updates/update_settings.hpp"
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

// The program's updater is the configuration's: the environment does not point it elsewhere.
TEST(UpdateInvoke, TheProgramKeepsTheConfiguredUpdater) {
  const auto run = invoke("SORVEL_UPDATE_ENDPOINT= SORVEL_UPDATE_PUBKEY=' '", "desktop_update_supported");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "true\n");
}

TEST(UpdateCommands, CheckAgainstTheTestsHost) {
  test::TempFolder folder;
  const auto keys = test::make_minisign_keys(folder.path(), "release");
  test::HttpsTestServer server(folder.path());
  const std::string entry = R"({"endpoints":[)" + json::write_compact(json::Value(server.url("/updates/stable.json"))) +
                            R"(],"pubkey":)" + json::write_compact(json::Value(keys.public_base64())) + "}";
  auto stand_in = std::make_unique<UpdaterEntryForTests>(*json::parse(entry), server.certificate_file().string());
  const auto start = [] {
    auto app = std::make_unique<app::AppContext>(2, 2);
    app::StartupOptions options = commands::program_startup_options();
    options.register_single_instance_guard = nullptr;
    options.register_commands = commands::register_all_commands;
    app::start_application(*app, options);
    return app;
  };
  auto app = start();
  const auto call = [&](app::AppContext& on, const std::string& name, const std::string& args) {
    return app::invoke_and_wait(on, app::CommandRequest{name, args, false, nullptr});
  };

  EXPECT_EQ(call(*app, "desktop_update_supported", "{}").value(), "true");
  auto check = call(*app, "desktop_update_check", "{}");  // nothing published yet
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(*check, "{\"supported\":true,\"version\":null,\"downloaded\":false,\"installerOnly\":true}");

  const std::string manifest = "{\"version\":\"99.0.0\",\"platforms\":{\"" + current_target() +
                               "\":{\"url\":\"" + server.url("/pkg") + "\",\"signature\":\"x\"}}}";
  server.route("/updates/stable.json", {200, manifest});
  check = call(*app, "desktop_update_check", "{}");
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(*check, "{\"supported\":true,\"version\":\"99.0.0\",\"downloaded\":false,\"installerOnly\":false}");

  // A new application has nothing on offer for a download.
  auto fresh = start();
  EXPECT_EQ(call(*fresh, "desktop_update_download", R"({"onProgress":"__CHANNEL__:3"})").error(),
            "Check for an update before downloading.");

  // Without the test's certificate the host is not trusted.
  stand_in.reset();
  stand_in = std::make_unique<UpdaterEntryForTests>(*json::parse(entry), "");
  check = call(*fresh, "desktop_update_check", "{}");
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().rfind("The request to " + server.url("/updates/stable.json") + " failed: ", 0), 0u)
      << check.error();
}

// The calling window is read first, like every injected window: without one the shell's own
// error answers, before `action` is looked at.
TEST(WorldReferenceInvoke, WithoutAWindowTheShellRefusesTheCall) {
  const std::string refused =
      "invalid args `window` for command `world_reference_window`: the calling web view is not the web "
      "view of a window\n";
  for (const char* args : {"'{\"action\":\"identify\"}'", "'{}'"}) {
    const auto run = invoke("", std::string("world_reference_window ") + args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, refused) << args;
  }
}

}  // namespace
}  // namespace sorvel::updates
