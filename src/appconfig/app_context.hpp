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
  RgbaImage default_window_icon;
  CommandAuthority authority;
  // The table's descriptor, the context's own; the files themselves stay in the program's constant data.
  std::unique_ptr<const FrontEndAssets> assets;
  // Scripts the shell would add to every page: absent, pages get no global interface object.
  std::optional<std::vector<std::string>> global_interface_scripts;

  BuildKind kind = kThisBuild;

  // The policy pages are served with: development builds use the development policy.
  std::string_view served_policy() const {
    return kind == BuildKind::development ? configuration.security.dev_csp : configuration.security.csp;
  }
};

// An absolute URL with a host ("http://localhost:1420/"), or the parser's reason why not.
Result<void> check_absolute_url(std::string_view text);

// Takes the asset table's descriptor over. Fails only when a fixed value does not validate (the
// version, the development address).
Result<AppContext> build_app_context(FrontEndAssets assets, BuildKind kind = kThisBuild);

}  // namespace sorvel::appconfig
