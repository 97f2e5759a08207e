// The guarded read of a launch plan when its worker cannot be started.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "src/commands/release/runway_io.hpp"

namespace sorvel::commands {
namespace {

using namespace std::chrono_literals;

// A worker the system cannot start answers the taking-too-long text at once and gives its place
// back: more failures than the limiter has places still leave it whole for the next read.
TEST(RunwayReads, AWorkerThatCannotStartGivesItsPlaceBack) {
  const std::filesystem::path nowhere = std::filesystem::temp_directory_path() / "no-such-book.bookproj";
  auto no_thread = [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto refused = read_launch_runway_guarded(nowhere, false, 2000ms, no_thread);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kRunwayTooSlow);
  }
  auto read = read_launch_runway_guarded(nowhere, false, 2000ms);
  EXPECT_NE(read.ok() ? *read : read.error(), kRunwayTooSlow);
}

}  // namespace
}  // namespace sorvel::commands
