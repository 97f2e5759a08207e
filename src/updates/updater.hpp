// The self-update facility: fetching the release manifest, choosing this platform's
// package, downloading it with progress, checking its minisign signature against the
// configured public key, and replacing the program file with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/result.hpp"
#include "src/updates/minisign.hpp"
#include "src/updates/update_records.hpp"

namespace sorvel::updates {

// "No release feed is published at the configured endpoints": every endpoint answered 404.
inline constexpr const char* kNoReleaseFeedText = "No release feed is published at the configured endpoints";

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // release-manifest addresses, tried in order
  std::string pubkey;                  // minisign public key (Base64 of the key file, or the key line)
  bool require_signed_version = true;
  bool allow_downgrades = false;
  std::string current_version;  // the running program's version
  std::string target;           // the manifest's platform key; empty: this machine's ("linux-x86_64", ...)
  std::chrono::seconds timeout{30};
  std::string proxy;                   // empty: libcurl's usual choice
  std::string ca_file;                 // trusted certificates in place of the system's; empty: the system's
  std::filesystem::path program_file;  // what install replaces; empty: the running program
};

// The update a check offered.
struct OfferedUpdate {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string download_url;
  std::string signature;  // the manifest's "signature": Base64 of the .minisig file
  std::vector<std::pair<std::string, std::string>> headers;  // request headers of the download
  std::chrono::seconds timeout{30};
  std::string proxy;
};

struct NoUpdate {};
struct NoReleaseFeed {};
using CheckOutcome = std::variant<NoUpdate, OfferedUpdate, NoReleaseFeed>;

using ProgressSink = std::function<void(const DownloadProgress&)>;

// The platform key of this machine in release manifests, e.g. "linux-x86_64".
std::string current_target();

// What the update commands call; the real one is Updater, tests use doubles.
class UpdateService {
 public:
  virtual ~UpdateService() = default;
  virtual Result<CheckOutcome> check() const = 0;
  virtual Result<std::vector<std::uint8_t>> download(const OfferedUpdate& update,
                                                     const ProgressSink& progress) const = 0;
  virtual Result<void> install(const OfferedUpdate& update,
                               const std::vector<std::uint8_t>& package) const = 0;
};

class Updater final : public UpdateService {
 public:
  // Fails when the public key cannot be read.
  static Result<Updater> build(UpdaterSettings settings);

  Result<CheckOutcome> check() const override;
  // Downloads the package, reporting each chunk, then checks its signature and the
  // version it was signed for. Answers the verified bytes.
  Result<std::vector<std::uint8_t>> download(const OfferedUpdate& update,
                                             const ProgressSink& progress) const override;
  // Checks `package` once more against the offer and replaces the program file.
  Result<void> install(const OfferedUpdate& update, const std::vector<std::uint8_t>& package) const override;

  const UpdaterSettings& settings() const { return settings_; }
  std::string user_agent() const;

 private:
  Updater(UpdaterSettings settings, MinisignPublicKey key) : settings_(std::move(settings)), key_(key) {}
  Result<void> verify(const OfferedUpdate& update, const std::vector<std::uint8_t>& package) const;

  UpdaterSettings settings_;
  MinisignPublicKey key_;
};

// Reads a release manifest and picks the entry of `target`. Answers NoUpdate when the
// manifest's version is not newer than `current_version` (or equal, with downgrades allowed).
Result<CheckOutcome> read_release_manifest(std::string_view json_text, const UpdaterSettings& settings);

}  // namespace sorvel::updates
