// Cloud backup in the real window under a virtual display, driven by real key events from an
// empty home: a new book is backed up to a loopback stand-in of the cloud service (trusted
// through a certificate made for the test and reached under an approved name by the test build
// of the program, tests/cloud/standin_program), the shelf says it is up to date, and its cloud
// copy is restored as a new book that opens in the writing room; a book of a series sharing a
// World is backed up and restored from the shelf of another computer (an empty home), back in
// its series on a World of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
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
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=api.sorvel.app"
                           " -addext subjectAltName=DNS:api.sorvel.app -keyout " +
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
    // The test build of the program trusts the test's certificate and reaches the stand-in
    // under the approved name.
    setenv("SORVEL_CLOUD_CA_FILE", (certs / "cert.pem").c_str(), 1);
    setenv("SORVEL_CLOUD_CONNECT_TO", ("api.sorvel.app:443:127.0.0.1:" + port).c_str(), 1);
  }
  // Signs in on the form whose fields' ids start with `prefix` and points it at the stand-in
  // (whatever the fields held before).
  void sign_in(const std::string& prefix, const std::string& token = kToken) {
    const std::pair<const char*, std::string> fields[] = {
        {"-account", "author@example.org"}, {"-token", token}, {"-address", "https://api.sorvel.app/"}};
    for (const auto& [field, text] : fields) {
      // The service's address is folded away under its summary until another service is named.
      if (std::string(field) == "-address" && page_value("cloudService") != "open") {
        ASSERT_TRUE(focus_on(prefix + "-service"));
        keys("Return");
        ASSERT_TRUE(wait_page("cloudService", "open"));
      }
      ASSERT_TRUE(focus_on(prefix + field));
      keys("ctrl+a");
      type(text);
    }
  }
  // Another computer: a home of its own beside the test's home, which keeps the first one.
  std::string second_computer() const {
    const std::string home = (dir_ / "second-computer").string();
    return environment() + "HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
           "/data XDG_CACHE_HOME=" + home + "/cache XDG_RUNTIME_DIR=" + home + " XDG_DOCUMENTS_DIR=" + home +
           "/Documents ";
  }
  void start_on_second_computer() {
    fs::remove(dir_ / "page-state.json");
    program_ = std::stoi(
        run(second_computer() + kProgram + " >" + (dir_ / "window.log").string() + " 2>&1 & echo $!"));
    ASSERT_TRUE(wait_page("state", "ready")) << slurp(dir_ / "window.log");
  }
  std::string invoke_on_second_computer(const std::string& name, const std::string& args) {
    int status = 0;
    std::string out = run(second_computer() + kProgram + " invoke " + name + " " + quoted(args), &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  // Waits until what the page says KEY is holds `part`; answers what it says.
  std::string wait_page_holds(const std::string& key, const std::string& part) {
    std::string now = page_value(key);
    for (int i = 0; i < 600 && now.find(part) == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
      now = page_value(key);
    }
    return now;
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
  sign_in("cloud");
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

TEST_F(CloudWindow, ASeriesBookIsRestoredOnAnotherComputerBackInItsSeries) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(focus_on("series-new-name"));
  type("Tides");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: "));
  ASSERT_TRUE(focus_on("series-book-name"));
  type("Harbour Lights");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Harbour Lights"));
  type("Salt Road");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Harbour Lights|Salt Road"));
  auto listed = json::parse(invoke("series_list", "{}"));
  ASSERT_TRUE(listed && listed->size() == 1u);
  const std::string series_id = (*listed)[0]["id"].as_string();
  auto series = json::parse(invoke("series_get", R"({"seriesId":")" + series_id + R"("})"));
  ASSERT_TRUE(series);
  std::map<std::uint64_t, fs::path> by_position;
  for (const auto& ref : (*series)["books"].as_array())
    by_position[ref["position"].as_uint()] = ref["projectPath"].as_string();
  ASSERT_EQ(by_position.size(), 2u);
  const fs::path harbour = by_position[1], salt_road = by_position[2];
  // The two books share Harbour Lights' World as the series World.
  const std::string world_name =
      R"({"projectPath":)" + json::write_compact(json::Value(harbour.string())) + R"(,"name":"Tides World"})";
  ASSERT_TRUE(json::parse(invoke("world_create_for_book", world_name)));
  invoke("world_repair_path", R"({"seriesId":")" + series_id + R"(","worldDir":)" +
                                  json::write_compact(json::Value(harbour.string())) + "}");
  const std::string world_json = slurp(harbour / "world.json");
  ASSERT_NE(world_json.find("Tides World"), std::string::npos);

  // Salt Road's Cloud backup panel says what travels with the backup, and backs it up.
  stop();
  open(salt_road, "Salt Road");
  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  ASSERT_TRUE(wait_page("cloud", "never"));
  const std::string travels =
      "This is book 2 of the series “Tides”. Each backup carries its place in the series and the series "
      "World, so restoring it on another computer puts it back into the series with its World.";
  EXPECT_EQ(page_value("cloudSeries"), travels);
  sign_in("cloud");
  ASSERT_TRUE(focus_on("cloud-upload"));
  keys("Return");
  ASSERT_TRUE(wait_page("cloud", "synced")) << page_value("cloudSaid");
  shot("cloud-series-backed-up.png");
  std::string cloud_book;
  for (const auto& entry : fs::directory_iterator(store_))
    if (entry.is_directory()) cloud_book = entry.path().filename().string();
  ASSERT_FALSE(cloud_book.empty());
  // Python's zipfile finds the membership and the World in the snapshot the service holds.
  const std::string entries =
      run("python3 -c " +
          quoted("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))") + " " +
          quoted((store_ / cloud_book / "snapshot.zip").string()));
  EXPECT_NE(entries.find(".sorvel-series-world-v1/member.json"), std::string::npos) << entries;
  EXPECT_NE(entries.find(".sorvel-series-world-v1/world.json"), std::string::npos) << entries;

  // Another computer: an empty home, the shelf's restore form, the book back in its series.
  stop();
  fs::create_directories(dir_ / "second-computer");
  start_on_second_computer();
  ASSERT_TRUE(focus_on("shelf-cloud-open"));
  keys("Return");
  ASSERT_TRUE(wait_focus("shelf-cloud-account"));  // the dialog gives its first field the keyboard
  sign_in("shelf-cloud");
  ASSERT_TRUE(focus_on("shelf-cloud-book"));
  type(cloud_book);
  ASSERT_TRUE(focus_on("shelf-cloud-restore"));
  shot("cloud-series-restore-form.png");
  keys("Return");
  ASSERT_TRUE(wait_focus("shelf-cloud-open-restored")) << page_value("shelfCloudSaid");
  const std::string said = page_value("shelfCloudSaid");
  EXPECT_NE(said.find("It is back in its series “Tides” as book 2, with the series World."),
            std::string::npos)
      << said;
  ASSERT_TRUE(wait_page("shelfSeries", "Salt Road: Book 2 of the series “Tides”"))
      << page_value("shelfSeries");
  EXPECT_EQ(page_value("shelfCloud"), "Salt Road: Up to date with the cloud");
  const std::string extent = page_value("extent");
  EXPECT_NE(extent.find("1280x800 in 1280x800"), std::string::npos) << extent;
  shot("cloud-series-restored-on-shelf.png");

  // This computer's series list holds the series with the restored book, on an installed World
  // that is the shared World byte for byte.
  auto here = json::parse(invoke_on_second_computer("series_list", "{}"));
  ASSERT_TRUE(here && here->size() == 1u);
  EXPECT_EQ((*here)[0]["id"].as_string(), series_id);
  EXPECT_EQ((*here)[0]["name"].as_string(), "Tides");
  auto joined =
      json::parse(invoke_on_second_computer("series_get", R"({"seriesId":")" + series_id + R"("})"));
  ASSERT_TRUE(joined && (*joined)["books"].size() == 1u);
  const fs::path restored = (*joined)["books"][0]["projectPath"].as_string();
  EXPECT_EQ((*joined)["books"][0]["position"].as_uint(), 2u);
  // Beside the books the shelf makes.
  std::string documents = invoke_on_second_computer("get_documents_dir", "{}");
  ASSERT_TRUE(json::parse(documents));
  EXPECT_EQ(restored.parent_path(), fs::path(json::parse(documents)->as_string()) / "Sorvel");
  ASSERT_TRUE((*joined)["worldPath"].is_string());
  const fs::path world = (*joined)["worldPath"].as_string();
  EXPECT_EQ(world.parent_path(), restored.parent_path());
  EXPECT_EQ(world.filename().string().rfind(series_id + "-", 0), 0u) << world;
  EXPECT_EQ(world.extension(), ".sorvelworld");
  EXPECT_EQ(slurp(world / "world.json"), world_json);

  // Opened, its Cloud backup panel says it is in the series and up to date.
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^Salt Road — Sorvel$", 60s));
  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  ASSERT_TRUE(wait_page("cloud", "synced")) << page_value("cloudSaid");
  EXPECT_EQ(page_value("cloudSeries"), travels);
  shot("cloud-series-restored-open.png");

  // Meanwhile on the first computer the series World is renamed and the book backed up again
  // with it (revision 2).
  std::string renamed = world_json;
  renamed.replace(renamed.find("Tides World"), 11, "Tides World Redrawn");
  std::ofstream(harbour / "world.json", std::ios::binary | std::ios::trunc) << renamed;
  const std::string again = invoke(
      "cloud_upload_snapshot",
      R"({"input":{"projectPath":)" + json::write_compact(json::Value(salt_road.string())) +
          R"(,"backendUrl":"https://api.sorvel.app/","token":")" + kToken + R"(","cloudBookId":")" +
          cloud_book +
          R"(","baseRevision":1,"operationId":"5b0c1c8e-3f4a-4d6b-9a1e-2c7d8e9f0a1b","accountId":"author@example.org"}})");
  ASSERT_NE(again.find("\"revision\":2"), std::string::npos) << again;
  // Backing up learns of revision 2; bringing it in gives the series the renamed World, and the
  // version it replaced is kept, saying that it brings the first World back.
  sign_in("cloud");
  ASSERT_TRUE(focus_on("cloud-upload"));
  keys("Return");
  ASSERT_TRUE(wait_page("cloud", "newer")) << page_value("cloudSaid");
  ASSERT_TRUE(focus_on("cloud-update"));
  keys("Return");
  ASSERT_TRUE(wait_page("cloud", "synced")) << page_value("cloudSaid");
  // The room shows the book anew, which closes the panel; opened again, it lists the kept version.
  ASSERT_TRUE(wait_page("cloudSaid",
                        "This book now holds the cloud’s revision 2. The version it replaced is kept "
                        "among the book’s snapshots."));
  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  const auto series_world = [&] {
    auto now = json::parse(invoke_on_second_computer("series_get", R"({"seriesId":")" + series_id + R"("})"));
    return now && (*now)["worldPath"].is_string()
               ? slurp(fs::path((*now)["worldPath"].as_string()) / "world.json")
               : std::string();
  };
  EXPECT_EQ(series_world(), renamed);
  const std::string brings_back =
      "If it was kept while the book was in the series “Tides”, putting it back also brings back the series "
      "World as it was then.";
  const std::string kept = wait_page_holds("cloudVersions", brings_back);
  EXPECT_NE(kept.find("kept before a cloud version came in. " + brings_back), std::string::npos) << kept;
  EXPECT_EQ(kept.find('|'), std::string::npos) << kept;  // one version so far
  shot("cloud-series-version-kept.png");
  ASSERT_TRUE(focus_on("cloud-version-0"));
  keys("Return");
  ASSERT_TRUE(
      wait_page("cloudSaid", "The kept version is back. The book as it was is kept among these versions."))
      << page_value("cloudSaid");
  EXPECT_EQ(series_world(), world_json);
  EXPECT_EQ(page_value("cloudSeries"), travels);
  const std::string extent_after = page_value("extent");
  EXPECT_NE(extent_after.find("1280x800 in 1280x800"), std::string::npos) << extent_after;
  shot("cloud-series-version-put-back.png");
}

}  // namespace

// A backup of the novel imported from an empty home, tried while the service cannot be reached
// (here nothing listens where it would be), sends none of the book: no backup is left waiting,
// neither in the panel nor on the shelf card.
TEST_F(CloudWindow, ABackupThatNeverReachedTheCloudLeavesNothingWaiting) {
  setenv("SORVEL_CLOUD_CONNECT_TO", "api.sorvel.app:443:127.0.0.1:9", 1);
  ASSERT_FALSE(import_novel(dir_ / "books").empty());
  ASSERT_TRUE(focus_text());
  type("The keeper lit the lamp. ");

  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  sign_in("cloud");
  ASSERT_TRUE(focus_on("cloud-upload"));
  keys("Return");
  EXPECT_NE(wait_page_holds("cloudSaid", "could not be reached").find("could not be reached"),
            std::string::npos);
  EXPECT_TRUE(wait_page("cloud", "never")) << page_value("cloudSaid");
  shot("cloud-unreachable.png");
  EXPECT_EQ(ask_page("String(document.getElementById('cloud-discard').hidden)"), "true");
  // Nor is a prepared copy left behind in the program's data.
  const std::string left = run("find " + quoted((dir_ / "home").string()) + " -name operation.json");
  EXPECT_EQ(left, "") << left;

  keys("Escape");
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  const std::string card = wait_page_holds("shelfCloud", "daughter: Never backed up to the cloud");
  EXPECT_NE(card.find("daughter: Never backed up to the cloud"), std::string::npos) << card;
  EXPECT_EQ(card.find("waiting"), std::string::npos) << card;
}

// The same backup signed in with a code the service refuses: the service turns the sign-in away,
// so no backup is left waiting, in the panel or on the shelf card.
TEST_F(CloudWindow, ABackupWhoseSignInIsRefusedLeavesNothingWaiting) {
  ASSERT_FALSE(import_novel(dir_ / "books").empty());
  ASSERT_TRUE(focus_text());
  type("The keeper lit the lamp. ");

  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  sign_in("cloud", "a-code-the-service-never-gave");
  ASSERT_TRUE(focus_on("cloud-upload"));
  keys("Return");
  const std::string said = wait_page_holds("cloudSaid", "ign in");
  EXPECT_NE(said.find("ign in"), std::string::npos) << said;
  EXPECT_NE(slurp(dir_ / "cloud-requests.log").find("PUT"), std::string::npos) << "the service was not asked";
  EXPECT_TRUE(wait_page("cloud", "never")) << page_value("cloudSaid");
  EXPECT_EQ(ask_page("String(document.getElementById('cloud-discard').hidden)"), "true");
  const std::string left = run("find " + quoted((dir_ / "home").string()) + " -name operation.json");
  EXPECT_EQ(left, "") << left;

  keys("Escape");
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  const std::string card = wait_page_holds("shelfCloud", "daughter: Never backed up to the cloud");
  EXPECT_NE(card.find("daughter: Never backed up to the cloud"), std::string::npos) << card;
  EXPECT_EQ(card.find("waiting"), std::string::npos) << card;
}
