// The opener's one granted command: `open_url` hands a URL that its scope admits to the system's
// default handler. A call that names a program to open it with is refused, whatever the URL.
#pragma once

#include <string>

#include "json/value.hpp"
#include "src/shell_plugins/scoped_plugins.hpp"

namespace sorvel::shell_plugins {

Result<std::string> open_url(const json::Value& args, const appconfig::ScopeValues& scope,
                             const PluginHooks& hooks);

}  // namespace sorvel::shell_plugins
