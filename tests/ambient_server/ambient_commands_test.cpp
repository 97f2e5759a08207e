#include <gtest/gtest.h>

#include <regex>

#include "json/text.hpp"
#include "src/app/managed_states.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/uuid.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::app::testing {
namespace {

using test_support::run;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The status and Content-Type curl reports for a URL, and the first bytes of the body.
std::string fetch(const std::string& url) {
  return run("curl -s --max-time 20 -r 0-3 -w ' %{http_code} %{content_type}' '" + url + "'");
}

struct AmbientCommandsTest : ShellTest {
  std::string url_of(const Answer& answer) {
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    std::smatch match;
    const std::string text = answer.ok() ? answer.value() : "";
    EXPECT_TRUE(
        std::regex_match(text, match, std::regex(R"re("(http://127\.0\.0\.1:[0-9]+/[0-9a-f-]{36})")re")))
        << text;
    return match.size() > 1 ? match[1].str() : "";
  }
  Answer source_url(std::uint64_t revision, const std::string& id, const std::string& request) {
    return call("ambient_source_url", R"({"revision":)" + std::to_string(revision) + R"(,"id":)" +
                                          quoted(id) + R"(,"request":)" + quoted(request) + "}");
  }
  bool registered() {
    auto& transport = *app.states().find<AmbientTransport>();
    std::lock_guard lock(transport.mutex);
    return transport.registration.has_value();
  }
};

TEST_F(AmbientCommandsTest, PlaysTheSelectedSoundUntilReleasedOrReplaced) {
  // Adding a soundscape makes its WAV file; choosing it is a change of its own.
  ASSERT_TRUE(
      call("ambient_library_change", R"({"revision":0,"change":{"kind":"preset","preset":"rain"}})").ok());
  ASSERT_TRUE(
      call("ambient_library_change", R"({"revision":1,"change":{"kind":"select","id":"preset:rain"}})").ok());
  const std::string first = persistence::new_uuid_v4();
  const std::string url = url_of(source_url(2, "preset:rain", first));
  EXPECT_EQ(fetch(url), "RIFF 206 audio/wav");

  // A request that is not a UUID is refused before it touches the playing stream.
  EXPECT_EQ(source_url(2, "preset:rain", "not-a-request").error(), "ambient:invalid");
  EXPECT_EQ(fetch(url), "RIFF 206 audio/wav");

  // A stale revision, or a sound that is not the selected one, fails after registering: the
  // stream that played ends with it, and no registration is left behind.
  EXPECT_EQ(source_url(0, "preset:rain", persistence::new_uuid_v4()).error(), "ambient:stale");
  EXPECT_EQ(fetch(url), " 000 ");
  EXPECT_FALSE(registered());
  EXPECT_EQ(source_url(2, "preset:wind", persistence::new_uuid_v4()).error(), "ambient:stale");
  EXPECT_EQ(call("focus_desk_music_url", R"({"id":"no-such-track","request":)" + quoted(first) + "}").error(),
            "ambient:unsupported");
  EXPECT_FALSE(registered());

  const std::string again = url_of(source_url(2, "preset:rain", first));
  EXPECT_EQ(
      call("ambient_source_release", R"({"request":)" + quoted(persistence::new_uuid_v4()) + "}").value(),
      "null");
  EXPECT_EQ(fetch(again), "RIFF 206 audio/wav");  // another request's release changes nothing
  EXPECT_EQ(call("ambient_source_release", R"({"request":)" + quoted(first) + "}").value(), "null");
  EXPECT_EQ(fetch(again), " 000 ");
  EXPECT_FALSE(registered());
}

// File work that ends abnormally (here an exception thrown as the first file is created) is
// answered with the command's own code, and the library is left as it was.
TEST_F(AmbientCommandsTest, WorkThatEndsAbnormallyAnswersTheCommandsCode) {
  auto before = call("ambient_library_load", "{}");
  ASSERT_TRUE(before.ok()) << before.error();
  const std::string revision =
      std::to_string(json::parse(before.value())->find("library")->find("revision")->as_uint());
  persistence::set_storage_step_hook([](const char* step) {
    if (std::string_view(step) == "atomic:created") throw std::runtime_error("the disk went away");
  });
  auto changed = call("ambient_library_change",
                      R"({"revision":)" + revision + R"(,"change":{"kind":"preset","preset":"rain"}})");
  persistence::set_storage_step_hook(nullptr);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), "ambient:write");
  auto after = call("ambient_library_load", "{}");
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(after.value(), before.value());
}

}  // namespace
}  // namespace sorvel::app::testing
