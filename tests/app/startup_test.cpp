#include "src/app/lifecycle/startup.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "src/app/lifecycle/setup_step.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/all_commands.hpp"

namespace sorvel::app {
namespace {

TEST(Startup, RegistersStatesGuardAndPluginsInOrder) {
  AppContext app(1, 1);
  std::vector<std::string> steps;
  StartupOptions options;
  options.register_single_instance_guard = [&](AppContext& a) {
    steps.push_back("guard after " + a.states().order().back());
  };
  options.register_update_state = [&](AppContext& a) {
    steps.push_back("update state after " + std::to_string(a.plugin_names().size()) + " plug-in(s)");
  };
  options.register_commands = [&](AppContext& a) {
    steps.push_back("commands after " + a.plugin_names().back());
  };
  start_application(app, options);
  EXPECT_EQ(app.states().order(),
            (std::vector<std::string>{"ExitState", "DesktopState", "AmbientTransport", "ManuscriptImports",
                                      "WorldCompanions", "CollabState"}));
  EXPECT_EQ(steps, (std::vector<std::string>{"guard after CollabState", "update state after 1 plug-in(s)",
                                             "commands after web-auth"}));
  EXPECT_EQ(app.plugin_names(),
            (std::vector<std::string>{"single-instance", "updater", "dialog", "deep-link", "shell", "opener",
                                      "http", "return-loop", "document-export", "web-auth"}));
  EXPECT_FALSE(app.states().find<ExitState>()->exit_allowed);
}

TEST(Startup, SingleInstanceGuardFollowsTheVariable) {
  struct Case {
    std::optional<std::string> value;
    bool guard;
  };
  for (const auto& c : std::vector<Case>{{std::nullopt, true},
                                         {"", true},
                                         {" \t \t", true},
                                         {"\xe2\x80\x83\xc2\xa0", true},  // em space, no-break space
                                         {"\xff", true},                  // not valid text
                                         {" 1 ", false},
                                         {"0", false}}) {
    EXPECT_EQ(single_instance_guard_wanted(c.value), c.guard) << (c.value ? *c.value : "(unset)");
    AppContext app(1, 1);
    StartupOptions options;
    options.instance_variable = c.value;
    bool registered = false;
    options.register_single_instance_guard = [&](AppContext&) { registered = true; };
    start_application(app, options);
    EXPECT_EQ(registered, c.guard);
  }
}

// The program's context tunes the C library's allocator as it starts (the print's drawing memory
// and a large book's reading rely on it): with the tuning, small blocks freed past each thread's
// cache go back to the heap, none is held in a fast bin. Measured as a difference: fast bins that
// earlier tests of this process filled in other threads' arenas keep what they hold.
TEST(Startup, TheProgramsContextTunesTheAllocator) {
  AppContext app(1, 1);
  void* (*volatile allocate)(std::size_t) = std::malloc;
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back(allocate(32));
  const std::size_t before = mallinfo2().fsmblks;
  for (void* b : blocks) std::free(b);
  EXPECT_LE(mallinfo2().fsmblks, before);
}

// With no thread to be had as it starts (the start-up sweep asks the blocking pool for its first),
// the program starts all the same: blocking work meanwhile is refused in words, and once the
// system gives threads again a later call starts one.
TEST(Startup, StartsWithNoThreadToBeHadAndStartsOneForALaterCall) {
  std::atomic<bool> refusing{true};
  AppContext app(1, 1, [&](std::function<void()> run) {
    if (refusing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(run));
  });
  StartupOptions options;
  options.register_commands = commands::register_all_commands;
  EXPECT_NO_THROW(start_application(app, options));
  auto refused = app.runtime().run_blocking<int>([]() -> Result<int> { return 7; });
  EXPECT_EQ(refused ? "(ran)" : refused.error(), Runtime::kBlockingTaskNotStarted);
  refusing = false;
  auto ran = app.runtime().run_blocking<int>([]() -> Result<int> { return 7; });
  EXPECT_EQ(ran ? std::to_string(*ran) : ran.error(), "7");
}

TEST(Startup, OrnamentFolderIsSetOnce) {
  EXPECT_TRUE(set_ornament_folder("/first"));
  EXPECT_FALSE(set_ornament_folder("/second"));
  EXPECT_EQ(ornament_folder(), std::filesystem::path("/first"));
}

// The set-up step against a recording shell; the kept entry is a window label here.
struct SetupRun {
  std::vector<std::string> steps;
  bool create_fails = false;
  std::optional<std::vector<std::string>> links;

  Result<void> run(std::optional<std::string> kept) {
    bool window = false;
    SetupShell<std::string> shell;
    shell.create_main_window = [&](const std::string& label) -> Result<void> {
      steps.push_back("create " + label);
      if (create_fails) return make_error("no display");
      window = true;
      return {};
    };
    shell.startup_links = [&] { return links; };
    shell.main_window_exists = [&] { return window; };
    shell.start_link_delivery = [&](std::vector<std::string> sent) {
      std::string step = "deliver";
      for (const auto& link : sent) step += " " + link;
      steps.push_back(step);
    };
    return setup_hook(shell, std::move(kept));
  }
};

TEST(SetupStep, CreatesTheKeptWindowThenHandsOverTheStartUpLinks) {
  struct Case {
    const char* name;
    std::optional<std::string> kept;
    std::optional<std::vector<std::string>> links;
    std::vector<std::string> steps;
  } cases[] = {
      {"two links",
       "main",
       std::vector<std::string>{"sorvel://a", "sorvel://b"},
       {"create main", "deliver sorvel://a sorvel://b"}},
      {"no links", "main", std::vector<std::string>{}, {"create main"}},
      {"links not reported", "main", std::nullopt, {"create main"}},
      {"no kept entry, no links", std::nullopt, std::vector<std::string>{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRun run;
    run.links = c.links;
    EXPECT_TRUE(run.run(c.kept));
    EXPECT_EQ(run.steps, c.steps);
  }
}

TEST(SetupStep, FailuresEndStartUp) {
  SetupRun failing;
  failing.create_fails = true;
  failing.links = std::vector<std::string>{"sorvel://a"};
  auto created = failing.run("main");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "no display");
  EXPECT_EQ(failing.steps, std::vector<std::string>{"create main"});  // no links without a window

  SetupRun windowless;
  windowless.links = std::vector<std::string>{"sorvel://a"};
  try {
    (void)windowless.run(std::nullopt);
    ADD_FAILURE() << "links without a main window went on";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "main window should exist");
  }
  EXPECT_TRUE(windowless.steps.empty());
}

}  // namespace
}  // namespace sorvel::app
