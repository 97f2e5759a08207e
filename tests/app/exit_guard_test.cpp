/*
 * Drives the exit flow of a started application through a fake shell and a recording event sink.
 * An exit request returns true when it is held back, and a held request is announced as an event.
 * Confirming asks the shell to exit with code 0 and lets later requests through, while the restart
 * code passes without it. The final exit step stops the ambient server.
 */
#include "src/app/lifecycle/exit_guard.hpp"

#include <gtest/gtest.h>

#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/all_commands.hpp"

namespace sorvel::app {
namespace {

class FakeShell final : public Shell {
 public:
  void request_exit(int code) override { exit_codes.push_back(code); }
  // Runs the work inline on the calling thread, so its effects are complete when this returns.
  Result<void> run_on_main_thread(std::function<void()> work) override {
    work();
    return {};
  }
  bool set_window_title(std::string_view, std::string_view) override { return true; }
  std::vector<int> exit_codes;
};

struct ExitGuardTest : ::testing::Test {
  ExitGuardTest() : app(2, 1) {
    app.set_event_sink(&events);
    app.shell = &shell;
    StartupOptions options;
    options.register_commands = commands::register_all_commands;
    start_application(app, options);
  }
  Answer call(std::string name, std::string args = "") {
    return invoke_and_wait(app, CommandRequest{std::move(name), std::move(args), false, nullptr});
  }
  // Both fakes are declared before app, so they are built first and outlive it; app is handed
  // pointers to them.
  RecordingEventSink events;
  FakeShell shell;
  AppContext app;
};

TEST_F(ExitGuardTest, HoldsEveryExitUntilConfirmedAndAnnouncesEachOnce) {
  EXPECT_TRUE(on_exit_requested(app, 0));
  EXPECT_TRUE(on_exit_requested(app, 1));
  EXPECT_TRUE(on_exit_requested(app, std::nullopt));
  ASSERT_EQ(events.count("app-exit-requested"), 3u);
  EXPECT_EQ(events.events()[0].payload_json, "null");

  EXPECT_EQ(call("cancel_app_exit").value(), "null");
  EXPECT_TRUE(on_exit_requested(app, 0));  // cancelling changes nothing
  EXPECT_EQ(events.count("app-exit-requested"), 4u);
}

TEST_F(ExitGuardTest, TheRestartCodeAlwaysPasses) {
  EXPECT_FALSE(on_exit_requested(app, restart_exit_code));
  EXPECT_EQ(events.count("app-exit-requested"), 0u);
}

TEST_F(ExitGuardTest, ConfirmEndsWithCodeZeroAndCannotBeUndone) {
  EXPECT_EQ(call("confirm_app_exit").value(), "null");
  EXPECT_EQ(shell.exit_codes, std::vector<int>{0});
  // Cancelling after the confirmation still answers null but does not bring the guard back: both
  // requests below pass with no event.
  EXPECT_EQ(call("cancel_app_exit").value(), "null");
  EXPECT_FALSE(on_exit_requested(app, 0));
  EXPECT_FALSE(on_exit_requested(app, std::nullopt));
  EXPECT_EQ(events.count("app-exit-requested"), 0u);
}

TEST_F(ExitGuardTest, ExitStopsTheAmbientServerOnce) {
  int aborted = 0;
  app.states().find<AmbientTransport>()->registration = AmbientTransport::AmbientRegistration{
      "6f1c2b4e-8d3a-4c5b-9e7f-0a1b2c3d4e5f",
      AmbientTransport::RunningServer{[&] { ++aborted; }, "127.0.0.1:1"}};
  on_exit(app);
  // The first call aborts the server and clears the registration, so this one finds nothing to
  // stop and the count stays at 1.
  on_exit(app);
  EXPECT_EQ(aborted, 1);
  EXPECT_FALSE(app.states().find<AmbientTransport>()->registration);
}

TEST_F(ExitGuardTest, TheRunEventCallbackGuardsRequestsStopsAtExitAndIgnoresTheRest) {
  int aborted = 0;
  app.states().find<AmbientTransport>()->registration = AmbientTransport::AmbientRegistration{
      "6f1c2b4e-8d3a-4c5b-9e7f-0a1b2c3d4e5f",
      AmbientTransport::RunningServer{[&] { ++aborted; }, "127.0.0.1:1"}};
  EXPECT_FALSE(run_event_handler(app, {RunEvent::Kind::Other, 0}));
  EXPECT_EQ(events.count("app-exit-requested"), 0u);
  EXPECT_EQ(aborted, 0);
  // Code 1 is held and announced, while the restart code passes in silence, which leaves the event
  // count at 1.
  EXPECT_TRUE(run_event_handler(app, {RunEvent::Kind::ExitRequested, 1}));
  EXPECT_FALSE(run_event_handler(app, {RunEvent::Kind::ExitRequested, restart_exit_code}));
  EXPECT_EQ(events.count("app-exit-requested"), 1u);
  EXPECT_FALSE(run_event_handler(app, {RunEvent::Kind::Exit, std::nullopt}));
  EXPECT_EQ(aborted, 1);
}

}  // namespace
}  // namespace sorvel::app
