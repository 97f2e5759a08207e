#include "src/updates/update_settings.hpp"

#include <gtest/gtest.h>

#include <map>

#include "json/text.hpp"
#include "src/appconfig/app_configuration.hpp"

namespace sorvel::updates {
namespace {

GetEnvironment environment(std::map<std::string, std::string> values) {
  auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(values));
  return [shared](const char* name) -> const char* {
    const auto it = shared->find(name);
    return it == shared->end() ? nullptr : it->second.c_str();
  };
}

TEST(UpdateSettings, SupportTest) {
  struct Case {
    const char* entry;  // null: no updater entry at all
    bool supported;
  };
  const Case cases[] = {
      {R"({"endpoints":["https://u/x.json"],"pubkey":"RWQ...","requireSignedVersion":true})", true},
      {R"({"endpoints":[5],"pubkey":"k"})", true},  // elements are not inspected here
      {nullptr, false},
      {R"([])", false},
      {R"({"endpoints":["https://u"],"pubkey":" \t\n"})", false},
      {R"({"endpoints":["https://u"],"pubkey":"\u00a0\u3000"})", false},  // Unicode blanks
      {R"({"endpoints":["https://u"],"pubkey":42})", false},
      {R"({"endpoints":[],"pubkey":"k"})", false},
      {R"({"endpoints":"https://u","pubkey":"k"})", false},
      {R"({"pubkey":"k"})", false},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> configured;
    if (c.entry) configured = c.entry;
    EXPECT_EQ(update_supported(effective_updater_entry(configured, environment({}))), c.supported)
        << (c.entry ? c.entry : "(none)");
  }
}

TEST(UpdateSettings, EnvironmentOverridesTheConfiguredDefaults) {
  const char* configured =
      R"({"allowDowngrades":false,"endpoints":["https://updates.example/updates/stable.json"],)"
      R"("pubkey":"configured-key","requireSignedVersion":true})";
  auto entry = effective_updater_entry(configured, environment({{"SORVEL_UPDATE_ENDPOINT", "  "}}));
  ASSERT_TRUE(entry);
  auto settings = updater_settings(*entry, "1.45.2", environment({}));
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://updates.example/updates/stable.json"});
  EXPECT_EQ(settings.pubkey, "configured-key");
  EXPECT_TRUE(settings.require_signed_version);
  EXPECT_FALSE(settings.allow_downgrades);
  EXPECT_EQ(settings.current_version, "1.45.2");

  const auto env = environment({{"SORVEL_UPDATE_ENDPOINT", "https://127.0.0.1:8443/feed.json"},
                                {"SORVEL_UPDATE_PUBKEY", "other-key"},
                                {"SORVEL_UPDATE_CA_FILE", "/tmp/ca.pem"}});
  entry = effective_updater_entry(configured, env);
  settings = updater_settings(*entry, "1.45.2", env);
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://127.0.0.1:8443/feed.json"});
  EXPECT_EQ(settings.pubkey, "other-key");
  EXPECT_EQ(settings.ca_file, "/tmp/ca.pem");

  // The environment alone can configure an updater the configuration lacks.
  entry = effective_updater_entry(std::nullopt, env);
  EXPECT_TRUE(update_supported(entry));
}

// Without the environment the updater runs on the configuration's fixed values.
TEST(UpdateSettings, DefaultsAreTheConfigurationsFixedValues) {
  const auto configuration = appconfig::build_configuration();
  const auto entry = effective_updater_entry(configuration.plugins.at("updater"), environment({}));
  ASSERT_TRUE(entry);
  EXPECT_EQ(json::write_compact((*entry)["windows"]), R"({"installMode":"passive"})");
  const auto settings = updater_settings(*entry, "1.45.2", environment({}));
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://updates.sorvel.app/updates/stable.json"});
  EXPECT_EQ(settings.pubkey, appconfig::kUpdatePublicKey);
  EXPECT_EQ(settings.pubkey.size(), 152u);
  EXPECT_TRUE(settings.require_signed_version);
  EXPECT_FALSE(settings.allow_downgrades);
  EXPECT_TRUE(settings.ca_file.empty());
}

}  // namespace
}  // namespace sorvel::updates
