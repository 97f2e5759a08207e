/*
 * Takes the URL through an argument check and a scope check before the system hook sees it, and
 * answers JSON null on success.
 */
#include "src/shell_plugins/opener_plugin.hpp"

namespace sorvel::shell_plugins {

Result<std::string> open_url(const json::Value& args, const appconfig::ScopeValues& scope,
                             const PluginHooks& hooks) {
  const json::Value* url = args.is_object() ? args.find("url") : nullptr;
  if (url == nullptr || !url->is_string()) return make_error("invalid args: url");
  const json::Value* with = args.find("with");
  // A null `with` counts as absent; any other value, even an empty text, counts as naming a
  // program.
  const bool names_program = with != nullptr && !with->is_null();
  if (auto allowed = appconfig::check_open_url(scope, url->as_string(), names_program); !allowed)
    return make_error(allowed.error());
  // Calling an empty std::function would throw, so a missing hook becomes an error reply.
  if (!hooks.open_default) return make_error("Not allowed to open url " + url->as_string());
  if (auto opened = hooks.open_default(url->as_string()); !opened) return make_error(opened.error());
  return std::string("null");
}

}  // namespace sorvel::shell_plugins
