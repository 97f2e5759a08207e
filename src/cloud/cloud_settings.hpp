// The cloud service's address and its three approved host names, kept in "cloud_settings.json"
// beside the application settings; the maker's values when the file or a key is missing.
#pragma once

#include <filesystem>
#include <string>

#include "json/record.hpp"
#include "src/cloud/cloud_protocol.hpp"

namespace sorvel::cloud_sync {

struct CloudSettings {
  std::string backendUrl = "https://api.sorvel.app/";
  std::string backendHost = CloudHosts{}.backend;
  std::string webHost = CloudHosts{}.web;
  std::string bareHost = CloudHosts{}.bare;
  bool operator==(const CloudSettings&) const = default;
};
SORVEL_JSON_RECORD(CloudSettings);

inline constexpr const char* kCloudSettingsFile = "cloud_settings.json";

// The stored settings, or the defaults when the file is missing or unreadable; never fails.
CloudSettings read_cloud_settings(const std::filesystem::path& data_folder);

CloudHosts approved_hosts(const CloudSettings& settings);

}  // namespace sorvel::cloud_sync
