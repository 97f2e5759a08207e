// The plug-ins whose commands carry a scope: "plugin:http|…" (requests the page makes to the
// maker's services) and "plugin:opener|open_url" (a sign-in page opened in the system's browser).
// Each reads the scope values of the grants that let the call through and refuses a URL outside
// them before any network contact or any opening.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/appconfig/permissions.hpp"

namespace sorvel::shell_plugins {

// The compact JSON answer of a call, or its error text. May be called from another thread.
using Reply = std::function<void(Result<std::string>)>;

struct PluginHooks {
  // Hands a URL to the system's default handler (no program of the page's choice, no shell).
  std::function<Result<void>(const std::string& url)> open_default;
  // Runs blocking work (a request's transfer) away from the caller's thread; throws
  // std::system_error when no thread can be had for it.
  std::function<void(std::function<void()>)> run_blocking;
  // For tests: where the HTTP client connects instead of the URL's own address (see
  // `HttpsRequest::connect_to`); empty in the program.
  std::string connect_to;
};

class HttpPlugin;

class ScopedPlugins {
 public:
  ScopedPlugins(const appconfig::AccessTable& table, PluginHooks hooks);
  ~ScopedPlugins();
  ScopedPlugins(const ScopedPlugins&) = delete;
  ScopedPlugins& operator=(const ScopedPlugins&) = delete;

  // Answers the call through `reply` and says true when `plugin` and `name` are one of these
  // plug-ins' commands; false, and no reply, otherwise. `grants` are those the access check kept.
  bool handle(const std::string& plugin, const std::string& name, const std::string& args_json,
              const std::vector<const appconfig::CommandGrant*>& grants, const Reply& reply);

 private:
  const appconfig::AccessTable& table_;
  PluginHooks hooks_;
  std::shared_ptr<HttpPlugin> http_;
};

}  // namespace sorvel::shell_plugins
