// Self-update end to end against a loopback HTTPS update host: real minisign keys and
// signatures, a real TLS handshake, and the program file replaced only after the
// package's signature holds.
#include "src/updates/updater.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "json/value.hpp"
#include "src/updates/desktop_updates.hpp"
#include "tests/updates/https_test_server.hpp"
#include "tests/updates/test_support.hpp"

namespace sorvel::updates {
namespace {

using test::HttpsTestServer;

// Builds the release feed with exactly one platform entry. `target` defaults to the platform the
// test runs on, so a caller passes another name to get a well-formed feed that holds nothing for
// this machine.
std::string manifest_json(const std::string& version, const std::string& url, const std::string& signature,
                          const std::string& target = current_target()) {
  json::Object platform{{"signature", json::Value(signature)}, {"url", json::Value(url)}};
  json::Object platforms{{target, json::Value(std::move(platform))}};
  json::Object manifest{{"version", json::Value(version)},
                        {"notes", json::Value("Better margins.")},
                        {"pub_date", json::Value("2026-12-01T10:00:00Z")},
                        {"platforms", json::Value(std::move(platforms))}};
  return json::write_compact(json::Value(std::move(manifest)));
}

// gtest makes a new fixture object for each test, so every test starts with its own folder, keys,
// server and untouched program file. An UpdateState is not part of the fixture: each test declares
// its own and carries it through check, download and install.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = test::make_minisign_keys(folder.path(), "release");
    // Made here because the server needs the folder's path. `publish` and `settings` dereference
    // the pointer, so neither may be called before SetUp has run.
    server = std::make_unique<HttpsTestServer>(folder.path());
    package = std::string(200000, '\0');
    // Gives neighbouring bytes different values, beginning 0, 16, 32, 49, and covers zero bytes
    // and bytes above 127, so a transfer that handled the package as text would change it.
    for (size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>((i * 131) >> 3);
    program = folder.path() / "bin" / "sorvel";
    std::filesystem::create_directories(program.parent_path());
    test::write_bytes(program, "the old program");
  }

  // Publishes `bytes` as the package of `version`, signed with `comment`.
  void publish(const std::string& version, const std::string& bytes, const std::string& comment,
               const std::string& served = "", bool content_length = true) {
    // The signature is made over `bytes`, while the host sends `served` if that is not empty. This
    // is how a test delivers content that differs from what was signed. Publishing again
    // overwrites the file and sets both routes anew, but an offer already held in an UpdateState
    // keeps the signature it was given.
    const auto file = folder.path() / "package.bin";
    test::write_bytes(file, bytes);
    const std::string signature = test::base64(test::minisign_sign(keys, file, comment));
    server->route("/updates/stable.json",
                  {200, manifest_json(version, server->url("/pkg/sorvel"), signature)});
    // An empty `served` means "send what was signed", so this helper cannot publish an empty
    // download. The last value is the piece size: 200000 bytes go out in 25 pieces of at most
    // 8192.
    HttpsTestServer::Route package_route{200, served.empty() ? bytes : served, content_length, 8192};
    server->route("/pkg/sorvel", package_route);
  }

  // Describes an installation at 1.45.2, the version every announced one is compared with. The
  // server's own certificate is named as the authority, which lets the real handshake succeed, and
  // `program_file` points into the temporary folder, so an install replaces that file and not the
  // running test.
  UpdaterSettings settings() const {
    UpdaterSettings s;
    s.endpoints = {server->url("/updates/stable.json")};
    s.pubkey = keys.public_base64();
    s.current_version = "1.45.2";
    s.ca_file = server->certificate_file().string();
    s.program_file = program;
    s.timeout = std::chrono::seconds(10);
    return s;
  }

  // Captures the settings by value, so the returned function stays valid after the caller's copy
  // is gone and can be called repeatedly, making a new Updater each time. Whatever must last from
  // one step to the next therefore has to live in the UpdateState.
  UpdateServiceBuilder builder(UpdaterSettings s) const {
    return [s]() -> Result<std::unique_ptr<UpdateService>> {
      auto updater = Updater::build(s);
      if (!updater) return std::move(updater).take_error();
      return std::unique_ptr<UpdateService>(new Updater(std::move(*updater)));
    };
  }

  test::TempFolder folder;
  test::MinisignKeys keys;
  // Declared after `folder`, so it is destroyed first: the server is gone before the folder it was
  // given is removed.
  std::unique_ptr<HttpsTestServer> server;
  std::string package;
  std::filesystem::path program;
};

TEST_F(UpdaterTest, CheckDownloadInstallReplacesTheProgram) {
  // The signed comment consists of fields separated by tabs. The `version:` field is the one
  // compared with the announced version.
  publish("1.46.0", package, "timestamp:1\tversion:1.46.0\tfile:sorvel");
  UpdateState state;
  const auto build = builder(settings());

  const auto status = check_for_update(state, true, build);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(json::write_compact(*status),
            R"({"supported":true,"version":"1.46.0","downloaded":false,"installerOnly":false})");

  std::vector<DownloadProgress> progress;
  const auto downloaded =
      download_update(state, build, [&](const DownloadProgress& p) { progress.push_back(p); });
  ASSERT_TRUE(downloaded.ok()) << downloaded.error();
  // Only two messages are required although 25 pieces are sent, because a stream connection may
  // deliver several pieces in one read.
  ASSERT_GE(progress.size(), 2u);  // one message per chunk as it arrives
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].total, std::optional<std::uint64_t>(package.size()));
    if (i > 0) {
      // `downloaded` is a running sum and not the size of the latest chunk, so it must rise
      // strictly from message to message.
      EXPECT_GT(progress[i].downloaded, progress[i - 1].downloaded);
    }
  }
  EXPECT_EQ(progress.back().downloaded, package.size());
  EXPECT_EQ(json::write_compact(progress.back()), R"({"downloaded":200000,"total":200000})");

  // The download spoke as the updater, asking for bytes.
  const auto requests = server->requests();
  // The first request fetched the feed and the second the package, which is why the headers are
  // checked at index 1.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].headers.at("accept"), "application/octet-stream");
  EXPECT_EQ(requests[1].headers.at("user-agent"), "sorvel-updater/1.45.2");

  // A second download answers at once: no request, no progress.
  progress.clear();
  ASSERT_TRUE(download_update(state, build, [&](const DownloadProgress& p) { progress.push_back(p); }).ok());
  EXPECT_TRUE(progress.empty());
  // Still the two requests from before: the answer came from the package held in `state`.
  EXPECT_EQ(server->requests().size(), 2u);

  EXPECT_EQ(test::read_text(program), "the old program");  // nothing is written before install
  bool restarted = false;
  // The restart is handed in as a callback, so the test can observe that it was asked for without
  // ending the process.
  const auto installed = install_update(state, build, [&] { restarted = true; });
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_TRUE(restarted);
  EXPECT_EQ(test::read_text(program), package);
}

// The offered update's time-out bounds the whole download: a host that keeps sending, but too
// slowly to finish within it, fails the download and nothing is kept.
TEST_F(UpdaterTest, ADownloadThatOutlastsTheTimeOutFails) {
  publish("1.46.0", package, "timestamp:1\tversion:1.46.0\tfile:sorvel");
  HttpsTestServer::Route slow{200, package, true, 25000};
  slow.between_chunks = std::chrono::milliseconds(300);  // 8 pieces: about 2.4 s, no gap of 1 s
  // Must follow `publish`, which sets this same route itself and would otherwise put the fast one
  // back.
  server->route("/pkg/sorvel", slow);
  UpdaterSettings s = settings();
  // The gaps of 0.3 s would never trip a limit on each single read. Only a limit on the whole
  // transfer of about 2.4 s can make the download fail here.
  s.timeout = std::chrono::seconds(1);
  UpdateState state;
  const auto build = builder(s);
  ASSERT_TRUE(check_for_update(state, true, build).ok());
  const auto downloaded = download_update(state, build, {});
  ASSERT_FALSE(downloaded.ok());
  EXPECT_EQ(test::read_text(program), "the old program");
}

// A package that does not match its signature, or a signature of another key, is
// refused: nothing is kept, nothing is replaced.
TEST_F(UpdaterTest, TamperedPackageOrWrongKeyChangesNothing) {
  std::string tampered = package;
  // Flips a single bit, turning 0x56 into 0x76 at this position. The length stays 200000, so a
  // size check could not notice the change and only the signature can.
  tampered[4242] ^= 0x20;
  publish("1.46.0", package, "version:1.46.0", tampered);
  UpdateState state;
  const auto build = builder(settings());
  ASSERT_TRUE(check_for_update(state, true, build).ok());
  auto downloaded = download_update(state, build, nullptr);
  ASSERT_FALSE(downloaded.ok());
  EXPECT_EQ(downloaded.error(), "The update signature does not match the downloaded package.");
  EXPECT_FALSE(state.downloaded_package);
  EXPECT_TRUE(state.pending_update);  // the offer stays for another try
  // FAIL inside the callback marks the test as failed if a restart is ever requested. Installing
  // needs a package held in `state`; a pending offer alone is not enough.
  auto installed = install_update(state, build, [] { FAIL() << "no restart"; });
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "Download the update before installing.");

  publish("1.46.0", package, "version:1.46.0");  // an honest package, but we trust another key
  const auto other = test::make_minisign_keys(folder.path(), "other");
  UpdaterSettings wrong = settings();
  wrong.pubkey = other.public_base64();
  // No new check is made. The offer still pending in `state` is downloaded again, this time by an
  // updater configured with the other public key, so the key alone decides the outcome.
  downloaded = download_update(state, builder(wrong), nullptr);
  ASSERT_FALSE(downloaded.ok());
  EXPECT_NE(downloaded.error().find("not with the configured key"), std::string::npos);
  EXPECT_FALSE(state.downloaded_package);
  EXPECT_EQ(test::read_text(program), "the old program");
}

TEST_F(UpdaterTest, SignedVersionMustMatchTheAnnouncedOne) {
  UpdateState state;
  const auto build = builder(settings());
  // The signature itself is valid for these bytes. 1.45.9 is also newer than the installed 1.45.2,
  // so the refusal comes from the mismatch with 1.46.0 and not from the signed version's age.
  publish("1.46.0", package, "version:1.45.9");  // an old signed package offered as new
  // The check succeeds because it goes by the announced version; the signed one is compared during
  // the download.
  ASSERT_TRUE(check_for_update(state, true, build).ok());
  auto downloaded = download_update(state, build, nullptr);
  ASSERT_FALSE(downloaded.ok());
  EXPECT_EQ(downloaded.error(),
            "The update was signed for version 1.45.9 but the update endpoint announced version 1.46.0. The "
            "endpoint "
            "response may have been tampered with to force installing a different release.");

  // A valid signature again, but its comment has no `version:` field. `settings` does not touch
  // the requirement, so this shows that it is on by default.
  publish("1.46.0", package, "timestamp:1\tfile:sorvel");
  ASSERT_TRUE(check_for_update(state, true, build).ok());  // the offer carries the new signature
  downloaded = download_update(state, build, nullptr);
  ASSERT_FALSE(downloaded.ok());
  EXPECT_EQ(
      downloaded.error(),
      "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
      "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.");
  EXPECT_FALSE(state.downloaded_package);
}

TEST_F(UpdaterTest, ProgressWithoutContentLengthHasNoTotal) {
  // The empty `served` argument keeps the signed bytes as the download; only the length header is
  // left out.
  publish("1.46.0", package, "version:1.46.0", "", /*content_length=*/false);
  UpdateState state;
  const auto build = builder(settings());
  ASSERT_TRUE(check_for_update(state, true, build).ok());
  std::vector<DownloadProgress> progress;
  ASSERT_TRUE(download_update(state, build, [&](const DownloadProgress& p) { progress.push_back(p); }).ok());
  ASSERT_FALSE(progress.empty());
  // With no announced length the total is absent, not zero, and it is written as null in the JSON.
  // The running count still ends at the full 200000.
  for (const auto& p : progress) EXPECT_FALSE(p.total);
  EXPECT_EQ(progress.back().downloaded, package.size());
  EXPECT_EQ(json::write_compact(progress.front()).find(R"("total":null)") != std::string::npos, true);
}

TEST_F(UpdaterTest, FailedStatusesAndMissingFeed) {
  UpdateState state;
  const auto build = builder(settings());

  // Every endpoint 404: only a new installer reaches this installation.
  auto status = check_for_update(state, true, build);
  // A 404 from the feed counts as an answer and not as an error: the status is ok, with no version
  // and `installerOnly` set.
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(json::write_compact(*status),
            R"({"supported":true,"version":null,"downloaded":false,"installerOnly":true})");
  auto downloaded = download_update(state, build, nullptr);
  ASSERT_FALSE(downloaded.ok());
  EXPECT_EQ(downloaded.error(), "Check for an update before downloading.");

  // The package itself answering 404.
  publish("1.46.0", package, "version:1.46.0");
  // Replaces only the package route. The feed still offers 1.46.0, so the check passes and the
  // failure appears in the download.
  server->route("/pkg/sorvel", {404, "gone"});
  ASSERT_TRUE(check_for_update(state, true, build).ok());
  downloaded = download_update(state, build, nullptr);
  ASSERT_FALSE(downloaded.ok());
  EXPECT_EQ(downloaded.error(), "Download request failed with status: 404 Not Found");

  // A package waiting survives a feed that has gone away.
  publish("1.46.0", package, "version:1.46.0");
  // Works without another check, because the failed download left the offer in `state` and
  // `publish` has restored the package route.
  ASSERT_TRUE(download_update(state, build, nullptr).ok());
  server->route("/updates/stable.json", {404, ""});
  // The same 404 that led to `installerOnly` above now reports 1.46.0 as downloaded, since the
  // package held in `state` takes precedence.
  status = check_for_update(state, true, build);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(json::write_compact(*status),
            R"({"supported":true,"version":"1.46.0","downloaded":true,"installerOnly":false})");

  // An endpoint failing otherwise passes its text on and changes nothing.
  server->route("/updates/stable.json", {500, "oops"});
  status = check_for_update(state, true, build);
  // Unlike 404, a 500 makes the check itself fail, and the package already downloaded remains
  // available.
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("500 Internal Server Error"), std::string::npos);
  EXPECT_TRUE(state.downloaded_package);
}

TEST_F(UpdaterTest, ReleasesThatAreNotNewerOfferNothing) {
  UpdateState state;
  const auto build = builder(settings());
  // The same version, a lower one, and a pre-release, which ranks below its release. Each is
  // properly signed, so only the version comparison can rule it out.
  for (const char* version : {"1.45.2", "1.45.1", "1.45.2-rc.1"}) {
    publish(version, package, std::string("version:") + version);
    const auto status = check_for_update(state, true, build);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_FALSE(status->version) << version;
    // "Nothing newer" is kept apart from the missing feed, which also has no version but sets this
    // flag.
    EXPECT_FALSE(status->installer_only);
  }
  // A manifest without this platform's package is a failure, not "no update".
  server->route("/updates/stable.json",
                {200, manifest_json("1.46.0", server->url("/pkg/sorvel"), "x", "windows-x86_64")});
  // 1.46.0 is newer than the installed version, so the lookup of this platform's entry is what
  // fails. The signature "x" is never a factor in the message.
  const auto status = check_for_update(state, true, build);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "The release manifest has no package for " + current_target() + ".");
}

// Only HTTPS with a trusted certificate is spoken.
TEST_F(UpdaterTest, UntrustedOrPlainTransportIsRefused) {
  publish("1.46.0", package, "version:1.46.0");
  UpdaterSettings untrusted = settings();
  // Without the certificate file the server's own certificate has no known issuer, so the
  // handshake fails before any feed is read.
  untrusted.ca_file.clear();
  UpdateState state;
  auto status = check_for_update(state, true, builder(untrusted));
  ASSERT_FALSE(status.ok());
  // `rfind` from position 0 can match only at the very start, so this is a prefix test. The reason
  // after the colon is left open.
  EXPECT_EQ(status.error().rfind("The request to " + server->url("/updates/stable.json") + " failed: ", 0),
            0u);

  UpdaterSettings plain = settings();
  plain.endpoints = {"http://127.0.0.1:9/updates/stable.json"};
  status = check_for_update(state, true, builder(plain));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("failed"), std::string::npos);
  // `state` was shared by both attempts, and neither left an offer behind.
  EXPECT_FALSE(state.pending_update);
}

}  // namespace
}  // namespace sorvel::updates
