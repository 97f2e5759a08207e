// The requests the Android build's commands hand to its bridge. The desktop builds them as the
// Android app does and then refuses them.
#pragma once

#include <optional>
#include <string>

namespace sorvel::commands {

// A return-loop request: the bridge's method name and its payload.
struct MobileRequest {
  std::string method;
  std::string payload;
  bool operator==(const MobileRequest&) const = default;
};

// A document request carries the command's own arguments.
struct DocumentRequest {
  std::string uri;
  std::string path;
  std::optional<std::string> source_path;
};

MobileRequest open_notification_settings_request();
MobileRequest notification_permission_request(bool request);
MobileRequest reminders_replace_request(std::string reminders);
MobileRequest widget_snapshot_request(std::string snapshot);

}  // namespace sorvel::commands
