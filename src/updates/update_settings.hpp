// The updater's settings, from the configuration's "updater" entry alone, computed afresh on
// every call. Tests may put an entry of their own (a loopback host, its key and certificates) in
// place of the configuration's through `UpdaterEntryForTests`; the program never does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "src/updates/updater.hpp"

namespace sorvel::updates {

// The support test: the entry is an object, its "pubkey" a text not blank after Unicode
// white space is trimmed, its "endpoints" an array of at least one element.
bool update_supported(const std::optional<json::Value>& updater_entry);

// The updater's settings from a supported entry. Endpoints that are not texts are skipped.
UpdaterSettings updater_settings(const json::Value& updater_entry, std::string current_version);

// The same from the program's fixed configuration (its "updater" entry and version).
std::optional<json::Value> configured_updater_entry();
bool configured_update_supported();
Result<std::unique_ptr<UpdateService>> build_configured_updater();

// Test seam: while one lives, its entry stands in for the configuration's, and the updater
// trusts `ca_file` for its host in place of the system's certificates.
class UpdaterEntryForTests {
 public:
  UpdaterEntryForTests(json::Value entry, std::string ca_file);
  ~UpdaterEntryForTests();
  UpdaterEntryForTests(const UpdaterEntryForTests&) = delete;
  UpdaterEntryForTests& operator=(const UpdaterEntryForTests&) = delete;
};

}  // namespace sorvel::updates
