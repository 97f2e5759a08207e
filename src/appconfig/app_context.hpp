// The context the desktop shell starts from, built once at start-up and read-only after.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/appconfig/app_configuration.hpp"
#include "src/appconfig/front_end_assets.hpp"
#include "src/appconfig/permissions.hpp"

namespace sorvel::appconfig {

#ifdef SORVEL_DEVELOPMENT_BUILD
inline constexpr BuildKind kThisBuild = BuildKind::development;
#else
inline constexpr BuildKind kThisBuild = BuildKind::release;
#endif

struct CommandAuthority {
  CatalogueMap catalogues;
  AccessTable access;
};

struct AppContext {
  AppConfiguration configuration;
  PackageDetails package;
  std::optional<std::vector<std::uint8_t>> application_icon;  // absent: the window icon serves
  std::optional<RgbaImage> default_window_icon;  // present: the 32-by-32 icon
  CommandAuthority authority;
  // The table's descriptor, the context's own; the files themselves stay in the program's constant data.
  std::unique_ptr<const FrontEndAssets> assets;
  // Scripts the shell would add to every page: absent, pages get no global interface object.
  std::optional<std::vector<std::string>> global_interface_scripts;
};

// The policy pages are served with: a release build serves the release policy only, a
// development build the development policy.
inline std::string_view served_policy(const SecuritySettings& security, BuildKind kind = kThisBuild) {
  return kind == BuildKind::development ? security.dev_csp : security.csp;
}

// An absolute URL with a host ("http://localhost:1420/"), or the parser's reason why not.
Result<void> check_absolute_url(std::string_view text);

// Takes the asset table's descriptor over. Fails only when a fixed value does not validate (the
// version, the development address).
Result<AppContext> build_app_context(FrontEndAssets assets);

}  // namespace sorvel::appconfig
