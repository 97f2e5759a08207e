// The rules of the maker's cloud backup service that hold whatever carries the requests: which
// backend addresses may receive the author's account token, the service's URLs and query, and
// the checks of every answer (book metadata, the confirmation of an upload, the headers of a
// downloaded snapshot and its size and digest). The HTTPS transfer itself builds on these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/cloud/cloud_records.hpp"

namespace sorvel::cloud_sync {

inline constexpr std::uint64_t kLargestSnapshot = 134'217'728;  // 128 MiB
inline constexpr std::size_t kLargestJsonAnswer = 65'536;

// A value or the error a cloud command answers with.
template <class T>
using CloudOutcome = CloudValueOr<T, CloudError>;
struct CloudOk {};

// The three approved host names: the backend service host, the maker's web host and the bare
// domain of that web host (which is rewritten to the web host). Built into the program: nothing
// read at run time may add a host that receives the author's token. The rule's own tests pass
// others.
struct CloudHosts {
  std::string backend = "api.sorvel.app";
  std::string web = "www.sorvel.app";
  std::string bare = "sorvel.app";
};

// A UUID in one of its four usual text forms (plain, hyphenated, braced, "urn:uuid:").
CloudOutcome<CloudOk> require_cloud_identifier(std::string_view text);

// "https://" + approved host + "/", or why the address may not receive the token.
CloudOutcome<std::string> check_cloud_backend_address(std::string_view address, const CloudHosts& hosts);

// The book's URL ("api/cloud/books/<id>/") or its snapshot URL ("…/snapshot/").
CloudOutcome<std::string> cloud_book_url(std::string_view address, std::string_view book_id, bool snapshot,
                                         const CloudHosts& hosts);

// Pairs written with the form-urlencoded rules, after "?".
std::string cloud_query(const std::vector<std::pair<std::string, std::string>>& pairs);

// RFC 4648 Base64 with padding (the title header).
std::string base64_encode(std::string_view bytes);

// Nothing for a status from 200 to 299; otherwise the error of the answer: the service's
// `CloudError` (read from the first 64 KiB of the body) with the status set, or
// "cloud_http_error" with the status sentence.
std::optional<CloudError> check_cloud_status(long status, std::string_view body);

// A success answer's body as the metadata of one revision, with every field checked.
CloudOutcome<CloudBookMetadata> read_cloud_book_metadata(std::string_view body);

struct UploadFacts {
  std::string book_id;
  std::string project_id;
  std::string sha256;
  std::uint64_t size = 0;
  std::uint64_t base_revision = 0;
};
// The answer must name exactly the revision that the upload made.
CloudOutcome<CloudOk> confirm_cloud_upload(const UploadFacts& sent, const CloudBookMetadata& answer);

// The book's current revision must be the one asked for.
CloudOutcome<CloudOk> require_current_revision(std::string_view book_id, std::uint64_t revision,
                                               const CloudBookMetadata& current);

// A response header's text: present only when made of tabs and bytes 0x20 to 0x7E.
std::optional<std::string> cloud_header_text(std::optional<std::string_view> raw);

struct SnapshotHeaders {
  std::optional<std::string> revision;
  std::optional<std::string> project_id;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> content_length;
};
CloudOutcome<CloudOk> check_snapshot_headers(const SnapshotHeaders& headers, std::uint64_t revision,
                                             const CloudBookMetadata& metadata);

// The downloaded bytes against the metadata: their count and their SHA-256 read back from disk.
CloudOutcome<CloudOk> verify_downloaded_snapshot(std::uint64_t copied, std::string_view file_sha256,
                                                 const CloudBookMetadata& metadata);

}  // namespace sorvel::cloud_sync
