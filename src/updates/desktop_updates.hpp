// The desktop self-update commands: what they keep between calls (UpdateState) and the
// order in which they call the updater. One check, download or install runs at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/updates/updater.hpp"

namespace sorvel::updates {

// Managed state: the last offer and its verified package, behind one permit that each
// command holds for its whole work, network included.
struct UpdateState {
  std::binary_semaphore permit{1};
  std::optional<OfferedUpdate> pending_update;
  // Present only with pending_update, and always for an offer of the same version text.
  std::optional<std::vector<std::uint8_t>> downloaded_package;
};

// Builds the updater for one command (the settings are read afresh each time).
using UpdateServiceBuilder = std::function<Result<std::unique_ptr<UpdateService>>()>;

// `supported` is the support test's answer; when false the permit is not taken.
Result<DesktopUpdateStatus> check_for_update(UpdateState& state, bool supported,
                                             const UpdateServiceBuilder& build);

Result<void> download_update(UpdateState& state, const UpdateServiceBuilder& build,
                             const ProgressSink& progress);

// On success calls `restart` and keeps the permit: the process is ending. `restart`
// may return (a host without a window); the install then answers success.
Result<void> install_update(UpdateState& state, const UpdateServiceBuilder& build,
                            const std::function<void()>& restart);

}  // namespace sorvel::updates
