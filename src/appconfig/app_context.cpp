/*
 * Assembles the start-up context in one pass and stops at the first fixed value that fails. The
 * configuration is made first, because the address check, the version parse and the product name
 * read from it. Errors travel back as results, and a half-filled context is dropped with them.
 */
#include "src/appconfig/app_context.hpp"

#include <glib.h>

namespace sorvel::appconfig {

Result<void> check_absolute_url(std::string_view text) {
  const std::string owned(text);
  GError* error = nullptr;
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, &error);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  const bool has_host = host != nullptr && *host != '\0';
  bool blank = false;  // GLib lets white space through inside a host
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and count
  // as blank.
  for (char c : text) blank = blank || static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
  // The parser's error is asked first, since a failed parse also leaves no host. The text is
  // copied, so freeing the error below is harmless.
  std::string why = error       ? error->message
                    : !has_host ? "it names no host"
                    : blank     ? "it holds white space or a control character"
                                : "";
  if (uri) g_uri_unref(uri);
  if (error) g_error_free(error);
  if (why.empty()) return {};
  std::string message = "The address \"";  // built piecewise for GCC 12's -Wrestrict
  message.append(text).append("\" is not a URL: ").append(why);
  return make_error(std::move(message));
}

Result<AppContext> build_app_context(FrontEndAssets assets) {
  AppContext context;
  context.configuration = build_configuration();
  if (auto url = check_absolute_url(context.configuration.build.dev_url); !url)
    return make_error("The development server address is not usable. " + url.error());
  context.assets = std::make_unique<const FrontEndAssets>(std::move(assets));
  auto version = parse_semantic_version(context.configuration.version);
  if (!version) return std::move(version).take_error();
  context.package =
      PackageDetails{context.configuration.product_name, std::move(*version), "", "", "sorvel-desktop"};
  // The catalogues must be in place before the access table is resolved from them.
  context.authority.catalogues = build_catalogues();
  auto access = resolve_capability(context.authority.catalogues);
  if (!access) return std::move(access).take_error();
  context.authority.access = std::move(*access);
  context.default_window_icon = default_window_icon();
  return context;
}

}  // namespace sorvel::appconfig
