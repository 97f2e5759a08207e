#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "src/appconfig/app_context.hpp"
#include "src/appconfig/asset_scope.hpp"
#include "tests/shell/fixture.hpp"

using namespace sorvel::appconfig;

TEST(AppContext, HoldsTheMainWindowIdentityAndPluginSettings) {
  const auto context = build_app_context(fixture_front_end(), BuildKind::release);
  ASSERT_TRUE(context.ok()) << context.error();
  const AppConfiguration& c = context->configuration;
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].title, "Sorvel");
  EXPECT_EQ(c.windows[0].url, "index.html");
  EXPECT_EQ(c.windows[0].width, 1280.0);
  EXPECT_EQ(c.windows[0].height, 800.0);
  EXPECT_TRUE(c.windows[0].center);
  EXPECT_FALSE(c.windows[0].x || c.windows[0].min_width || c.windows[0].max_width);

  EXPECT_EQ(context->package.name, "Sorvel");
  const SemanticVersion v = context->package.version;
  EXPECT_EQ(v, (SemanticVersion{1, 45, 2, "", ""}));
  EXPECT_GT(v, parse_semantic_version("1.45.1").value());
  EXPECT_LT(v, parse_semantic_version("1.46.0").value());
  EXPECT_FALSE(parse_semantic_version("1.45").ok());
  EXPECT_FALSE(parse_semantic_version("01.45.2").ok());

  std::vector<std::string> keys;
  for (const auto& [k, v] : c.plugins) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"deep-link", "shell", "updater"}));
  EXPECT_EQ(c.plugins.at("deep-link"), R"({"desktop":{"schemes":["sorvel"]}})");
  EXPECT_EQ(std::string(kUpdatePublicKey).size(), 152u);

  EXPECT_EQ(context->default_window_icon.width, 32u);
  EXPECT_EQ(context->default_window_icon.pixels.size(), 4096u);
  EXPECT_EQ(context->served_policy(), release_policy());
  EXPECT_EQ(build_app_context(fixture_front_end(), BuildKind::development)->served_policy(), development_policy());
}

TEST(AssetScope, ServesNothingUntilAPathEntersAndNeverLeavesIt) {
  char dir_template[] = "/tmp/sorvel-scope-XXXXXX";
  const std::string root = mkdtemp(dir_template);
  mkdir((root + "/book").c_str(), 0700);
  std::ofstream(root + "/book/cover.png") << "x";
  std::ofstream(root + "/secret.txt") << "y";
  symlink((root + "/secret.txt").c_str(), (root + "/book/link.txt").c_str());

  AssetScope scope;
  EXPECT_TRUE(scope.empty());
  EXPECT_EQ(scope.resolve_allowed(root + "/book/cover.png"), "");
  EXPECT_FALSE(scope.allow_directory(root + "/missing"));
  ASSERT_TRUE(scope.allow_directory(root + "/book"));
  EXPECT_EQ(scope.resolve_allowed(root + "/book/cover.png"), root + "/book/cover.png");
  EXPECT_EQ(scope.resolve_allowed(root + "/book/../secret.txt"), "");
  EXPECT_EQ(scope.resolve_allowed(root + "/book/link.txt"), "");  // a link out of the folder
  EXPECT_EQ(scope.resolve_allowed(root + "/bookish"), "");
  ASSERT_TRUE(scope.allow_file(root + "/secret.txt"));
  EXPECT_EQ(scope.resolve_allowed(root + "/book/link.txt"), root + "/secret.txt");
  ASSERT_TRUE(scope.allow_file(root + "/export.pdf"));  // named by a save dialog, written later
  std::ofstream(root + "/export.pdf") << "%PDF";
  EXPECT_EQ(scope.resolve_allowed(root + "/export.pdf"), root + "/export.pdf");
  EXPECT_FALSE(scope.allow_file(root + "/missing/x.pdf"));

  EXPECT_EQ(asset_url_path("asset://localhost/tmp/a%20b.png?x"), "/tmp/a b.png");
  EXPECT_EQ(asset_url_path("http://asset.localhost/tmp/c.png"), "/tmp/c.png");
  EXPECT_EQ(asset_url_path("https://elsewhere/tmp/c.png"), "");
  std::system(("rm -rf " + root).c_str());
}
