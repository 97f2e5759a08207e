#include "src/appconfig/permissions.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "tests/support/compiled_locale.hpp"

using namespace sorvel::appconfig;

namespace {

std::size_t grant_count(const AccessTable& t) {
  std::size_t n = 0;
  for (const auto& [k, v] : t.allowed) n += v.size();
  return n;
}

const AccessTable& table() {
  static const CatalogueMap catalogues = build_catalogues();
  static const AccessTable access = resolve_capability(catalogues).value();
  return access;
}

const CallOrigin kMain{"main", "main", true, ""};

// Scope values as JSON text, to show their form.
std::vector<std::string> texts(const std::vector<sorvel::json::Value>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) out.push_back(sorvel::json::write_compact(v));
  return out;
}

}  // namespace

TEST(Catalogues, EveryCommandHasItsAllowAndDenyPermission) {
  const CatalogueMap c = build_catalogues();
  EXPECT_EQ(c.size(), 19u);
  std::size_t core = 0, plugins = 0, members = 0;
  for (const auto& [name, cat] : c) {
    (name.rfind("core", 0) == 0 ? core : plugins) += cat.permissions.size();
    if (name.rfind("core:", 0) == 0) members += cat.default_set->members.size();
    EXPECT_FALSE(cat.global_scope_schema) << name;
    EXPECT_TRUE(cat.sets.empty()) << name;
    for (const auto& [id, p] : cat.permissions) {
      EXPECT_FALSE(p.description || p.platforms || p.version) << name << ":" << id;
      // No scope lists, apart from the opener's default URLs (allowed values only).
      EXPECT_EQ(bool(p.scope.allow), name == "opener" && id == "allow-default-urls") << name << ":" << id;
      EXPECT_FALSE(p.scope.deny) << name << ":" << id;
    }
  }
  EXPECT_EQ(core, 326u);
  EXPECT_EQ(plugins, 79u);
  EXPECT_EQ(members, 92u);
  EXPECT_TRUE(c.at("core").permissions.empty());

  EXPECT_EQ(c.at("dialog").permissions.at("allow-ask").allow, std::vector<std::string>{"message"});
  EXPECT_EQ(c.at("core:app").permissions.at("allow-fetch-data-store-identifiers").allow,
            std::vector<std::string>{"fetch_data_store_identifiers"});
  EXPECT_EQ(c.at("return-loop").permissions.at("allow-open-notification-settings").allow,
            std::vector<std::string>{"open_notification_settings"});
  EXPECT_EQ(c.at("shell").permissions.at("deny-stdin-write").deny, std::vector<std::string>{"stdin_write"});
  EXPECT_FALSE(c.at("document-export").default_set);
  EXPECT_FALSE(c.at("web-auth").default_set);
  EXPECT_EQ(c.at("updater").default_set->members,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  const Permission& urls = c.at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allow.empty());
  ASSERT_TRUE(urls.scope.allow);
  EXPECT_EQ(texts(*urls.scope.allow),
            (std::vector<std::string>{R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})",
                                      R"({"url":"https://*"})"}));
}

TEST(AccessTable, HoldsItsKeysAndFiveValueScopesInEveryBuild) {
  const AccessTable& t = table();
  EXPECT_EQ(t.allowed.size(), 103u);
  EXPECT_EQ(grant_count(t), 109u);
  EXPECT_TRUE(t.denied.empty());
  EXPECT_TRUE(t.global_scopes.empty());
  ASSERT_EQ(t.scopes.size(), 6u);
  EXPECT_EQ(texts(t.scopes.at(1).allow),
            (std::vector<std::string>{R"({"url":"https://sorvel.app/auth/desktop/*"})",
                                      R"({"url":"https://www.sorvel.app/auth/desktop/*"})",
                                      R"({"url":"https://api.sorvel.app/auth/desktop/*"})",
                                      R"({"url":"http://localhost:8000/auth/desktop/*"})",
                                      R"({"url":"http://127.0.0.1:8000/auth/desktop/*"})"}));
  for (std::uint64_t number = 2; number <= 6; ++number) {
    EXPECT_EQ(texts(t.scopes.at(number).allow),
              (std::vector<std::string>{
                  R"({"url":"https://sorvel.app/*"})", R"({"url":"https://www.sorvel.app/*"})",
                  R"({"url":"https://api.sorvel.app/*"})", R"({"url":"http://localhost:8000/*"})",
                  R"({"url":"http://127.0.0.1:8000/*"})"}))
        << number;
    EXPECT_TRUE(t.scopes.at(number).deny.empty());
  }
  EXPECT_EQ(check_access(t, "plugin:webview|internal_toggle_devtools", kMain).value().size(), 1u);

  // A denied name is refused whatever the caller.
  AccessTable denied = t;
  denied.denied["plugin:window|title"].push_back(CommandGrant{});
  EXPECT_EQ(check_access(denied, "plugin:window|title", kMain).error(),
            "Command plugin:window|title not allowed by ACL");
}

TEST(AccessTable, OnlyTheMainWindowsOwnPagesMayCallPlugins) {
  const AccessTable& t = table();
  struct Case {
    std::string command;
    CallOrigin origin;
    int grants;  // -1: refused
  };
  const CallOrigin other{"world-reference-1", "world-reference-1", true, ""};
  const CallOrigin remote{"main", "main", false, "https://example.com/"};
  const Case cases[] = {
      {"plugin:window|title", kMain, 1},
      {"plugin:window|title", other, -1},
      {"plugin:window|title", CallOrigin{"Main", "Main", true, ""}, -1},
      {"plugin:event|listen", other, -1},
      {"plugin:window|title", remote, -1},
      {"plugin:window|set_title", kMain, -1},
      {"plugin:window|close", kMain, -1},
      {"plugin:updater|check", kMain, -1},
      {"plugin:web-auth|authenticate", kMain, -1},
      {"plugin:return-loop|replace_reminders", kMain, -1},
      {"plugin:document-export|pick_images", kMain, -1},
      {"plugin:opener|open_path", kMain, -1},
      {"plugin:shell|execute", kMain, -1},
      {"plugin:dialog|message", kMain, 4},
      {"plugin:dialog|open", kMain, 2},
      {"plugin:deep-link|get_current", kMain, 2},
      {"plugin:shell|open", kMain, 1},
      {"plugin:app|version", kMain, 1},
      {"interface_zoom_supported", other, 0},  // the program's own commands are not in the table
      {"interface_zoom_supported", remote, 0},
  };
  for (const Case& c : cases) {
    const auto r = check_access(t, c.command, c.origin);
    if (c.grants < 0) {
      ASSERT_FALSE(r.ok()) << c.command;
      EXPECT_EQ(r.error(), "Command " + c.command + " not allowed by ACL");
    } else {
      ASSERT_TRUE(r.ok()) << c.command << " from " << c.origin.window_label;
      EXPECT_EQ(static_cast<int>(r.value().size()), c.grants) << c.command;
    }
  }

  const auto title = check_access(t, "plugin:window|title", kMain).value();
  EXPECT_FALSE(title[0]->scope);
  int scope = 2;
  for (const char* cmd : {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}) {
    const auto grants = check_access(t, std::string("plugin:http|") + cmd, kMain).value();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0]->scope, static_cast<std::uint64_t>(scope++)) << cmd;
  }
}

TEST(AccessTable, UrlScopesOfFetchAndOpener) {
  const AccessTable& t = table();
  const ScopeValues fetch = scope_for(t, "http", check_access(t, "plugin:http|fetch", kMain).value());
  const ScopeValues open = scope_for(t, "opener", check_access(t, "plugin:opener|open_url", kMain).value());
  struct Case {
    const ScopeValues& scope;
    bool fetch;
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {fetch, true, "https://api.sorvel.app/v1/books?page=2#x", true},
      {fetch, true, "https://API.sorvel.app:443/", true},
      {fetch, true, "http://127.0.0.1:8000/", true},
      {fetch, true, "http://127.0.0.1:8000/api/v1?x=1", true},
      {fetch, true, "http://localhost:8000/anything", true},
      {fetch, true, "http://127.0.0.1:8001/", false},
      {fetch, true, "http://127.0.0.1:08000/x", true},  // a port is a number
      {fetch, true, "https://sorvel.app:0443/", true},
      {fetch, true, "http://sorvel.app/", false},
      {fetch, true, "https://evil.example/?https://sorvel.app/", false},
      {fetch, true, "https://sorvel.app@evil.example/", false},
      {fetch, true, "https://reader:secret@api.sorvel.app/v1", true},  // credentials are free
      {fetch, true, "https://a@evil.example@api.sorvel.app/", false},  // split at the first "@" elsewhere
      {open, false, "https://sorvel.app/auth/desktop/start?state=1", true},
      {open, false, "https://www.sorvel.app/auth/desktop/x", true},
      {open, false, "https://api.sorvel.app/auth/desktop/x", true},
      {open, false, "http://localhost:8000/auth/desktop/x", true},
      {open, false, "http://127.0.0.1:8000/auth/desktop/x", true},
      {open, false, "https://sorvel.app/auth/desktop", false},
      {open, false, "https://sorvel.app/pricing", false},
  };
  for (const Case& c : cases) {
    const bool ok =
        c.fetch ? check_fetch_url(c.scope, c.url).ok() : check_open_url(c.scope, c.url, false).ok();
    EXPECT_EQ(ok, c.allowed) << c.url;
  }
  EXPECT_EQ(check_fetch_url(fetch, "http://sorvel.app/").error(),
            "url not allowed on the configured scope: http://sorvel.app/");
  EXPECT_EQ(check_open_url(open, "https://sorvel.app/auth/desktop/x", true).error(),
            "Not allowed to open url https://sorvel.app/auth/desktop/x");
}

// The window runs in the user's locale; a Turkish one must not change how a host compares.
TEST(AccessTable, FetchHostsCompareWithoutCaseUnderATurkishLocale) {
  const sorvel::test_support::CompiledLocale turkish("tr_TR");
  ASSERT_EQ(turkish.error(), "");
  const AccessTable& t = table();
  const ScopeValues fetch = scope_for(t, "http", check_access(t, "plugin:http|fetch", kMain).value());
  for (const char* url :
       {"https://API.sorvel.app/v1", "HTTPS://api.sorvel.app/v1", "http://LOCALHOST:8000/x"})
    EXPECT_TRUE(check_fetch_url(fetch, url).ok()) << url;
  EXPECT_FALSE(check_fetch_url(fetch, "https://APİ.sorvel.app/v1").ok());
}

// The opener's default URLs name no command: granted, they hold for the whole plug-in as its
// global scope, beside whatever its commands are granted.
TEST(AccessTable, ScopeValuesOfAPermissionWithoutCommandsHoldForTheWholePlugin) {
  const CatalogueMap catalogues = build_catalogues();
  const auto alone = resolve_grants(catalogues, {{"opener:allow-default-urls", std::nullopt}});
  ASSERT_TRUE(alone.ok()) << alone.error();
  EXPECT_TRUE(alone->allowed.empty());
  EXPECT_TRUE(alone->scopes.empty());
  ASSERT_TRUE(alone->global_scopes.contains("opener"));
  EXPECT_EQ(texts(alone->global_scopes.at("opener").allow),
            (std::vector<std::string>{R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})",
                                      R"({"url":"https://*"})"}));

  const auto set = resolve_grants(catalogues, {{"opener:default", std::nullopt}});
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_EQ(set->allowed.size(), 2u);  // open_url and reveal_item_in_dir, not open_path
  const auto grants = check_access(*set, "plugin:opener|open_url", kMain).value();
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_FALSE(grants[0]->scope);
  const ScopeValues scope = scope_for(*set, "opener", grants);
  EXPECT_TRUE(check_open_url(scope, "https://example.com/page", false).ok());
  EXPECT_TRUE(check_open_url(scope, "tel:0123", false).ok());
  EXPECT_FALSE(check_open_url(scope, "file:///etc/passwd", false).ok());
}
