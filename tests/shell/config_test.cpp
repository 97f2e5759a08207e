/*
 * Builds the application context from the shared fixture front end and checks what start-up later
 * relies on: window entry, package version, plug-in settings, icon, policies and access table.
 * Most tests build a context of their own, so one that edits its context, by taking the main
 * window or dropping the icon, leaves the others alone. Results are asserted ok before they are
 * read, because the checks after that go straight through the pointer. The later tests need no
 * context: they check thread creation, address parsing, the folder and file scope against real
 * files under /tmp, and number formatting under a German locale.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "json/text.hpp"
#include "src/appconfig/app_context.hpp"
#include "src/appconfig/app_module.hpp"
#include "src/appconfig/asset_scope.hpp"
#include "src/appconfig/numeric_locale.hpp"
#include "src/appconfig/open_target.hpp"
#include "tests/shell/fixture.hpp"
#include "tests/support/compiled_locale.hpp"

using namespace sorvel::appconfig;

TEST(AppContext, HoldsTheMainWindowIdentityAndPluginSettings) {
  const auto context = build_app_context(fixture_front_end());
  ASSERT_TRUE(context.ok()) << context.error();
  const AppConfiguration& c = context->configuration;
  // Asserted rather than expected, because the lines below index entry 0 and must not run on an
  // empty list.
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].title, "Sorvel");
  EXPECT_EQ(c.windows[0].url, "index.html");
  EXPECT_EQ(c.windows[0].width, 1280.0);
  EXPECT_EQ(c.windows[0].height, 800.0);
  EXPECT_TRUE(c.windows[0].center);
  // Joined with ||, so one set member is enough to fail the line; the message will not tell which
  // one it was.
  EXPECT_FALSE(c.windows[0].x || c.windows[0].min_width || c.windows[0].max_width);
  // The rest of the shell's window record stays at its defaults: no theme, agent or parent.
  EXPECT_FALSE(c.windows[0].theme || c.windows[0].user_agent || c.windows[0].parent);
  EXPECT_EQ(c.windows[0].scroll_bar_style, "default");
  EXPECT_EQ(c.windows[0].title_bar_style, "visible");
  EXPECT_TRUE(c.windows[0].allow_link_preview);
  EXPECT_FALSE(c.main_binary_name || c.tray_icon || c.global_script_interface || c.toolkit_application_id);
  EXPECT_TRUE(c.security.capabilities.empty() && c.security.headers.empty());
  // One switch for all directives, on: script-src and style-src may both be extended.
  EXPECT_EQ(c.security.modification.setting, (std::variant<bool, std::vector<std::string>>(true)));
  EXPECT_EQ(c.packaging.webview_install_mode, "downloadBootstrapper");
  EXPECT_FALSE(c.packaging.webview_fixed_runtime);

  EXPECT_EQ(context->package.name, "Sorvel");
  const SemanticVersion v = context->package.version;
  EXPECT_EQ(v, (SemanticVersion{1, 45, 2, "", ""}));
  EXPECT_GT(v, parse_semantic_version("1.45.1").value());
  EXPECT_LT(v, parse_semantic_version("1.46.0").value());
  // Two numbers are not a version: the parser wants all three and does not fill in a zero.
  EXPECT_FALSE(parse_semantic_version("1.45").ok());
  // Precedence as semantic versions order it, each row lower than the next.
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",   "1.0.0-beta.2",
                             "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",            "1.45.2-rc", "1.45.2"};
  // Compares each neighbouring pair, nine for the ten rows; i + 1 in the condition keeps the
  // second index inside the array. Two rows are easy to get wrong: alpha.1 ranks below alpha.beta
  // because a numeric part is lower than a worded one, and beta.2 ranks below beta.11 because the
  // parts compare as numbers, where a comparison of text would put 11 first.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i)
    EXPECT_LT(parse_semantic_version(ascending[i]).value(), parse_semantic_version(ascending[i + 1]).value())
        << ascending[i] << " < " << ascending[i + 1];
  // A leading zero in a number is refused, not read as 1.
  EXPECT_FALSE(parse_semantic_version("01.45.2").ok());

  std::vector<std::string> keys;
  const PluginSettings& plugins = c.plugins;
  for (const auto& [k, v] : plugins) keys.push_back(k);
  // The whole list is compared, so a plug-in added to the configuration fails here just as a lost
  // one does.
  EXPECT_EQ(keys, (std::vector<std::string>{"deep-link", "shell", "updater"}));
  // Compared as compact JSON text, so key order and nesting count as well as the values.
  EXPECT_EQ(sorvel::json::write_compact(c.plugins.at("deep-link")), R"({"desktop":{"schemes":["sorvel"]}})");
  EXPECT_EQ(c.plugins.at("shell")["open"].as_string(), kOpenPattern);
  // The key is pasted into the expected text as it stands, which matches only while it holds no
  // character that JSON would escape.
  EXPECT_EQ(
      sorvel::json::write_compact(c.plugins.at("updater")),
      R"({"allowDowngrades":false,"endpoints":["https://updates.sorvel.app/updates/stable.json"],"pubkey":")" +
          std::string(kUpdatePublicKey) +
          R"(","requireSignedVersion":true,"windows":{"installMode":"passive"}})");
  EXPECT_EQ(std::string(kUpdatePublicKey).size(), 152u);

  EXPECT_FALSE(context->application_icon);
  EXPECT_FALSE(context->global_interface_scripts);
  ASSERT_TRUE(context->default_window_icon);
  EXPECT_EQ(context->default_window_icon->width, 32u);
  // 32 x 32 pixels at four bytes each make 4096.
  EXPECT_EQ(context->default_window_icon->pixels.size(), 4096u);
  // The same security settings give a different policy for each kind of build; the kind alone
  // decides.
  EXPECT_EQ(served_policy(c.security, BuildKind::release), release_policy());
  EXPECT_EQ(served_policy(c.security, BuildKind::development), development_policy());
}

TEST(AppContext, WindowIconHasTheApplicationIconsOpaqueAndClearPixels) {
  const RgbaImage icon = default_window_icon();
  ASSERT_EQ(icon.pixels.size(), 4096u);
  EXPECT_EQ(icon.height, 32u);
  int opaque = 0, clear = 0;
  // Starts at byte 3 and steps by 4, so it reads only the alpha byte of each of the 1024 pixels.
  // The counts below, 932 opaque and 16 clear, leave 76 partly transparent pixels, so an icon
  // whose edges were flattened to on or off would fail.
  for (std::size_t i = 3; i < icon.pixels.size(); i += 4) {
    opaque += icon.pixels[i] == 255;
    clear += icon.pixels[i] == 0;
  }
  EXPECT_EQ(opaque, 932);
  EXPECT_EQ(clear, 16);
  // Referred to in place: the context holds the same bytes, not a copy.
  EXPECT_EQ(build_app_context(fixture_front_end())->default_window_icon->pixels.data(), icon.pixels.data());
}

// The context owns the asset table it was given, in an allocation of its own, while the files
// stay where the program holds them.
TEST(AppContext, OwnsTheAssetTableItWasGivenAndRefersToTheFilesInPlace) {
  // Held by reference, since the checks below compare addresses and a copy would have a different
  // one.
  const FrontEndAssets& given = fixture_front_end();
  const auto context = build_app_context(given);
  ASSERT_TRUE(context.ok()) << context.error();
  ASSERT_TRUE(context->assets);
  // Different addresses show that the table object is the context's own; the equal data pointers
  // below show that its slots and digests still lie in the caller's memory, which must therefore
  // outlive the context.
  EXPECT_NE(static_cast<const void*>(&*context->assets), static_cast<const void*>(&given));
  EXPECT_EQ(context->assets->files.slots.data(), given.files.slots.data());
  EXPECT_EQ(context->assets->global_digests.data(), given.global_digests.data());
}

TEST(AppContext, AppModuleAnswersFromThePackageDetailsIdentityAndIcon) {
  const auto context = build_app_context(fixture_front_end());
  ASSERT_TRUE(context.ok());
  // Answers are JSON text, so a string comes back with its quotes.
  EXPECT_EQ(app_module_answer(*context, "name"), "\"Sorvel\"");
  EXPECT_EQ(app_module_answer(*context, "version"), "\"1.45.2\"");
  EXPECT_EQ(app_module_answer(*context, "identifier"), "\"" + context->configuration.identifier + "\"");
  // Eight is the length of ".desktop", so this looks at the end of the identifier only.
  EXPECT_EQ(context->configuration.identifier.substr(context->configuration.identifier.size() - 8),
            ".desktop");
  const auto icon = app_module_answer(*context, "default_window_icon");
  ASSERT_TRUE(icon);
  const auto value = sorvel::json::parse(*icon);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ((*value)["width"].as_uint(), 32u);
  EXPECT_EQ((*value)["height"].as_uint(), 32u);
  ASSERT_EQ((*value)["rgba"].size(), 4096u);
  // A step of 97 leaves remainder 1 when divided by 4, so successive samples (0, 97, 194, 291...)
  // move through red, green, blue and alpha in turn. A swapped channel order would show without
  // comparing all 4096 values.
  for (std::size_t i = 0; i < 4096; i += 97)
    EXPECT_EQ((*value)["rgba"][i].as_uint(), context->default_window_icon->pixels[i]) << i;
  // No answer at all, which is different from the text "null" that a missing icon gives below.
  EXPECT_FALSE(app_module_answer(*context, "bundle_type"));
  // The access table grants it to no page: the front end is refused before the module answers.
  EXPECT_FALSE(check_access(context->authority.access, "plugin:app|default_window_icon",
                            CallOrigin{"main", "main", true, ""})
                   .ok());
  // The icon is an optional member of the context: a context without one answers null.
  auto without = build_app_context(fixture_front_end());
  ASSERT_TRUE(without.ok());
  without->default_window_icon.reset();
  EXPECT_EQ(app_module_answer(*without, "default_window_icon"), "null");
}

TEST(AppContext, StartUpTakesTheMainWindowOutAndClearsItsCreateFlag) {
  auto context = build_app_context(fixture_front_end());
  ASSERT_TRUE(context.ok());
  // The flag has to be up at first, or the check that it is cleared would prove nothing.
  ASSERT_TRUE(context->configuration.windows[0].create);
  const auto main = take_main_window(*context);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->label, "main");
  EXPECT_FALSE(main->create);
  EXPECT_EQ(main->width, 1280.0);
  // The entry stays in the list with its flag down, and the second call then comes back empty.
  EXPECT_FALSE(context->configuration.windows[0].create);
  EXPECT_FALSE(take_main_window(*context));  // taken once only
}

TEST(AppContext, IsBuiltOnAThreadOfItsOwnWithAnEightMebibyteStack) {
  EXPECT_EQ(kContextBuilderStack, 8u * 1024 * 1024);
  std::size_t stack = 0;
  std::thread::id where;
  // The work writes to locals of this test through references and without a lock. That holds only
  // because the call returns after the work has finished, so the values can be read straight away.
  ASSERT_TRUE(run_on_thread_with_stack(kContextBuilderStack, [&] {
                pthread_attr_t attr;
                pthread_getattr_np(pthread_self(), &attr);
                pthread_attr_getstacksize(&attr, &stack);
                pthread_attr_destroy(&attr);
                where = std::this_thread::get_id();
              }).ok());
  // At least, not exactly: the system may give a thread more stack than was asked for.
  EXPECT_GE(stack, kContextBuilderStack);
  EXPECT_NE(where, std::this_thread::get_id());
  const auto on_thread = build_app_context_on_own_thread(fixture_front_end());
  ASSERT_TRUE(on_thread.ok()) << on_thread.error();
  // Two results are nested here: the outer one says whether the thread ran, the inner one whether
  // the context could be built. Each has its own error and must be checked in turn.
  const auto& context = *on_thread;
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_EQ(context->configuration.build.dev_url, "http://localhost:1420/");
  // Pins the size of the access table, so a command granted or withdrawn has to be matched by a
  // change here.
  EXPECT_EQ(context->authority.access.allowed.size(), 103u);
}

// The window program's first steps: everything after them (states, guard, plug-ins, window) is
// handed a configuration already built and joined, with the main window's entry taken out, and
// runs back on the caller's thread; its exit code is the program's.
TEST(AppContext, TheRestOfStartUpRunsOnlyOnceTheConfigurationIsBuilt) {
  const std::thread::id caller = std::this_thread::get_id();
  int calls = 0;
  // The callback stands in for the rest of start-up and records what it was handed.
  const int code = start_window_program(fixture_front_end(), [&](WindowStart start) {
    ++calls;
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_TRUE(start.context);
    // EXPECT does not stop the callback, so an absent context must be left here before it is read.
    // ASSERT cannot be used, as it returns without a value.
    if (!start.context) return 1;
    EXPECT_EQ(start.context->configuration.build.dev_url, "http://localhost:1420/");
    EXPECT_FALSE(start.context->configuration.windows[0].create);
    EXPECT_TRUE(start.main_entry && start.main_entry->label == "main");
    // Neither 0 nor the 1 returned above, so a 7 coming out can only be this value passed through.
    return 7;
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(calls, 1);
}

// A thread that cannot be started is told apart from a failure on the thread: start-up stops
// with the stack size and the cause, and the work never runs.
TEST(AppContext, AThreadThatCannotStartNamesItsStackAndTheCause) {
  bool ran = false;
  // 2^62 bytes is more than a process can map, so creating the thread fails. Shifted right by 20
  // it is 2^42, and the message must name 4398046511104MiB.
  const auto started = run_on_thread_with_stack(std::size_t{1} << 62, [&] { ran = true; });
  ASSERT_FALSE(started.ok());
  EXPECT_FALSE(ran);
  const std::string prefix =
      "unable to create thread with " + std::to_string((std::size_t{1} << 62) >> 20) + "MiB stack: ";
  // rfind with position 0 matches only at the very start, which makes it a test for a prefix.
  EXPECT_EQ(started.error().rfind(prefix, 0), 0u) << started.error();
  // Some cause must follow the prefix; its wording comes from the system and is left open.
  EXPECT_GT(started.error().size(), prefix.size());
}

TEST(AppContext, DevelopmentAddressIsParsedAsAUrl) {
  struct Case {
    const char* text;
    bool url;
  };
  // The refused rows each break one thing: no scheme, no host, a host and port without a scheme in
  // front, a blank inside the host, a port above 65535, and an empty text.
  const Case cases[] = {
      {"http://localhost:1420/", true},
      {"http://127.0.0.1:1420", true},
      {"https://example.com/a?b#c", true},
      {"://localhost:1420/", false},
      {"http://", false},
      {"localhost:1420", false},
      {"http://local host/", false},
      {"http://localhost:99999999/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto checked = check_absolute_url(c.text);
    EXPECT_EQ(checked.ok(), c.url) << c.text;
    if (!checked.ok()) {
      // The refusal quotes the address as given, so the empty one reads: The address "" is not a
      // URL.
      EXPECT_EQ(checked.error().rfind(std::string("The address \"") + c.text + "\" is not a URL: ", 0), 0u)
          << checked.error();
    }
  }
}

TEST(AssetScope, ServesNothingUntilAPathEntersAndNeverLeavesIt) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a
  // literal.
  char dir_template[] = "/tmp/sorvel-scope-XXXXXX";
  const std::string root = mkdtemp(dir_template);
  mkdir((root + "/book").c_str(), 0700);
  std::ofstream(root + "/book/cover.png") << "x";
  std::ofstream(root + "/secret.txt") << "y";
  // A link that lies inside the folder but leads out of it, used below both before and after its
  // target is allowed.
  symlink((root + "/secret.txt").c_str(), (root + "/book/link.txt").c_str());

  AssetScope scope;
  EXPECT_TRUE(scope.empty());
  // An empty string is the refusal; an allowed path comes back resolved.
  EXPECT_EQ(scope.resolve_allowed(root + "/book/cover.png"), "");
  // A folder must exist to be allowed, unlike the export file further down.
  EXPECT_FALSE(scope.allow_directory(root + "/missing"));
  ASSERT_TRUE(scope.allow_directory(root + "/book"));
  EXPECT_EQ(scope.resolve_allowed(root + "/book/cover.png"), root + "/book/cover.png");
  // The dots are worked out before the path is compared, so starting with the allowed folder's
  // name does not help.
  EXPECT_EQ(scope.resolve_allowed(root + "/book/../secret.txt"), "");
  EXPECT_EQ(scope.resolve_allowed(root + "/book/link.txt"), "");  // a link out of the folder
  EXPECT_EQ(scope.resolve_allowed(root + "/bookish"), "");
  ASSERT_TRUE(scope.allow_file(root + "/secret.txt"));
  // The same link now resolves, because its target was allowed by name; the answer is the target's
  // path, not the link's.
  EXPECT_EQ(scope.resolve_allowed(root + "/book/link.txt"), root + "/secret.txt");
  ASSERT_TRUE(scope.allow_file(root + "/export.pdf"));  // named by a save dialog, written later
  std::ofstream(root + "/export.pdf") << "%PDF";
  EXPECT_EQ(scope.resolve_allowed(root + "/export.pdf"), root + "/export.pdf");
  // The file may be missing, but its folder may not.
  EXPECT_FALSE(scope.allow_file(root + "/missing/x.pdf"));

  // The query is cut off and %20 becomes a blank; an address of any other host, as in the last of
  // these checks, gives an empty path.
  EXPECT_EQ(asset_url_path("asset://localhost/tmp/a%20b.png?x"), "/tmp/a b.png");
  EXPECT_EQ(asset_url_path("http://asset.localhost/tmp/c.png"), "/tmp/c.png");
  EXPECT_EQ(asset_url_path("https://elsewhere/tmp/c.png"), "");
  std::system(("rm -rf " + root).c_str());
}

// The window's toolkit takes the user's locale; numbers must still come out with a point.
TEST(NumericLocale, NumbersKeepTheirPointUnderALocaleWithADecimalComma) {
  const sorvel::test_support::CompiledLocale german("de_DE");
  ASSERT_EQ(german.error(), "");
  // Formats afresh at each call, so the same conversion can be compared before and after the
  // switch.
  const auto format = [] {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text);
  };
  EXPECT_EQ(format(), "1,5") << "the locale writes a decimal comma";
  keep_numbers_in_c_locale();
  EXPECT_EQ(format(), "1.5");
  // Reading depends on the locale as writing does: with a decimal comma in force strtod would stop
  // at the point and return 2.
  EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
}
