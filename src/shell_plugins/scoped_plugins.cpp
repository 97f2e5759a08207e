/*
 * Matches a call against the known command names, parses its arguments once and passes them to the
 * opener or to the shared HTTP client. The scope is worked out only for `open_url` and `fetch`;
 * the other HTTP commands go by request id. `fetch_send` gets the reply function itself, since its
 * answer may come after `handle` has returned.
 */
#include "src/shell_plugins/scoped_plugins.hpp"

#include "json/text.hpp"
#include "src/shell_plugins/http_plugin.hpp"
#include "src/shell_plugins/opener_plugin.hpp"

namespace sorvel::shell_plugins {

// Members are initialised in declaration order, so `hooks_` must stay declared before `http_`,
// which copies it. The table is held by reference and must outlive this object.
ScopedPlugins::ScopedPlugins(const appconfig::AccessTable& table, PluginHooks hooks)
    : table_(table), hooks_(std::move(hooks)), http_(std::make_shared<HttpPlugin>(hooks_)) {}

ScopedPlugins::~ScopedPlugins() = default;

bool ScopedPlugins::handle(const std::string& plugin, const std::string& name, const std::string& args_json,
                           const std::vector<const appconfig::CommandGrant*>& grants, const Reply& reply) {
  const bool http = plugin == "http" && (name == "fetch" || name == "fetch_send" || name == "fetch_read_body" ||
                                         name == "fetch_cancel" || name == "fetch_cancel_body");
  const bool opener = plugin == "opener" && name == "open_url";
  if (!http && !opener) return false;
  auto parsed = json::parse(args_json.empty() ? std::string_view("{}") : std::string_view(args_json));
  // Still true: the command belongs here and has had its reply, an error.
  if (!parsed || !parsed->is_object()) {
    reply(make_error("invalid args for command " + name));
    return true;
  }
  const json::Value& args = *parsed;
  if (opener) {
    reply(open_url(args, appconfig::scope_for(table_, plugin, grants), hooks_));
  } else if (name == "fetch") {
    reply(http_->fetch(args, appconfig::scope_for(table_, plugin, grants)));
  } else if (name == "fetch_send") {
    http_->send(args, reply);
  } else if (name == "fetch_read_body") {
    reply(http_->read_body(args));
  } else if (name == "fetch_cancel") {
    reply(http_->cancel(args));
  } else {
    reply(http_->cancel_body(args));
  }
  return true;
}

}  // namespace sorvel::shell_plugins
