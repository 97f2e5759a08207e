/*
 * Loads the cloud settings from the data folder and repacks their host names as the CloudHosts
 * that check_cloud_backend_address compares against.
 */
#include "src/cloud/cloud_settings.hpp"

#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::cloud_sync {
namespace j = sorvel::json;
namespace p = sorvel::persistence;

SORVEL_JSON_RECORD_TABLE(CloudSettings, "CloudSettings", j::RecordOptions{},
                         j::field<&CloudSettings::backendUrl>("backendUrl", j::defaulted),
                         j::field<&CloudSettings::backendHost>("backendHost", j::defaulted),
                         j::field<&CloudSettings::webHost>("webHost", j::defaulted),
                         j::field<&CloudSettings::bareHost>("bareHost", j::defaulted));

CloudSettings read_cloud_settings(const std::filesystem::path& data_folder) {
  auto text =
      p::read_file_if_present(data_folder / kCloudSettingsFile, p::FileKind::Settings, p::Links::Follow);
  // The first test catches a failed read, the second an absent file; both give the defaults
  // written in CloudSettings.
  if (!text || !text->has_value()) return {};
  auto settings = j::read_record<CloudSettings>(**text);
  // A record that cannot be read gives up all stored values, not only the bad one.
  if (!settings) return {};
  return std::move(*settings);
}

CloudHosts approved_hosts(const CloudSettings& settings) {
  return CloudHosts{settings.backendHost, settings.webHost, settings.bareHost};
}

}  // namespace sorvel::cloud_sync
