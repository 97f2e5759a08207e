#include "src/app/lifecycle/startup.hpp"

#include <gtest/gtest.h>

#include "src/app/managed_states.hpp"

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

TEST(Startup, OrnamentFolderIsSetOnce) {
  EXPECT_TRUE(set_ornament_folder("/first"));
  EXPECT_FALSE(set_ornament_folder("/second"));
  EXPECT_EQ(ornament_folder(), std::filesystem::path("/first"));
}

}  // namespace
}  // namespace sorvel::app
