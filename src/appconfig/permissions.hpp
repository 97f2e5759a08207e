// Which plug-in commands the front end may call: the permission catalogues of the shell core
// and the plug-ins, the application's capability resolved into an access table, and the check
// every call from a web view goes through.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::appconfig {

// Scope values are JSON values; every one here is an object with the single key "url" whose
// value is a URL pattern. A value without a "url" text matches no URL.
struct ScopeValues {
  std::vector<json::Value> allow;
  std::vector<json::Value> deny;
};

// The scope value {"url": pattern}.
json::Value url_scope_value(std::string_view pattern);

// A permission's scope: an optional list of allowed values and an optional list of denied ones.
struct PermissionScope {
  std::optional<std::vector<json::Value>> allow;
  std::optional<std::vector<json::Value>> deny;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
  PermissionScope scope;
  // Absent in every catalogue here: no description, every platform, no version.
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint32_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct Catalogue {
  std::string name;
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
  std::optional<json::Value> global_scope_schema;  // absent in every catalogue here
};

using CatalogueMap = std::map<std::string, Catalogue>;

// The nine core catalogues ("core:app" ... "core:window"), the core-wide "core", and the
// catalogues of the plug-ins ("deep-link" ... "web-auth").
CatalogueMap build_catalogues();

struct CommandGrant {
  bool local = true;           // the calling page belongs to the application's own front end
  std::string remote_pattern;  // used when not local
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::optional<std::uint64_t> scope;
};

struct AccessTable {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, ScopeValues> scopes;
  std::map<std::string, ScopeValues> global_scopes;
  bool check_application_commands = false;
};

enum class BuildKind { release, development };

// One permission or set of a capability, "catalogue:identifier", with the scope the capability
// gives it.
struct CapabilityEntry {
  std::string reference;
  std::optional<ScopeValues> scope;
};

// Grants to the window "main" for local pages, resolved from the entries in their order. A
// permission that names no command grants nothing and adds its scope values to its plug-in's
// global scope; every other permission with scope values gets the next scope number.
Result<AccessTable> resolve_grants(const CatalogueMap& catalogues,
                                   const std::vector<CapabilityEntry>& entries);

// The application's capability: one grant to the window "main" for local pages, the same table
// in every build (a release build's devtools toggle finds no developer tools to open).
Result<AccessTable> resolve_capability(const CatalogueMap& catalogues);

struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool local = true;     // the page is one of the application's own
  std::string page_url;  // for remote pages
};

// The grants that apply to a call, or the refusal "Command NAME not allowed by ACL".
// The program's own commands (no "plugin:" prefix) pass with no grants.
Result<std::vector<const CommandGrant*>> check_access(const AccessTable& table, std::string_view command,
                                                      const CallOrigin& origin);

// The scope values the granted command receives, in grant order.
ScopeValues scope_for(const AccessTable& table, std::string_view plugin,
                      const std::vector<const CommandGrant*>& grants);

// Glob over a whole text: "*" any run, "?" one character; case-sensitive.
bool glob_match(std::string_view pattern, std::string_view text);

// The HTTP client's URL check: scheme, host and port must equal the pattern's; a path
// pattern ending in "*" admits every path with that prefix; query, fragment and, where the
// pattern names none, credentials are free.
bool url_pattern_match(std::string_view pattern, std::string_view url);

// Scope rules of the two scoped plug-ins, with their refusal texts.
Result<void> check_fetch_url(const ScopeValues& scope, std::string_view url);
Result<void> check_open_url(const ScopeValues& scope, std::string_view url, bool names_program);

}  // namespace sorvel::appconfig
