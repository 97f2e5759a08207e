// The requests the Android build's commands hand to its bridge. The desktop builds them as the
// Android app does and then refuses them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/app/arguments.hpp"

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

inline constexpr std::string_view android_only = "Android document access is only available in the Android app.";

// The return-loop bridge and its document twin: each hands its request to the pool for blocking
// work, which answers, on the desktop, the refusal sentence (or the pool's own failure text).
app::Answer run_mobile_request(app::Call& call, MobileRequest request);
app::Answer run_document_request(app::Call& call, DocumentRequest request);

// Runs the request where blocking work runs, as the Android bridge does; the desktop drops it
// there and refuses.
template <class Request>
app::Answer refuse_on_blocking_pool(app::Call& call, Request request) {
  auto answer =
      call.app().runtime().run_blocking<std::string>([request = std::move(request)]() -> Result<std::string> {
        (void)request;
        return make_error(std::string(android_only));
      });
  if (!answer) return std::move(answer).take_error();
  return std::move(answer).value();
}

}  // namespace sorvel::commands
