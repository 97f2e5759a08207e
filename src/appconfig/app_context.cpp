#include "src/appconfig/app_context.hpp"

namespace sorvel::appconfig {

Result<AppContext> build_app_context(const FrontEndAssets& assets, BuildKind kind) {
  AppContext context;
  context.configuration = build_configuration();
  const std::string& dev_url = context.configuration.build.dev_url;
  if (dev_url.find("://") == std::string::npos)
    return make_error("The development server address \"" + dev_url + "\" is not a URL.");
  auto version = parse_semantic_version(context.configuration.version);
  if (!version) return std::move(version).take_error();
  context.package =
      PackageDetails{context.configuration.product_name, std::move(*version), "", "", "sorvel-desktop"};
  context.default_window_icon = default_window_icon();
  context.authority.catalogues = build_catalogues();
  auto access = resolve_capability(context.authority.catalogues, kind);
  if (!access) return std::move(access).take_error();
  context.authority.access = std::move(*access);
  context.assets = &assets;
  context.kind = kind;
  return context;
}

}  // namespace sorvel::appconfig
