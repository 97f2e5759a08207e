/*
 * Runs the check, download and install steps of a self-update against one shared UpdateState. A
 * check records the offer, a download stores the package for that offer, and an install needs
 * both, so a later command answers an error when the step before it left nothing behind. Each
 * command builds its own service once it holds the permit, and a failed service call returns
 * before the state is changed.
 */
#include "src/updates/desktop_updates.hpp"

namespace sorvel::updates {
namespace {

// Holds the permit for one command; `keep` leaves it taken (the process is ending).
class PermitGuard {
 public:
  // Blocks until the permit is free, so a second command waits for the first instead of failing.
  explicit PermitGuard(std::binary_semaphore& permit) : permit_(permit) { permit_.acquire(); }
  ~PermitGuard() {
    if (!kept_) permit_.release();
  }
  PermitGuard(const PermitGuard&) = delete;
  PermitGuard& operator=(const PermitGuard&) = delete;
  void keep() { kept_ = true; }

 private:
  std::binary_semaphore& permit_;
  bool kept_ = false;
};

DesktopUpdateStatus offer_status(const UpdateState& state) {
  DesktopUpdateStatus status;
  status.supported = true;
  // Dereferences pending_update, so a caller must have an offer in place.
  status.version = state.pending_update->version;
  status.downloaded = state.downloaded_package.has_value();
  return status;
}

}  // namespace

Result<DesktopUpdateStatus> check_for_update(UpdateState& state, bool supported,
                                             const UpdateServiceBuilder& build) {
  if (!supported) return DesktopUpdateStatus{};
  PermitGuard guard(state.permit);
  auto service = build();
  if (!service) return std::move(service).take_error();
  auto outcome = (*service)->check();
  if (!outcome) return std::move(outcome).take_error();

  if (std::holds_alternative<NoReleaseFeed>(*outcome)) {
    // A package already waiting stays installable although the feed is gone.
    if (state.downloaded_package && state.pending_update) return offer_status(state);
    state.pending_update.reset();
    state.downloaded_package.reset();
    DesktopUpdateStatus status;
    status.supported = true;
    status.installer_only = true;
    return status;
  }
  if (std::holds_alternative<NoUpdate>(*outcome)) {
    state.pending_update.reset();
    state.downloaded_package.reset();
    DesktopUpdateStatus status;
    status.supported = true;
    return status;
  }
  OfferedUpdate& offer = std::get<OfferedUpdate>(*outcome);
  // A package belongs to one version text: with 1.2.0 downloaded, a new offer of 1.2.0 keeps it
  // and 1.3.0 drops it. The comparison must come before the move below, which overwrites the old
  // version.
  if (!state.pending_update || state.pending_update->version != offer.version)
    state.downloaded_package.reset();
  state.pending_update = std::move(offer);
  return offer_status(state);
}

Result<void> download_update(UpdateState& state, const UpdateServiceBuilder& build,
                             const ProgressSink& progress) {
  PermitGuard guard(state.permit);
  // A repeated download answers success at once, without building a service or reporting progress.
  if (state.downloaded_package) return {};
  if (!state.pending_update) return make_error("Check for an update before downloading.");
  auto service = build();
  if (!service) return std::move(service).take_error();
  auto package = (*service)->download(*state.pending_update, progress);
  if (!package) return std::move(package).take_error();
  state.downloaded_package = std::move(*package);
  return {};
}

Result<void> install_update(UpdateState& state, const UpdateServiceBuilder& build,
                            const std::function<void()>& restart) {
  PermitGuard guard(state.permit);
  if (!state.pending_update) return make_error("Check for an update first.");
  if (!state.downloaded_package) return make_error("Download the update before installing.");
  auto service = build();
  if (!service) return std::move(service).take_error();
  if (auto installed = (*service)->install(*state.pending_update, *state.downloaded_package); !installed)
    return installed;
  // Comes before restart, which may not return. From here a later command on this state would
  // block in acquire.
  guard.keep();
  if (restart) restart();
  return {};
}

}  // namespace sorvel::updates
