// The records of self-update: the release manifest the update service publishes, and
// the answers and progress messages of the update commands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace sorvel::updates {

struct ReleasePlatform {
  std::string url;
  std::string signature;
};
SORVEL_JSON_RECORD(ReleasePlatform);

// A release manifest: "platforms" maps a platform key ("linux-x86_64") to its package;
// a manifest without it names one package at the top.
struct ReleaseManifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, ReleasePlatform>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};
SORVEL_JSON_RECORD(ReleaseManifest);

struct DesktopUpdateStatus {
  bool supported = false;
  std::optional<std::string> version;  // written as null when none is offered
  bool downloaded = false;
  bool installer_only = false;
};
SORVEL_JSON_RECORD(DesktopUpdateStatus);

struct DownloadProgress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;  // from "Content-Length"; null when absent or unreadable
};
SORVEL_JSON_RECORD(DownloadProgress);

}  // namespace sorvel::updates
