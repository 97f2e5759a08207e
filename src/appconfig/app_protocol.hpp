// How a request of the web view for the application's own origin becomes a response from
// the embedded front end: path mapping, fallbacks, content type, the page's policy header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/appconfig/csp.hpp"
#include "src/appconfig/front_end_assets.hpp"

namespace sorvel::appconfig {

// The application's own origin: a custom scheme of the web view, never reached from outside.
inline constexpr std::string_view kAppScheme = "sorvel-app";
inline constexpr std::string_view kAppOrigin = "sorvel-app://localhost";

// The request path with its leading "/" removed ("index.html" for the empty path):
// query and fragment cut, origin removed, one trailing "/" removed, percent-decoded.
std::string request_path(std::string_view url, std::string_view origin = kAppOrigin);
// "/" plus the segments of the path; "/" and "\" separate, empty and "." segments are dropped.
std::string asset_key(std::string_view path);
// The type of a body served for the requested path.
std::string content_type_for(std::string_view requested_path, std::string_view body);

struct AppResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string final_key;  // the key that found the file; empty when nothing was found
};

struct ServeOptions {
  std::string_view origin = kAppOrigin;
  std::optional<std::string_view> policy;  // the content security policy, when configured
  PolicyModification modification;
};

AppResponse serve_app_request(const FrontEndAssets& assets, std::string_view url,
                              const ServeOptions& options);

}  // namespace sorvel::appconfig
