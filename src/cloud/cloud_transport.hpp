// The HTTPS side of the cloud backup service: one upload of a snapshot file as the next revision
// of a cloud book, and one verified download of a book's current revision into a file. Every
// request goes only to an address that passed the approved-host rule, over https, without
// following redirects; the account token travels as a bearer header and is never kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "src/cloud/cloud_protocol.hpp"

namespace sorvel::cloud_sync {

inline constexpr std::chrono::milliseconds kCloudRequestTimeout{180'000};

// How requests reach the service: the approved hosts built into the program. The others are for
// the loopback stand-in of the tests only: a CA file trusted in place of the system's, a
// "host:443:address:port" rule that sends connections for an approved name elsewhere, and a
// shorter time-out for a whole request (and each read of its answer) than the service's 180 s.
struct CloudTransport {
  CloudHosts hosts;
  std::string ca_file;
  std::string connect_to;
  std::chrono::milliseconds request_timeout = kCloudRequestTimeout;
};

struct CloudUploadRequest {
  std::string backend;
  std::string token;
  std::string cloud_book_id;
  std::string operation_id;
  std::string project_id;
  std::string title;
  std::filesystem::path archive_path;
  std::string sha256;
  std::uint64_t base_revision = 0;
  std::uint64_t size = 0;
};

// PUT of the snapshot, streamed from its file; answers the confirmed revision. On a failure,
// `may_be_kept` says whether the service may hold the book all the same (some of it was sent and
// the service did not refuse it).
CloudOutcome<CloudBookMetadata> put_cloud_snapshot(const CloudUploadRequest& request,
                                                   const CloudTransport& transport,
                                                   bool* may_be_kept = nullptr);

// The book's current metadata, which must be `revision`, then its snapshot into `destination`
// (a new file), checked by headers, byte count and SHA-256 read back from the disk.
CloudOutcome<CloudBookMetadata> fetch_cloud_snapshot(std::string_view backend, std::string_view token,
                                                     std::string_view cloud_book_id, std::uint64_t revision,
                                                     const std::filesystem::path& destination,
                                                     const CloudTransport& transport);

inline constexpr std::string_view kCloudUnreachable =
    "Sorvel Cloud could not be reached. Your local book is safe; sync will retry.";

}  // namespace sorvel::cloud_sync
