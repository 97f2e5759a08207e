// A started application with a book of three chapters, and WAV takes written by the test.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::narration_testing {

// This sets up what the narration tests share: a book on disk, an application with the commands
// registered, and audio whose level is known in advance. The constructor starts the application,
// then SetUp makes the book, whose path with_book puts into the arguments. Calls go through ok or
// refused, which state the expected outcome and hand back the parsed answer or the error text.
inline std::string three_chapter_book() {
  std::string text = persistence::testing::book_text();
  // This must match the text of book_text exactly. If it is not found, replace gets npos as its
  // position and throws std::out_of_range.
  const std::string one = R"({"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[]})";
  const std::string three =
      R"({"kind":"chapter","id":"c1","title":"One","chapterNumber":1,"labels":[],"nodes":[)"
      R"({"kind":"paragraph","id":"p1","runs":[{"text":"The mill stood by the river."}]},)"
      R"({"kind":"paragraph","id":"p2","runs":[{"text":"She waited."}]}]},)"
      R"({"kind":"chapter","id":"c2","title":"Two","labels":[],"nodes":[]},)"
      R"({"kind":"chapter","id":"c3","title":"?!","labels":[],"nodes":[]})";
  text.replace(text.find(one), one.size(), three);
  return text;
}

// 16-bit PCM, interleaved when there are two channels.
inline void write_wav(const std::filesystem::path& path, const std::vector<float>& samples,
                      std::uint32_t rate, std::uint16_t channels) {
  std::string out = "RIFF";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  // The RIFF size leaves out its own first 8 bytes: 44,100 samples are 88,200 data bytes, giving
  // 88,236. The sample count already covers both channels.
  u32(36 + static_cast<std::uint32_t>(samples.size() * 2));
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * channels * 2);
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  out += "data";
  u32(static_cast<std::uint32_t>(samples.size() * 2));
  // Samples must lie within -1 to 1, as nothing clamps them and larger ones would wrap. 0.25
  // becomes 8192.
  for (float s : samples)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
  std::ofstream(path, std::ios::binary) << out;
}

// A quiet stereo take at 48 kHz: ten seconds of a 300 Hz tone at about -32 dB RMS between short
// pauses of low noise, so it fails the level, rate and room-tone rules and passes them once mastered.
inline std::vector<float> quiet_stereo_take() {
  std::vector<float> x;
  // A fixed seed makes the noise the same on every run.
  std::uint32_t noise = 12345;
  auto hiss = [&] {
    noise = noise * 1103515245u + 12345u;
    // Fourteen bits give -0.5 up to just under 0.5, scaled to about 0.0003 either way. That is
    // some ten 16-bit steps, so the noise survives rounding.
    return (static_cast<float>((noise >> 9) & 0x3fff) / 16384.0f - 0.5f) * 0.0006f;
  };
  // 4,800 frames are a tenth of a second. Each value is pushed twice, once per channel.
  for (int k = 0; k < 4800; ++k) {
    const float h = hiss();
    x.push_back(h);
    x.push_back(h);
  }
  for (int k = 0; k < 480'000; ++k) {
    // The RMS of a sine is its peak over the square root of two: 0.035 gives about 0.0247, or
    // -32.1 dB.
    const float s = 0.035f * static_cast<float>(std::sin(2 * std::numbers::pi * 300 * k / 48'000.0)) + hiss();
    x.push_back(s);
    x.push_back(s);
  }
  for (int k = 0; k < 4800; ++k) {
    const float h = hiss();
    x.push_back(h);
    x.push_back(h);
  }
  return x;
}

class NarrationAppTest : public persistence::testing::ProjectTest {
 protected:
  NarrationAppTest() : app(2, 2) {
    app.shell = &shell;
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(app, options);
  }
  void SetUp() override {
    ProjectTest::SetUp();
    book = make_project("Narrated", three_chapter_book());
  }
  app::Answer call(std::string name, const std::string& args) {
    return app::invoke_and_wait(app, app::CommandRequest{std::move(name), args, false, nullptr});
  }
  // The result includes its quotation marks, and the JSON writer escapes characters such as a NUL.
  static std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }
  // more is raw JSON members without a leading comma, such as "scriptIndex":0.
  std::string with_book(const std::string& more = "") {
    return R"({"projectPath":)" + quoted(book.string()) + (more.empty() ? "" : "," + more) + "}";
  }
  // A refusal fails the test but does not stop it; the caller goes on with an empty value.
  json::Value ok(const std::string& name, const std::string& args) {
    auto answer = call(name, args);
    EXPECT_TRUE(answer) << name << ": " << (answer ? "" : answer.error());
    return answer ? *json::parse(*answer) : json::Value();
  }
  std::string refused(const std::string& name, const std::string& args) {
    auto answer = call(name, args);
    EXPECT_FALSE(answer) << name << " answered " << (answer ? *answer : "");
    return answer ? std::string() : answer.error();
  }
  json::Value import_take(std::uint64_t script, const std::filesystem::path& source) {
    return ok("narration_import", with_book(R"("scriptIndex":)" + std::to_string(script) +
                                            R"(,"sourcePath":)" + quoted(source.string())));
  }

  // Declared before app, so it is destroyed after the application that points to it.
  app::testing::FakeShell shell;
  app::AppContext app;
  std::filesystem::path book;
};

}  // namespace sorvel::narration_testing
