// Argument reading as every handler does it: by camelCase key, in declaration order,
// with the exact invalid-argument texts.
#include "src/app/arguments.hpp"

#include <gtest/gtest.h>

#include "src/app/dispatcher.hpp"

namespace sorvel::app {
namespace {

// Stands in for a feature handler with three parameters.
Answer three_parameters(Call& call) {
  // The order of these three reads is what the tests observe: when several arguments are wrong,
  // the error names the one read first.
  auto project_path = call.arg<std::string>("projectPath");
  auto count = call.arg<std::uint32_t>("count");
  auto label = call.optional_arg<std::string>("label");
  return json_answer(json::Object{{"projectPath", json::Value(project_path)},
                                  {"count", json::Value(count)},
                                  {"label", label ? json::Value(*label) : json::Value()}});
}

// Reads no argument, so it can show that a payload nobody reads is never refused.
Answer no_parameters(Call&) { return null_answer(); }

// Registers one handler under an asynchronous and a synchronous command, so the error texts can be
// checked on both routes. GoogleTest builds the fixture anew for each test, and with it the
// AppContext.
struct ArgumentsTest : ::testing::Test {
  ArgumentsTest() : app(2, 1) {
    register_command(app, "series_rename", three_parameters);     // asynchronous
    register_command(app, "hyphenation_word", three_parameters);  // synchronous
    register_command(app, "series_list", no_parameters);
  }
  // Runs a command and waits for its answer; bytes marks args as raw bytes instead of JSON text.
  Answer call(std::string name, std::string args, bool bytes = false) {
    return invoke_and_wait(app, CommandRequest{std::move(name), std::move(args), bytes, nullptr});
  }
  AppContext app;
};

TEST_F(ArgumentsTest, ReadsByCamelCaseKeyAndIgnoresOthers) {
  // The answer's keys come out in alphabetical order, whatever order the caller or the handler
  // used.
  EXPECT_EQ(call("series_rename", R"({"count":3,"projectPath":"/b","extra":[1],"label":"x"})").value(),
            R"({"count":3,"label":"x","projectPath":"/b"})");
  // An optional argument sent as null reads as absent, like a missing key.
  EXPECT_EQ(call("series_rename", R"({"projectPath":"/b","count":0,"label":null})").value(),
            R"({"count":0,"label":null,"projectPath":"/b"})");
}

TEST_F(ArgumentsTest, TheFirstWrongArgumentInDeclarationOrderIsNamed) {
  struct Case {
    std::string args;
    std::string error;
  };
  // A snake_case key counts as missing, and so does everything in an empty payload. In the fourth
  // row "count" and "label" are wrong too, but "projectPath" is read first and is the one named.
  const std::vector<Case> cases = {
      {"{}",
       "invalid args `projectPath` for command `series_rename`: command series_rename missing required key "
       "projectPath"},
      {R"({"project_path":"/b","count":1})",
       "invalid args `projectPath` for command `series_rename`: command series_rename missing required key "
       "projectPath"},
      {R"({"projectPath":"/b"})",
       "invalid args `count` for command `series_rename`: command series_rename missing required key count"},
      {R"({"count":"many","label":5})",
       "invalid args `projectPath` for command `series_rename`: command "
       "series_rename missing required key projectPath"},
      {"",
       "invalid args `projectPath` for command `series_rename`: command series_rename missing required key "
       "projectPath"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("series_rename", c.args).error(), c.error) << c.args;
}

TEST_F(ArgumentsTest, AWrongValueEndsWithTheReadersMessage) {
  auto wrong_count = call("series_rename", R"({"projectPath":"/b","count":-1,"label":5})");
  ASSERT_FALSE(wrong_count.ok());
  // A result of 0 from rfind with position 0 means the text starts with this prefix; the reader's
  // own wording after it is left open.
  EXPECT_EQ(wrong_count.error().rfind("invalid args `count` for command `series_rename`: ", 0), 0u)
      << wrong_count.error();
  auto wrong_label = call("hyphenation_word", R"({"projectPath":"/b","count":1,"label":5})");
  EXPECT_EQ(wrong_label.error().rfind("invalid args `label` for command `hyphenation_word`: ", 0), 0u)
      << wrong_label.error();
  // For a required argument null is a wrong value, whereas an optional one takes it as absent.
  auto null_required = call("series_rename", R"({"projectPath":null,"count":1})");
  EXPECT_EQ(null_required.error().rfind("invalid args `projectPath` for command `series_rename`: ", 0), 0u);
}

TEST_F(ArgumentsTest, RawBytesAndUnreadableTextAreRefusedOnlyWhereAnArgumentIsRead) {
  EXPECT_EQ(
      call("series_rename", "\x01\x02", true).error(),
      "invalid args `projectPath` for command `series_rename`: command series_rename expected a JSON value "
      "for key projectPath but the call carried bytes");
  // Text that is cut off is reported under the first argument read, in the same form as a wrong
  // value.
  auto broken = call("series_rename", R"({"projectPath":)");
  EXPECT_EQ(broken.error().rfind("invalid args `projectPath` for command `series_rename`: ", 0), 0u);
  // A command without payload arguments accepts any payload.
  EXPECT_EQ(call("series_list", "\x01\x02", true).value(), "null");
  EXPECT_EQ(call("series_list", "not json").value(), "null");
}

}  // namespace
}  // namespace sorvel::app
