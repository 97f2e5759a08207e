// Cloud backup in the real window under a virtual display, driven by real key events from an
// empty home: a new book is backed up to a loopback stand-in of the cloud service (trusted
// through a certificate made for the test, reached under an approved name), the shelf says it is
// up to date, and its cloud copy is restored as a new book that opens in the writing room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "json/text.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace json = sorvel::json;

namespace {

constexpr const char* kToken = "token-of-the-author";

class CloudWindow : public WritingRoom {
 protected:
  void SetUp() override {
    WritingRoom::SetUp();
    if (HasFatalFailure()) return;
    const fs::path certs = dir_ / "certs";
    fs::create_directories(certs);
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=api.cloud.test"
                           " -addext subjectAltName=DNS:api.cloud.test -keyout " +
                           quoted((certs / "key.pem").string()) + " -out " +
                           quoted((certs / "cert.pem").string()) + " 2>/dev/null")
                              .c_str()),
              0);
    store_ = dir_ / "cloud-store";
    fs::create_directories(store_);
    const std::string started =
        run("python3 " + quoted(CLOUD_STANDIN_SCRIPT) + " --cert " + quoted((certs / "cert.pem").string()) +
            " --key " + quoted((certs / "key.pem").string()) + " --store " + quoted(store_.string()) +
            " --log " + quoted((dir_ / "cloud-requests.log").string()) + " --token " + kToken + " >" +
            quoted((dir_ / "standin-port").string()) + " 2>/dev/null & echo $!");
    standin_ = std::stoi(started);
    std::string port;
    for (int i = 0; i < 200 && port.find('\n') == std::string::npos; ++i) {
      port = slurp(dir_ / "standin-port");
      if (port.find('\n') == std::string::npos) std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(port.find('\n'), std::string::npos) << "the stand-in did not start";
    port.resize(port.find('\n'));
    // The program trusts the test's certificate and reaches the stand-in under the approved name.
    setenv("SORVEL_CLOUD_CA_FILE", (certs / "cert.pem").c_str(), 1);
    setenv("SORVEL_CLOUD_CONNECT_TO", ("api.cloud.test:443:127.0.0.1:" + port).c_str(), 1);
    const fs::path settings = dir_ / "home" / "config" / "sorvel";
    fs::create_directories(settings);
    std::ofstream(settings / "cloud_settings.json")
        << R"({"backendUrl":"https://api.cloud.test/","backendHost":"api.cloud.test",)"
        << R"("webHost":"www.cloud.test","bareHost":"cloud.test"})";
  }
  void TearDown() override {
    unsetenv("SORVEL_CLOUD_CA_FILE");
    unsetenv("SORVEL_CLOUD_CONNECT_TO");
    if (standin_ > 0) kill(standin_, SIGTERM);
    WritingRoom::TearDown();
  }
  std::string first_recent() {
    auto recent = json::parse(invoke("get_recent_projects", "{}"));
    if (!recent || !recent->is_array() || recent->size() == 0) return "";
    return (*recent)[0]["path"].as_string();
  }
  fs::path store_;
  int standin_ = -1;
};

TEST_F(CloudWindow, ANewBookIsBackedUpShownUpToDateAndRestoredAsANewBook) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));
  type("Harbour");
  keys("Tab");
  type("Ann Writer");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^Harbour — Sorvel$", 60s));
  const std::string original = first_recent();
  ASSERT_FALSE(original.empty());
  keys("ctrl+shift+n F6");
  type("The keeper lit the lamp.");
  // Closed and opened again: the session's writing is in the book and its ledger.
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  ASSERT_TRUE(wait_page("shelfCloud", "Harbour: Never backed up to the cloud"));
  ASSERT_TRUE(focus_on("Open"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));

  // Ctrl+Alt+U: signed in with the account and its code, pointed at the service, backed up.
  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  ASSERT_TRUE(wait_page("cloud", "never"));
  ASSERT_TRUE(focus_on("cloud-account"));
  type("author@example.org");
  ASSERT_TRUE(focus_on("cloud-token"));
  type(kToken);
  ASSERT_TRUE(focus_on("cloud-address"));
  keys("ctrl+a");
  type("https://api.cloud.test/");
  ASSERT_TRUE(focus_on("cloud-upload"));
  keys("Return");
  ASSERT_TRUE(wait_page("cloud", "synced")) << page_value("cloudSaid");
  shot("cloud-backed-up.png");
  EXPECT_EQ(page_value("cloudSaid"), "Backed up as revision 1.");
  const std::string extent = page_value("extent");
  EXPECT_NE(extent.find("1280x800 in 1280x800"), std::string::npos) << extent;
  // The service holds one book at revision 1, with the text typed.
  std::size_t books = 0;
  for (const auto& entry : fs::directory_iterator(store_)) books += entry.is_directory();
  EXPECT_EQ(books, 1u);
  EXPECT_NE(slurp(dir_ / "cloud-requests.log").find("Bearer token-of-the-author"), std::string::npos);

  // Back on the shelf the card says so, with no request to the service.
  const std::string requests_before = slurp(dir_ / "cloud-requests.log");
  keys("Escape");
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  ASSERT_TRUE(wait_page("shelfCloud", "Harbour: Up to date with the cloud"));
  shot("cloud-shelf-up-to-date.png");
  EXPECT_EQ(slurp(dir_ / "cloud-requests.log"), requests_before);

  // Opened once more: the cloud copy restored as a new book, which then opens.
  ASSERT_TRUE(focus_on("Open"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  ASSERT_TRUE(wait_page("cloud", "synced"));
  ASSERT_TRUE(focus_on("cloud-restore"));
  keys("Return");
  ASSERT_TRUE(wait_focus("cloud-open-restored")) << page_value("cloudSaid");
  shot("cloud-restored.png");
  keys("Return");
  std::string opened;
  for (int i = 0; i < 200 && (opened.empty() || opened == original); ++i) {
    opened = first_recent();
    if (opened.empty() || opened == original) std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(opened, original);
  EXPECT_EQ(fs::path(opened).parent_path(), fs::path(original).parent_path());
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^Harbour — Sorvel$", 60s));
  shot("cloud-restored-open.png");
  EXPECT_EQ(slurp(fs::path(opened) / "book.json"), slurp(fs::path(original) / "book.json"));
  EXPECT_NE(slurp(fs::path(opened) / "book.json").find("The keeper lit the lamp."), std::string::npos);
}

}  // namespace
