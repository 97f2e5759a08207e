// The print bridge's files, with the QR code read back by zbarimg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "shell_fixture.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "tests/support/files.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

using test_support::slurp;

// What zbarimg reads from the image, without its "QR-Code:" prefix.
std::string scan(const fs::path& image) {
  // The path is set between single quotes for the shell, so it must hold no single quote itself.
  // When popen fails or zbarimg reads nothing, the result is an empty string, which then fails the
  // comparison with the expected address.
  std::string command = "zbarimg --quiet --raw '" + image.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) ::pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A PNG opens with an 8-byte signature, then the 4-byte length and 4-byte name of its IHDR chunk,
// so the width is the big-endian number in bytes 16 to 19. Bytes 0, 0, 4, 116 give 4 * 256 + 116 =
// 1140. The text must hold at least 20 bytes.
unsigned png_width(const std::string& png) {
  auto byte = [&](int i) { return static_cast<unsigned char>(png[i]); };
  return (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
}

// The process id in the folder's name keeps test processes that run side by side apart. The folder
// is cleared before each test as well as after it, so a run that was cut short leaves nothing
// behind for a later process with the same id.
struct PrintBridgeTest : ShellTest {
  PrintBridgeTest() {
    project = fs::path(::testing::TempDir()) / ("bridge-" + std::to_string(::getpid())) / "Novel.bookproj";
    fs::remove_all(project.parent_path());
    fs::create_directories(project);
  }
  ~PrintBridgeTest() override { fs::remove_all(project.parent_path()); }
  // Both texts are pasted into the JSON unescaped, so a caller writes JSON escapes itself: "\\t"
  // in the C++ source reaches the parser as \t and becomes a tab.
  Answer qr(const std::string& url, const std::string& stem) {
    return call("print_bridge_qr", R"({"projectPath":")" + project.string() + R"(","url":")" + url +
                                       R"(","filenameStem":")" + stem + "\"}");
  }
  fs::path project;
};

TEST_F(PrintBridgeTest, WritesAScannableCodeAndTheArtwork) {
  // The answer is JSON text, hence the quotes inside the expected string. The spaces around the
  // address are trimmed before it is encoded, and the stem loses its folder part.
  EXPECT_EQ(qr("  https://example.org/book?ch=3  ", "covers/back").value(), "\"back.png\"");
  auto png = slurp(project / "assets/back.png");
  EXPECT_EQ(scan(project / "assets/back.png"), "https://example.org/book?ch=3");
  EXPECT_EQ(png_width(png) % 24, 0u);
  // Byte 25 is the colour type of the PNG header: it follows the width, the height and the
  // one-byte bit depth, 16 + 4 + 4 + 1 = 25.
  EXPECT_EQ(png[25], 0) << "greyscale";
  auto flap = slurp(project / "assets/back-flap.png");
  EXPECT_EQ(png_width(flap), 1140u);
  EXPECT_EQ(flap[25], 6) << "RGBA";

  // A stem that leaves no usable name, empty or "..", falls back to "bridge".
  EXPECT_EQ(qr("http://a.example", "").value(), "\"bridge.png\"");
  EXPECT_TRUE(fs::exists(project / "assets/bridge-flap.png"));
  EXPECT_EQ(qr("http://a.example", "..").value(), "\"bridge.png\"");
  // Four backslashes in the source are two in the JSON and one in the stem, so the stem is a\b\c:
  // a backslash separates folders as a slash does.
  EXPECT_EQ(qr("http://a.example", "a\\\\b\\\\c").value(), "\"c.png\"");
}

TEST_F(PrintBridgeTest, RefusesBadAddressesAndWritesNothing) {
  std::string at_limit = "https://example.org/";
  while (at_limit.size() < 299) at_limit += "x";
  at_limit += "\xc3\xa9";  // 300 characters, 301 bytes
  EXPECT_EQ(qr(at_limit, "ok").value(), "\"ok.png\"");
  // One more letter makes 301 characters and is refused, while the address before it passed with
  // 301 bytes: the limit counts characters, not bytes.
  EXPECT_EQ(qr(at_limit + "x", "long").error(),
            "That address is too long to print as a scannable code. A shorter link will read better.");
  EXPECT_EQ(qr(" \\t ", "blank").error(), "Give the page a web address first.");
  // The scheme is compared with its case, so capitals are refused too.
  EXPECT_EQ(qr("HTTPS://example.org", "caps").error(),
            "The address needs to start with http:// or https://.");
  EXPECT_EQ(qr("javascript:alert(1)", "js").error(), "The address needs to start with http:// or https://.");
  for (const char* stem : {"long", "blank", "caps", "js"})
    EXPECT_FALSE(fs::exists(project / "assets" / (std::string(stem) + ".png")));

  auto missing = call("print_bridge_qr", R"({"projectPath":")" + (project / "nowhere").string() +
                                             R"(","url":"https://a.example","filenameStem":"x"})");
  EXPECT_EQ(missing.error(), "The project folder is missing.");
}

// The paths are the texts they are: a project path holding NUL is a missing folder (not the one
// before the NUL), a stem keeps only what follows its last separator, and a stem holding NUL
// names a file that the output guard refuses.
TEST_F(PrintBridgeTest, PathsHoldingNulAreTakenAsText) {
  // The project folder itself exists, so a path cut off at the NUL would be found and the call
  // would succeed.
  auto held = call("print_bridge_qr", R"({"projectPath":")" + project.string() +
                                          R"(\u0000x","url":"https://a.example","filenameStem":"x"})");
  EXPECT_EQ(held.error(), "The project folder is missing.");
  EXPECT_FALSE(fs::exists(project / "assets"));

  EXPECT_EQ(qr("https://a.example", "covers\\u0000/back").value(), "\"back.png\"");
  EXPECT_EQ(scan(project / "assets/back.png"), "https://a.example");

  // The NUL is added as a character of its own, since a literal converted to std::string would end
  // there.
  const std::string stem = std::string("x") + '\0' + "y";
  // The guard is asked directly for the same file, so the test below compares with its own error
  // and need not repeat the wording.
  const auto guard =
      persistence::ensure_output_outside_pending_recovery(project / "assets" / (stem + ".png"));
  ASSERT_FALSE(guard.ok());
  EXPECT_EQ(qr("https://a.example", "x\\u0000y").error(), guard.error());
  EXPECT_FALSE(fs::exists(project / "assets/x.png"));
  EXPECT_FALSE(fs::exists(project / "assets/x-flap.png"));
}

}  // namespace
}  // namespace sorvel::app::testing
