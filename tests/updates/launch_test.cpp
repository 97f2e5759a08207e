// Two real processes: the second launch hands its link to the first and exits.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/updates/test_support.hpp"

namespace {

TEST(DesktopLaunch, SecondLaunchHandsItsLinkToTheFirst) {
  sorvel::updates::test::TempFolder folder;
  const std::string probe = SORVEL_BINARY_DIR "/tests/updates/launch_probe";
  const std::string environment =
      "env -u SORVEL_INSTANCE XDG_RUNTIME_DIR=" + sorvel::updates::test::quote(folder.path());
  FILE* first = ::popen((environment + " " + probe).c_str(), "r");
  ASSERT_NE(first, nullptr);
  char line[512];
  ASSERT_NE(std::fgets(line, sizeof line, first), nullptr);
  ASSERT_STREQ(line, "ready\n");

  // The later launch ends at once, quietly, with status 0.
  const int status = sorvel::updates::test::run(environment + " " + probe + " sorvel://open/7 --x > " +
                                                sorvel::updates::test::quote(folder.path() / "second.out"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sorvel::updates::test::read_text(folder.path() / "second.out"), "");

  std::string rest;
  while (std::fgets(line, sizeof line, first) != nullptr) rest += line;
  EXPECT_EQ(::pclose(first), 0);
  EXPECT_EQ(rest, "deep-link-received [\"sorvel://open/7\"]\nforward\n");
}

}  // namespace
