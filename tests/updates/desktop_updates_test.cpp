// What the update commands keep between calls, with an updater double.
#include "src/updates/desktop_updates.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

namespace sorvel::updates {
namespace {

// An updater whose three answers are functions a test can replace between calls. Unless replaced,
// a check finds no update and an install succeeds.
struct FakeService final : UpdateService {
  std::function<Result<CheckOutcome>()> on_check = [] {
    return Result<CheckOutcome>(CheckOutcome{NoUpdate{}});
  };
  std::function<Result<std::vector<std::uint8_t>>(const OfferedUpdate&)> on_download =
      [](const OfferedUpdate& u) {
        // The package is the version's own text, so version 2.0.0 downloads as five bytes.
        return Result<std::vector<std::uint8_t>>(
            std::vector<std::uint8_t>(u.version.begin(), u.version.end()));
      };
  std::function<Result<void>()> on_install = [] { return Result<void>(); };
  mutable int downloads = 0;

  Result<CheckOutcome> check() const override { return on_check(); }
  Result<std::vector<std::uint8_t>> download(const OfferedUpdate& u, const ProgressSink&) const override {
    ++downloads;
    return on_download(u);
  }
  Result<void> install(const OfferedUpdate&, const std::vector<std::uint8_t>&) const override {
    return on_install();
  }
};

CheckOutcome offer(const std::string& version) {
  OfferedUpdate u;
  u.version = version;
  return u;
}

// One test's state, with a builder that leads to its updater double. The builder holds this, so
// the Fixture has to stay where it was made for as long as build is used.
struct Fixture {
  std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
  UpdateServiceBuilder build = [this]() -> Result<std::unique_ptr<UpdateService>> {
    // The builder must hand over a unique_ptr, while the test keeps changing the same double. Each
    // build therefore makes a new Forward that shares the one service, and a replaced on_check
    // takes effect at the next command.
    struct Forward final : UpdateService {
      std::shared_ptr<FakeService> s;
      Result<CheckOutcome> check() const override { return s->check(); }
      Result<std::vector<std::uint8_t>> download(const OfferedUpdate& u,
                                                 const ProgressSink& p) const override {
        return s->download(u, p);
      }
      Result<void> install(const OfferedUpdate& u, const std::vector<std::uint8_t>& b) const override {
        return s->install(u, b);
      }
    };
    auto forward = std::make_unique<Forward>();
    forward->s = service;
    return std::unique_ptr<UpdateService>(std::move(forward));
  };
  UpdateState state;
};

// With updates not supported (the false argument), the check has to answer while the permit is
// taken. If it waited for the permit, this single thread would hang here.
TEST(DesktopUpdates, NotSupportedAnswersWithoutThePermit) {
  Fixture f;
  f.state.permit.acquire();  // another command holds it
  const auto status = check_for_update(f.state, false, f.build);
  ASSERT_TRUE(status.ok());
  EXPECT_FALSE(status->supported);
  EXPECT_FALSE(status->version);
  f.state.permit.release();
}

// The downloaded package belongs to the exact version text it was fetched for. The test goes
// through the same text, a different text and no offer at all.
TEST(DesktopUpdates, OfferedVersionDecidesWhetherThePackageStays) {
  Fixture f;
  f.service->on_check = [] { return Result<CheckOutcome>(offer("1.46.0")); };
  ASSERT_TRUE(check_for_update(f.state, true, f.build).ok());
  ASSERT_TRUE(download_update(f.state, f.build, nullptr).ok());

  auto status = check_for_update(f.state, true, f.build);  // the same text again
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status->downloaded);

  // Only the build suffix differs, which semantic versioning ignores when it orders versions; here
  // it still counts as another update and drops the package.
  f.service->on_check = [] { return Result<CheckOutcome>(offer("1.46.0+rebuild")); };  // another text
  status = check_for_update(f.state, true, f.build);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->version, "1.46.0+rebuild");
  EXPECT_FALSE(status->downloaded);
  // The callback is the restart step, so FAIL() in it shows that a refused install never gets that
  // far.
  const auto installed = install_update(f.state, f.build, [] { FAIL(); });
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "Download the update before installing.");

  f.service->on_check = [] { return Result<CheckOutcome>(CheckOutcome{NoUpdate{}}); };
  status = check_for_update(f.state, true, f.build);
  ASSERT_TRUE(status.ok());
  EXPECT_FALSE(status->version);
  EXPECT_FALSE(f.state.pending_update);
}

// Each failed command must leave the state fit for the next one: the offer and package stay, and
// the permit is given back. Were it not, the next command that needs the permit would block the
// test.
TEST(DesktopUpdates, FailuresLeaveTheStateAndThePermit) {
  Fixture f;
  auto installed = install_update(f.state, f.build, [] { FAIL(); });
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "Check for an update first.");

  f.service->on_check = [] { return Result<CheckOutcome>(offer("2.0.0")); };
  ASSERT_TRUE(check_for_update(f.state, true, f.build).ok());
  ASSERT_TRUE(download_update(f.state, f.build, nullptr).ok());
  f.service->on_check = [] { return Result<CheckOutcome>(make_error("The network is down.")); };
  auto status = check_for_update(f.state, true, f.build);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "The network is down.");
  // A failed check says nothing about the offer, so unlike a check that finds no update it keeps
  // the package.
  EXPECT_TRUE(f.state.downloaded_package);

  f.service->on_install = [] { return Result<void>(make_error("The disk is full.")); };
  installed = install_update(f.state, f.build, [] { FAIL(); });
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "The disk is full.");
  // Retried install works: both fields stayed and the permit was released.
  f.service->on_install = [] { return Result<void>(); };
  bool restarted = false;
  ASSERT_TRUE(install_update(f.state, f.build, [&] { restarted = true; }).ok());
  EXPECT_TRUE(restarted);
  EXPECT_FALSE(f.state.permit.try_acquire());  // kept: the process is ending

  // A fresh state is needed, because the successful install above still holds f's permit and
  // another supported check on f would wait for it.
  Fixture g;
  // A builder that fails before there is any service: its message must reach the caller unchanged.
  const UpdateServiceBuilder broken = []() -> Result<std::unique_ptr<UpdateService>> {
    return make_error("The update public key is not a valid minisign public key.");
  };
  status = check_for_update(g.state, true, broken);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "The update public key is not a valid minisign public key.");
}

TEST(DesktopUpdates, CheckWaitsForARunningDownload) {
  Fixture f;
  f.service->on_check = [] { return Result<CheckOutcome>(offer("1.46.0")); };
  ASSERT_TRUE(check_for_update(f.state, true, f.build).ok());
  // The latch shows that the download is under way, and so holds the permit, before the check
  // starts. The promise keeps it there until the test lets it go.
  std::latch download_started(1);
  std::promise<void> release_download;
  auto released = release_download.get_future().share();
  f.service->on_download = [&](const OfferedUpdate&) {
    download_started.count_down();
    released.wait();
    return Result<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  };
  std::thread downloader([&] { ASSERT_TRUE(download_update(f.state, f.build, nullptr).ok()); });
  download_started.wait();
  auto check = std::async(std::launch::async, [&] { return check_for_update(f.state, true, f.build); });
  // A timeout means the check is still waiting. A slow machine cannot make this fail, since it
  // only delays the check further.
  EXPECT_EQ(check.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // This must come before the join, as the downloader cannot return until it is released.
  release_download.set_value();
  downloader.join();
  const auto status = check.get();
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status->downloaded);  // it saw the finished download
}

}  // namespace
}  // namespace sorvel::updates
