#include "src/updates/update_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "json/text.hpp"
#include "src/appconfig/app_configuration.hpp"

namespace sorvel::updates {
namespace {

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
    // Stays empty for the null row, which is different from an entry of the wrong type such as
    // `[]`.
    std::optional<json::Value> entry;
    if (c.entry) entry = json::parse(c.entry).value();
    EXPECT_EQ(update_supported(entry), c.supported) << (c.entry ? c.entry : "(none)");
  }
}

// The entry is the configuration's whatever the environment holds; only a test's own entry,
// set in the process, stands in for it.
TEST(UpdateSettings, TheEnvironmentChangesNothingAndATestEntryStandsIn) {
  ::setenv("SORVEL_UPDATE_ENDPOINT", "https://127.0.0.1:8443/feed.json", 1);
  ::setenv("SORVEL_UPDATE_PUBKEY", "other-key", 1);
  ::setenv("SORVEL_UPDATE_CA_FILE", "/tmp/ca.pem", 1);
  // Read while the variables are set; they are removed before the first check, so a failing check
  // leaves none behind.
  auto entry = configured_updater_entry();
  ::unsetenv("SORVEL_UPDATE_ENDPOINT");
  ::unsetenv("SORVEL_UPDATE_PUBKEY");
  ::unsetenv("SORVEL_UPDATE_CA_FILE");
  ASSERT_TRUE(entry);
  const std::optional<json::Value> configured = appconfig::build_configuration().plugins.at("updater");
  EXPECT_EQ(json::write_compact(*entry), json::write_compact(*configured));
  // Empty although the environment named a certificate file a moment ago.
  EXPECT_EQ(updater_settings(*entry, "1.45.2").ca_file, "");

  {
    const UpdaterEntryForTests stand_in(
        *json::parse(R"({"endpoints":["https://127.0.0.1:1/f.json"],"pubkey":"k"})"), "/tmp/ca.pem");
    const auto test_entry = configured_updater_entry();
    ASSERT_TRUE(test_entry);
    EXPECT_EQ(json::write_compact((*test_entry)["endpoints"]), R"(["https://127.0.0.1:1/f.json"])");
  }
  EXPECT_EQ(json::write_compact(*configured_updater_entry()), json::write_compact(*configured));
}

// The updater runs on the configuration's fixed values.
TEST(UpdateSettings, DefaultsAreTheConfigurationsFixedValues) {
  const auto configuration = appconfig::build_configuration();
  const std::optional<json::Value> entry = configuration.plugins.at("updater");
  EXPECT_EQ(json::write_compact((*entry)["windows"]), R"({"installMode":"passive"})");
  const auto settings = updater_settings(*entry, "1.45.2");
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://updates.sorvel.app/updates/stable.json"});
  EXPECT_EQ(settings.pubkey, appconfig::kUpdatePublicKey);
  // The same length that the minisign tests expect of a public key file in base64.
  EXPECT_EQ(settings.pubkey.size(), 152u);
  // With this set, a release whose trusted comment names no version is refused.
  EXPECT_TRUE(settings.require_signed_version);
  EXPECT_FALSE(settings.allow_downgrades);
  EXPECT_TRUE(settings.ca_file.empty());
}

}  // namespace
}  // namespace sorvel::updates
