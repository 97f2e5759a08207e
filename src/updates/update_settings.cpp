/*
 * Turns the configuration's "updater" entry into updater settings and builds the updater from
 * them. An entry placed by a test takes precedence, and the support test and the build both go
 * through the same lookup. The configuration is built once and then shared, while the test entry
 * is guarded by a mutex and handed out as a copy.
 */
#include "src/updates/update_settings.hpp"

#include <mutex>

#include "json/text.hpp"
#include "src/appconfig/app_configuration.hpp"

namespace sorvel::updates {
namespace {

// Decodes UTF-8 (JSON texts are valid UTF-8); a malformed byte counts as content.
bool is_blank_text(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t c;
    int len;
    // The lead byte gives the length of the sequence and the top bits of the code point; each
    // following byte adds six more. For C2 A0 that is 2 shifted left by 6, plus 0x20, which makes
    // 0xA0, a no-break space.
    if (b0 < 0x80) {
      c = b0;
      len = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      c = b0 & 0x1F;
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      c = b0 & 0x0F;
      len = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
      c = b0 & 0x07;
      len = 4;
    } else
      return false;
    // A sequence cut off by the end of the text counts as content, and this test keeps the loop
    // below inside the text.
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    const bool space = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                       c == 0x205F || c == 0x3000;
    if (!space) return false;
    i += len;
  }
  return true;
}

}  // namespace

bool update_supported(const std::optional<json::Value>& updater_entry) {
  if (!updater_entry || !updater_entry->is_object()) return false;
  const json::Value& pubkey = (*updater_entry)["pubkey"];
  if (!pubkey.is_string() || is_blank_text(pubkey.as_string())) return false;
  const json::Value& endpoints = (*updater_entry)["endpoints"];
  return endpoints.is_array() && endpoints.size() > 0;
}

// Skipping can leave the list empty even for a supported entry: endpoints of [42] pass the support
// test, and Updater::check then answers that no endpoint is configured.
UpdaterSettings updater_settings(const json::Value& updater_entry, std::string current_version) {
  UpdaterSettings settings;
  const json::Value& endpoints = updater_entry["endpoints"];
  if (endpoints.is_array())
    for (const json::Value& endpoint : endpoints.as_array())
      if (endpoint.is_string()) settings.endpoints.push_back(endpoint.as_string());
  if (updater_entry["pubkey"].is_string()) settings.pubkey = updater_entry["pubkey"].as_string();
  // Both switches keep their safe value unless the entry says otherwise in so many words.
  const json::Value& require = updater_entry["requireSignedVersion"];
  // The text "false" is not a boolean, so it leaves the requirement on.
  settings.require_signed_version = require.is_bool() ? require.as_bool() : true;
  const json::Value& downgrades = updater_entry["allowDowngrades"];
  settings.allow_downgrades = downgrades.is_bool() && downgrades.as_bool();
  settings.current_version = std::move(current_version);
  return settings;
}

namespace {

const appconfig::AppConfiguration& configuration() {
  // Built on the first call, and only once even when several threads arrive together.
  static const appconfig::AppConfiguration config = appconfig::build_configuration();
  return config;
}

struct TestEntry {
  json::Value entry;
  std::string ca_file;
};
// There is one slot and no nesting: a second object overwrites the first one's entry, and
// destroying either empties the slot.
std::mutex test_entry_mutex;
std::optional<TestEntry> test_entry;

std::optional<TestEntry> current_test_entry() {
  std::lock_guard lock(test_entry_mutex);
  return test_entry;
}

}  // namespace

UpdaterEntryForTests::UpdaterEntryForTests(json::Value entry, std::string ca_file) {
  std::lock_guard lock(test_entry_mutex);
  test_entry = TestEntry{std::move(entry), std::move(ca_file)};
}

UpdaterEntryForTests::~UpdaterEntryForTests() {
  std::lock_guard lock(test_entry_mutex);
  test_entry.reset();
}

std::optional<json::Value> configured_updater_entry() {
  if (auto for_tests = current_test_entry()) return std::move(for_tests->entry);
  const auto& plugins = configuration().plugins;
  const auto it = plugins.find("updater");
  if (it == plugins.end()) return std::nullopt;
  return it->second;
}

bool configured_update_supported() { return update_supported(configured_updater_entry()); }

Result<std::unique_ptr<UpdateService>> build_configured_updater() {
  const auto entry = configured_updater_entry();
  if (!update_supported(entry)) return make_error("Self-update is not configured.");
  // The version comes from the configuration even when a test entry is in force.
  UpdaterSettings settings = updater_settings(*entry, configuration().version);
  if (auto for_tests = current_test_entry()) settings.ca_file = for_tests->ca_file;
  auto updater = Updater::build(std::move(settings));
  if (!updater) return std::move(updater).take_error();
  return std::unique_ptr<UpdateService>(new Updater(std::move(*updater)));
}

}  // namespace sorvel::updates
