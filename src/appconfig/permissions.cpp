#include "src/appconfig/permissions.hpp"

namespace sorvel::appconfig {
namespace {

using Names = std::vector<std::string_view>;

struct PluginCommands {
  std::string_view catalogue;
  Names commands;
  std::optional<Names> default_members;  // nothing: the catalogue has no default set
};

// The shell core. "shell_version" is the app module's command that answers the shell's
// own version.
const PluginCommands kCore[] = {
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
      "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
      "set_dock_visibility", "shell_version", "supports_multiple_windows", "version"},
     Names{"allow-version", "allow-name", "allow-shell-version", "allow-identifier", "allow-bundle-type",
           "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     Names{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     Names{"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
    {"core:menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"},
     Names{"allow-new",
           "allow-append",
           "allow-prepend",
           "allow-insert",
           "allow-remove",
           "allow-remove-at",
           "allow-items",
           "allow-get",
           "allow-popup",
           "allow-create-default",
           "allow-set-as-app-menu",
           "allow-set-as-window-menu",
           "allow-text",
           "allow-set-text",
           "allow-is-enabled",
           "allow-set-enabled",
           "allow-set-accelerator",
           "allow-set-as-windows-menu-for-nsapp",
           "allow-set-as-help-menu-for-nsapp",
           "allow-is-checked",
           "allow-set-checked",
           "allow-set-icon"}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
     Names{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
           "allow-extname", "allow-basename", "allow-is-absolute"}},
    {"core:resources", {"close"}, Names{"allow-close"}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"},
     Names{"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
           "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
           "allow-set-icon-as-template", "allow-set-icon-with-as-template",
           "allow-set-show-menu-on-left-click"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
      "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
      "webview_size"},
     Names{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
           "allow-internal-toggle-devtools"}},
    {"core:window",
     {"activity_name",
      "available_monitors",
      "center",
      "close",
      "create",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "maximize",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "request_user_attention",
      "scale_factor",
      "scene_identifier",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_background_color",
      "set_badge_count",
      "set_badge_label",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_enabled",
      "set_focus",
      "set_focusable",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_overlay_icon",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_simple_fullscreen",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_theme",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "theme",
      "title",
      "toggle_maximize",
      "unmaximize",
      "unminimize"},
     Names{"allow-get-all-windows",    "allow-scale-factor",
           "allow-inner-position",     "allow-outer-position",
           "allow-inner-size",         "allow-outer-size",
           "allow-is-fullscreen",      "allow-is-minimized",
           "allow-is-maximized",       "allow-is-focused",
           "allow-is-decorated",       "allow-is-resizable",
           "allow-is-maximizable",     "allow-is-minimizable",
           "allow-is-closable",        "allow-is-visible",
           "allow-is-enabled",         "allow-title",
           "allow-current-monitor",    "allow-primary-monitor",
           "allow-monitor-from-point", "allow-available-monitors",
           "allow-cursor-position",    "allow-theme",
           "allow-is-always-on-top",   "allow-activity-name",
           "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
};

const PluginCommands kPlugins[] = {
    {"deep-link", {"get_current", "is_registered", "register", "unregister"}, Names{"allow-get-current"}},
    {"dialog", {"message", "open", "save"}, Names{"allow-message", "allow-save", "allow-open"}},
    {"document-export",
     {"dismiss_manuscript", "pending_manuscripts", "pick_images", "pick_manuscripts", "pick_portable_folder",
      "save_documents", "share_documents"},
     std::nullopt},
    {"http",
     {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"},
     Names{"allow-fetch", "allow-fetch-cancel", "allow-fetch-send", "allow-fetch-read-body",
           "allow-fetch-cancel-body"}},
    {"opener",
     {"open_path", "open_url", "reveal_item_in_dir"},
     Names{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
    {"return-loop",
     {"notification_permission", "open_notification_settings", "replace_reminders", "write_widget_snapshot"},
     Names{"allow-notification-permission", "allow-replace-reminders", "allow-open-notification-settings",
           "allow-write-widget-snapshot"}},
    {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}, Names{"allow-open"}},
    {"updater",
     {"check", "download", "download_and_install", "install"},
     Names{"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
    {"web-auth", {"authenticate", "cancel"}, std::nullopt},
};

std::string hyphenated(std::string_view command) {
  std::string out(command);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

// A permission without description, platform list or version, as every one here is.
void add_permission(Catalogue& catalogue, std::string id, std::vector<std::string> allow,
                    std::vector<std::string> deny, PermissionScope scope = {}) {
  Permission permission;
  permission.identifier = id;
  permission.allow = std::move(allow);
  permission.deny = std::move(deny);
  permission.scope = std::move(scope);
  catalogue.permissions.emplace(std::move(id), std::move(permission));
}

Catalogue make_catalogue(const PluginCommands& plugin) {
  Catalogue catalogue;
  catalogue.name = std::string(plugin.catalogue);
  for (std::string_view command : plugin.commands) {
    add_permission(catalogue, "allow-" + hyphenated(command), {std::string(command)}, {});
    add_permission(catalogue, "deny-" + hyphenated(command), {}, {std::string(command)});
  }
  // The dialog's ask and confirm are forms of its message command.
  if (plugin.catalogue == "dialog") {
    for (std::string_view form : {"ask", "confirm"}) {
      add_permission(catalogue, "allow-" + std::string(form), {"message"}, {});
      add_permission(catalogue, "deny-" + std::string(form), {}, {"message"});
    }
  }
  // The opener's default URLs: allowed values only, no command.
  if (plugin.catalogue == "opener") {
    PermissionScope default_urls;
    default_urls.allow.emplace();
    for (std::string_view pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
      default_urls.allow->push_back(url_scope_value(pattern));
    add_permission(catalogue, "allow-default-urls", {}, {}, std::move(default_urls));
  }
  if (plugin.default_members)
    catalogue.default_set =
        PermissionSet{"default", "", {plugin.default_members->begin(), plugin.default_members->end()}};
  return catalogue;
}

// The loopback service on port 8000, in every build.
constexpr std::string_view kLoopbackServices[] = {"http://localhost:8000", "http://127.0.0.1:8000"};
constexpr std::string_view kMakerHosts[] = {"https://sorvel.app", "https://www.sorvel.app",
                                            "https://api.sorvel.app"};

ScopeValues url_scope(std::string_view path) {
  ScopeValues scope;
  for (std::string_view host : kMakerHosts)
    scope.allow.push_back(url_scope_value(std::string(host) + std::string(path)));
  for (std::string_view host : kLoopbackServices)
    scope.allow.push_back(url_scope_value(std::string(host) + std::string(path)));
  return scope;
}

// The URL pattern a scope value carries, if any.
const std::string* url_of(const json::Value& value) {
  const json::Value* url = value.is_object() ? value.find("url") : nullptr;
  return url != nullptr && url->is_string() ? &url->as_string() : nullptr;
}

class Resolver {
 public:
  Resolver(const CatalogueMap& catalogues, AccessTable& table) : catalogues_(catalogues), table_(table) {}

  Result<void> resolve(std::string_view reference, const std::optional<ScopeValues>& scope, int depth = 0) {
    const std::size_t colon = reference.rfind(':');
    if (colon == std::string_view::npos || depth > 4)
      return make_error("Permission " + std::string(reference) + " is not known.");
    const std::string name(reference.substr(0, colon));
    const std::string id(reference.substr(colon + 1));
    const auto catalogue = catalogues_.find(name);
    if (catalogue == catalogues_.end())
      return make_error("Permission " + std::string(reference) + " is not known.");
    const Catalogue& c = catalogue->second;
    const PermissionSet* set = nullptr;
    if (id == "default" && c.default_set) set = &*c.default_set;
    if (auto it = c.sets.find(id); it != c.sets.end()) set = &it->second;
    if (set) {
      for (const std::string& member : set->members) {
        // Members of the core-wide set name other catalogues; all others are local identifiers.
        const std::string ref = member.find(':') != std::string::npos ? member : name + ":" + member;
        if (auto r = resolve(ref, scope, depth + 1); !r) return r;
      }
      return {};
    }
    const auto permission = c.permissions.find(id);
    if (permission == c.permissions.end())
      return make_error("Permission " + std::string(reference) + " is not known.");
    grant(name, permission->second, scope);
    return {};
  }

 private:
  void grant(std::string_view catalogue, const Permission& permission,
             const std::optional<ScopeValues>& scope) {
    std::string plugin(catalogue.substr(0, 5) == "core:" ? catalogue.substr(5) : catalogue);
    std::optional<std::uint64_t> number;
    ScopeValues merged;
    if (scope) merged = *scope;
    if (const auto& allow = permission.scope.allow)
      merged.allow.insert(merged.allow.end(), allow->begin(), allow->end());
    if (const auto& deny = permission.scope.deny)
      merged.deny.insert(merged.deny.end(), deny->begin(), deny->end());
    // A permission of scope values alone holds for every command of its plug-in.
    if (permission.allow.empty() && permission.deny.empty()) {
      if (merged.allow.empty() && merged.deny.empty()) return;
      ScopeValues& global = table_.global_scopes[plugin];
      global.allow.insert(global.allow.end(), merged.allow.begin(), merged.allow.end());
      global.deny.insert(global.deny.end(), merged.deny.begin(), merged.deny.end());
      return;
    }
    if (!merged.allow.empty() || !merged.deny.empty()) {
      number = next_scope_++;
      table_.scopes.emplace(*number, std::move(merged));
    }
    const auto add = [&](auto& map, const std::vector<std::string>& commands) {
      for (const std::string& command : commands)
        map["plugin:" + plugin + "|" + command].push_back(CommandGrant{true, {}, {"main"}, {}, number});
    };
    add(table_.allowed, permission.allow);
    add(table_.denied, permission.deny);
  }

  const CatalogueMap& catalogues_;
  AccessTable& table_;
  std::uint64_t next_scope_ = 1;
};

bool matches_grant(const CommandGrant& grant, const CallOrigin& origin) {
  const bool context =
      grant.local ? origin.local : (!origin.local && glob_match(grant.remote_pattern, origin.page_url));
  if (!context) return false;
  for (const auto& p : grant.webviews)
    if (glob_match(p, origin.webview_label)) return true;
  for (const auto& p : grant.windows)
    if (glob_match(p, origin.window_label)) return true;
  return false;
}

// Schemes and hosts compare without case in ASCII only: the window runs in the user's locale,
// and a Turkish one leaves "I" as it is.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct UrlParts {
  std::string scheme, userinfo, host, port, path;
};

std::optional<UrlParts> split_url(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UrlParts parts;
  parts.scheme = std::string(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  const std::size_t path_at = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, path_at);
  rest = path_at == std::string_view::npos ? std::string_view{} : rest.substr(path_at);
  // Credentials end at the last "@", as the URL standard reads them. Credentials that hold a
  // second "@" are refused: a reader that splits at the first would find another host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.userinfo = std::string(authority.substr(0, at));
    if (parts.userinfo.find('@') != std::string::npos) return std::nullopt;
    authority.remove_prefix(at + 1);
  }
  const std::size_t port_at = authority.rfind(':');
  if (port_at != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    parts.port = std::string(authority.substr(port_at + 1));
    authority = authority.substr(0, port_at);
    // A port is a number, "08000" the port 8000, as every URL reader takes it.
    if (!parts.port.empty()) {
      if (parts.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      const std::size_t digit = parts.port.find_first_not_of('0');
      parts.port = digit == std::string::npos ? "0" : parts.port.substr(digit);
      if (parts.port.size() > 5 || std::stoul(parts.port) > 65535) return std::nullopt;
    }
  }
  for (char c : authority) parts.host += ascii_lower(c);
  for (char& c : parts.scheme) c = ascii_lower(c);
  if (parts.host.empty()) return std::nullopt;
  if ((parts.scheme == "https" && parts.port == "443") || (parts.scheme == "http" && parts.port == "80"))
    parts.port.clear();
  const std::size_t end = rest.find_first_of("?#");
  parts.path = std::string(rest.substr(0, end));
  if (parts.path.empty()) parts.path = "/";
  return parts;
}

}  // namespace

json::Value url_scope_value(std::string_view pattern) {
  return json::Value(json::Object{{"url", json::Value(pattern)}});
}

CatalogueMap build_catalogues() {
  CatalogueMap map;
  Catalogue core;
  core.name = "core";
  core.default_set = PermissionSet{"default",
                                   "",
                                   {"core:path:default", "core:event:default", "core:window:default",
                                    "core:webview:default", "core:app:default", "core:image:default",
                                    "core:resources:default", "core:menu:default", "core:tray:default"}};
  map.emplace("core", std::move(core));
  for (const auto& plugin : kCore) map.emplace(std::string(plugin.catalogue), make_catalogue(plugin));
  for (const auto& plugin : kPlugins) map.emplace(std::string(plugin.catalogue), make_catalogue(plugin));
  return map;
}

Result<AccessTable> resolve_grants(const CatalogueMap& catalogues,
                                   const std::vector<CapabilityEntry>& entries) {
  AccessTable table;
  Resolver resolver(catalogues, table);
  for (const auto& entry : entries)
    if (auto r = resolver.resolve(entry.reference, entry.scope); !r) return std::move(r).take_error();
  return table;
}

Result<AccessTable> resolve_capability(const CatalogueMap& catalogues) {
  const std::vector<CapabilityEntry> capability = {
      {"core:default", std::nullopt},
      {"deep-link:default", std::nullopt},
      {"deep-link:allow-get-current", std::nullopt},
      {"dialog:default", std::nullopt},
      {"dialog:allow-ask", std::nullopt},
      {"dialog:allow-confirm", std::nullopt},
      {"dialog:allow-message", std::nullopt},
      {"dialog:allow-open", std::nullopt},
      {"dialog:allow-save", std::nullopt},
      {"opener:allow-open-url", url_scope("/auth/desktop/*")},
      {"http:default", url_scope("/*")},
      {"shell:allow-open", std::nullopt},
  };
  return resolve_grants(catalogues, capability);
}

Result<std::vector<const CommandGrant*>> check_access(const AccessTable& table, std::string_view command,
                                                      const CallOrigin& origin) {
  const std::string name(command);
  const auto refuse = [&] { return make_error("Command " + name + " not allowed by ACL"); };
  if (table.denied.contains(name)) return refuse();
  std::vector<const CommandGrant*> kept;
  if (auto allowed = table.allowed.find(name); allowed != table.allowed.end())
    for (const CommandGrant& grant : allowed->second)
      if (matches_grant(grant, origin)) kept.push_back(&grant);
  const bool plugin = command.substr(0, 7) == "plugin:";
  if (kept.empty() && (plugin || table.check_application_commands)) return refuse();
  return kept;
}

ScopeValues scope_for(const AccessTable& table, std::string_view plugin,
                      const std::vector<const CommandGrant*>& grants) {
  ScopeValues out;
  for (const CommandGrant* grant : grants) {
    if (!grant->scope) continue;
    const auto it = table.scopes.find(*grant->scope);
    if (it == table.scopes.end()) continue;
    out.allow.insert(out.allow.end(), it->second.allow.begin(), it->second.allow.end());
    out.deny.insert(out.deny.end(), it->second.deny.begin(), it->second.deny.end());
  }
  if (auto global = table.global_scopes.find(std::string(plugin)); global != table.global_scopes.end()) {
    out.allow.insert(out.allow.end(), global->second.allow.begin(), global->second.allow.end());
    out.deny.insert(out.deny.end(), global->second.deny.begin(), global->second.deny.end());
  }
  return out;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool url_pattern_match(std::string_view pattern, std::string_view url) {
  const auto want = split_url(pattern);
  const auto got = split_url(url);
  if (!want || !got) return false;
  if (want->scheme != got->scheme || want->host != got->host || want->port != got->port) return false;
  // A pattern without credentials admits any; ours name none.
  if (!want->userinfo.empty() && want->userinfo != got->userinfo) return false;
  return glob_match(want->path, got->path);
}

Result<void> check_fetch_url(const ScopeValues& scope, std::string_view url) {
  const auto matches = [&](const json::Value& value) {
    const std::string* pattern = url_of(value);
    return pattern != nullptr && url_pattern_match(*pattern, url);
  };
  bool allowed = false;
  for (const auto& v : scope.allow) allowed = allowed || matches(v);
  for (const auto& v : scope.deny) allowed = allowed && !matches(v);
  if (!allowed) return make_error("url not allowed on the configured scope: " + std::string(url));
  return {};
}

Result<void> check_open_url(const ScopeValues& scope, std::string_view url, bool names_program) {
  const auto matches = [&](const json::Value& value) {
    const std::string* pattern = url_of(value);
    return pattern != nullptr && glob_match(*pattern, url);
  };
  bool allowed = !names_program;
  bool any = false;
  for (const auto& v : scope.allow) any = any || matches(v);
  for (const auto& v : scope.deny) any = any && !matches(v);
  if (!(allowed && any)) return make_error("Not allowed to open url " + std::string(url));
  return {};
}

}  // namespace sorvel::appconfig
