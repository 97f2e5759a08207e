#include "src/appconfig/open_target.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "src/appconfig/app_configuration.hpp"

using namespace sorvel::appconfig;
using sorvel::json::Object;
using sorvel::json::Value;

namespace {

// The shell plug-in's entry of the plug-in settings, as the window looks it up.
const Value& shell_entry() {
  static const Value entry = build_configuration().plugins.at("shell");
  return entry;
}

}  // namespace

TEST(OpenTarget, StartAnchorBindsTheLinkAndEndAnchorTheDrivePath) {
  char dir_template[] = "/tmp/sorvel-open-XXXXXX";
  const std::string existing = mkdtemp(dir_template);
  struct Case {
    std::string target;
    bool matches;  // the open pattern
    bool opens;    // what the open command allows
  };
  const Case cases[] = {
      {"tel:0123456789", true, true},
      {"https://sorvel.app/help?x=1", true, true},
      {"http://example.com", true, true},
      {"mailto:author@example.com", true, true},
      {existing, true, true},
      {existing + "/no-such-file", true, true},  // fails when opened, not here
      {"/", true, true},
      {"C:\\Users\\author\\book.pdf", true, true},
      {"C:/Users/author", true, true},
      {"mailto:", false, false},
      {"tel: 123", false, false},
      {"tel:\u00A0123", false, false},  // Unicode white space counts as white space
      // Only the first character after the colon is tested; what follows it is free.
      {"mailto:author name@example.com", true, true},
      {"tel:0123 456", true, true},
      {"https://a b", true, true},
      {"https://x\n", true, true},
      {"https://a\u2028b", true, true},
      {"https://caf\u00E9.example", true, true},
      // The start anchor binds only the link alternative and the end anchor only the drive
      // path: any text that holds a "/" passes, and so does one that ends with a drive path.
      {"HTTPS://example.com", true, true},
      {"relative/path/with/slash", true, true},
      {"file:///etc/passwd", true, true},
      {"smb://server/share", true, true},
      {"notes on C:\\draft.txt", true, true},
      {"HTTPS:example.com", false, false},
      {"mailto: someone", false, false},
      {"folder\\file.txt", false, false},
      {"plain words", false, false},
      {"", false, false},
      {std::string("C:\\x\0y", 6), false, false},
      // The pattern lets a path through from its leading "/" and a link from its first
      // character; the opener's C string would stop at the NUL, so neither is opened.
      {std::string("/tmp\0/x", 7), true, false},
      {std::string("https://x\0y", 11), true, false},
      {std::string("x\0C:\\y", 6), true, false},
      {"/caf\xC3", false, false},  // not UTF-8 text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_open_pattern(kOpenPattern, c.target), c.matches) << c.target;
    const auto checked = check_open_target(shell_entry(), c.target);
    EXPECT_EQ(checked.ok(), c.opens) << c.target;
    if (!checked.ok()) {
      EXPECT_NE(checked.error().find("Not allowed to open"), std::string::npos);
    }
  }
  rmdir(existing.c_str());
}

// The open command follows the pattern its own entry holds, not a copy of its own.
TEST(OpenTarget, TheCommandTestsThePatternOfTheShellEntry) {
  const Value phones(Object{{"open", Value(R"(tel:\S+)")}});
  const struct {
    Value entry;
    std::string target;
    bool opens;
  } cases[] = {
      {phones, "tel:0123", true},
      {phones, "tel:0123\n", false},  // the end anchor is the very end, not before a last newline
      {phones, "https://sorvel.app/", false},
      {phones, "/tmp", false},
      {Value(Object{{"open", Value("(")}}), "tel:0123", false},  // a pattern that does not compile
      {Value(Object{}), "https://sorvel.app/", false},           // no pattern: nothing opens
      {Value(), "/tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_open_target(c.entry, c.target).ok(), c.opens) << c.target;
}
