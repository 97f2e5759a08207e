// The fixed application configuration and package details the desktop shell starts from.
// Every value is compiled in: building them reads no file and no environment variable.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/appconfig/csp.hpp"

namespace sorvel::appconfig {

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;  // a page of the embedded front end
  std::string title;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> x, y, min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool fullscreen = false, maximized = false;
  bool visible = true, focus = true, focusable = true;
  bool decorations = true, shadow = true, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool skip_taskbar = false, content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool general_autofill_enabled = true;
  bool browser_extensions_enabled = false;
  std::optional<bool> devtools;
  // No fixed theme, colour, throttling or overflow policy; the shell's own scroll bars.
  std::optional<std::string> theme, background_color, background_throttling, prevent_overflow;
  std::string scroll_bar_style = "default";
  std::optional<std::string> user_agent, additional_browser_args, proxy_url, data_directory;
  std::optional<std::string> data_store_identifier, window_classname, parent, window_effects;
  // Keys only other platforms read, at the shell's defaults.
  std::string title_bar_style = "visible";
  bool hidden_title = false, accept_first_mouse = false, allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> traffic_light_position, tabbing_identifier, activity_name;
  std::optional<std::string> created_by_activity_name, requested_by_scene_identifier;
};

struct SecuritySettings {
  std::string csp;      // the release policy
  std::string dev_csp;  // the development policy
  PolicyModification modification;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;  // empty: only paths added at run time
  std::string pattern = "brownfield";
  std::vector<std::string> capabilities;  // none: the program's grants live in the access table
  std::vector<std::pair<std::string, std::string>> headers;  // no extra response headers
};

struct BuildSettings {
  std::string dev_url;
  std::string frontend_dist;
  std::optional<std::string> runner, before_dev_command, before_build_command, before_bundle_command;
  std::vector<std::string> features, watched_folders;
};

struct PackagingSettings {
  std::vector<std::string> icons;
  // The system web view runtime (Windows) comes from the downloaded bootstrapper, silently; with
  // no fixed runtime folder the one installed on the machine serves.
  std::string webview_install_mode = "downloadBootstrapper";
  bool webview_install_silent = true;
  std::optional<std::string> webview_fixed_runtime;
};

// Plug-in key -> its settings, a JSON object whose keys stand in ascending order.
using PluginSettings = std::map<std::string, json::Value>;

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;  // absent: the shell's own choice
  std::vector<WindowConfig> windows;
  SecuritySettings security;
  BuildSettings build;
  PackagingSettings packaging;
  PluginSettings plugins;
  std::optional<std::string> tray_icon;  // no tray icon
  bool global_script_interface = false;  // pages get no global interface object
  // Settings of other platforms, off here.
  bool private_system_interfaces = false;
  std::optional<std::string> toolkit_application_id;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;
  bool operator==(const SemanticVersion&) const = default;
  // Semantic-version precedence: a pre-release ranks below its release ("1.45.2-rc" < "1.45.2")
  // and its dot-separated identifiers compare numerically when both are numbers; the build part
  // only breaks ties, so the order agrees with equality.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct RgbaImage {
  std::span<const std::uint8_t> pixels;  // straight alpha, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

AppConfiguration build_configuration();
// The 32-by-32 window icon, in constant data.
RgbaImage default_window_icon();

// The updater's settings that self-update reads (defaults of its settings).
inline constexpr std::string_view kUpdateEndpoint = "https://updates.sorvel.app/updates/stable.json";
inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODA5OTFBMkM5MzQzNTQwOQpSV1FKVkVPVExCcVpnSUxVV1YvVGVj"
    "dld1SUhvTUJzQTFTWDZzZzZ3aVpVQjZTOWI5eDRxY09JLwo=";

}  // namespace sorvel::appconfig
