/*
 * Checks the JSON-lines event sink against a real temporary file, and the rule for which
 * characters an event name may hold.
 */
#include "src/app/events.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace sorvel::app {
namespace {

TEST(Events, JsonLinesOneEventALine) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  JsonLinesEventSink sink(file);
  EXPECT_TRUE(sink.emit("deep-link-received", R"(["sorvel://open?x=\"1\""])").ok());
  EXPECT_TRUE(sink.emit("app-exit-requested", "null").ok());
  // A refused event must leave nothing behind: the text read back below holds just the two
  // accepted lines.
  EXPECT_EQ(sink.emit("bad name", "null").error(),
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  // A stream opened for update needs a flush or reposition between writing and reading; rewinding
  // also returns to the first event.
  std::rewind(file);
  char buffer[256] = {};
  std::string text(buffer, std::fread(buffer, 1, sizeof buffer, file));
  std::fclose(file);
  EXPECT_EQ(text,
            "{\"event\":\"deep-link-received\",\"payload\":[\"sorvel://open?x=\\\"1\\\"\"]}\n"
            "{\"event\":\"app-exit-requested\",\"payload\":null}\n");
}

TEST(Events, NamesAllowedCharacters) {
  EXPECT_TRUE(check_event_name("export-progress").ok());
  EXPECT_TRUE(check_event_name("a/b:c_D-9").ok());
  for (const char* name : {"a b", "a.b", "é", "a\n"}) EXPECT_FALSE(check_event_name(name).ok()) << name;
}

}  // namespace
}  // namespace sorvel::app
