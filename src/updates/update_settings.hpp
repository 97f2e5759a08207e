// The updater's settings: the configuration's "updater" entry is the default, and the
// user (or a test) may point the updater elsewhere through the environment:
//   SORVEL_UPDATE_ENDPOINT  one release-manifest address, in place of the configured ones
//   SORVEL_UPDATE_PUBKEY    the minisign public key (key line, key file text, or its Base64)
//   SORVEL_UPDATE_CA_FILE   the certificates to trust for the update host, in place of the system's
// A variable that is unset or blank leaves the configured value.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "src/updates/updater.hpp"

namespace sorvel::updates {

using GetEnvironment = std::function<const char*(const char*)>;

// The configuration's "updater" entry (compact JSON text, absent when there is none)
// with the environment's settings applied; absent when neither gives one.
std::optional<json::Value> effective_updater_entry(std::optional<std::string_view> configured_json,
                                                   const GetEnvironment& get_environment);

// The support test: the entry is an object, its "pubkey" a text not blank after Unicode
// white space is trimmed, its "endpoints" an array of at least one element.
bool update_supported(const std::optional<json::Value>& updater_entry);

// The updater's settings from a supported entry. Endpoints that are not texts are skipped.
UpdaterSettings updater_settings(const json::Value& updater_entry, std::string current_version,
                                 const GetEnvironment& get_environment);

// The same from the program's fixed configuration (its "updater" entry and version)
// and this process's environment; read afresh on every call.
std::optional<json::Value> configured_updater_entry();
bool configured_update_supported();
Result<std::unique_ptr<UpdateService>> build_configured_updater();

}  // namespace sorvel::updates
