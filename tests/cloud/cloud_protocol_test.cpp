/*
 * Checks the rules for talking to the cloud server without any network: which addresses may be
 * used, how request addresses are built, and how answers are judged. The address tests pass their
 * own host list, so the results do not depend on hosts built into the program. The answer tests
 * build metadata from JSON text, read it through the checked reader, and then use it as the
 * reference for upload confirmation, revision conflicts and download checks. Refusals are compared
 * by their exact text, so rewording a message means changing it here too.
 */
#include "src/cloud/cloud_protocol.hpp"

#include <gtest/gtest.h>

namespace sorvel::cloud_sync {
namespace {

const CloudHosts kHosts{"api.example.test", "www.example.test", "example.test"};
// The book and project identifiers differ on purpose, so a check that mixes them up fails. Some
// cases below put the book's identifier where the project's belongs.
constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kProject = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kSha(64, 'a');

// The address is parsed by the URL rules first and compared with the host list afterwards, so
// case, an explicit port 443 and an encoded dot all lead to the same normalised address. Text that
// does not parse gets the "Invalid" message, while a well-formed address that is not approved gets
// the other one.
TEST(CloudAddress, OnlyApprovedHostsOverHttpsOnPort443MayReceiveTheToken) {
  struct Case {
    const char* address;
    const char* result;  // the normalised address, or the refusal
  } cases[] = {
      {"https://api.example.test", "https://api.example.test/"},
      {"https://api.example.test/", "https://api.example.test/"},
      {"https://api.example.test:443/", "https://api.example.test/"},
      {"HTTPS://API.Example.TEST", "https://api.example.test/"},
      {"https://example.test", "https://www.example.test/"},
      // The URL rules resolve dot segments and drop tabs and line breaks before the checks.
      {"https://api.example.test/./", "https://api.example.test/"},
      {"https://api.example.test/v2/..", "https://api.example.test/"},
      {"https://api.example.test/%2E", "https://api.example.test/"},
      {"https://api.exam\tple.test/\n", "https://api.example.test/"},
      {"https://api%2Eexample.test/", "https://api.example.test/"},
      {"https://api%2fexample.test/", "Invalid Sorvel backend address."},
      {"https://\uff41\uff50\uff49.example.test/", "https://api.example.test/"},
      {"https://api.ex\u00e4mple.test/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test//", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test/v2/./", "Cloud sync requires an approved secure Sorvel server."},
      {"http://api.example.test/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test:8443/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://127.0.0.1/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test.evil.test/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://evil.test@api.example.test/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://user:pw@api.example.test/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test@evil.test/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test/v2/", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test/?x=1", "Cloud sync requires an approved secure Sorvel server."},
      {"https://api.example.test/#top", "Cloud sync requires an approved secure Sorvel server."},
      {"mailto:api.example.test", "Cloud sync requires an approved secure Sorvel server."},
      {"not a url", "Invalid Sorvel backend address."},
      {"https://api.example.test:99999/", "Invalid Sorvel backend address."},
  };
  for (const auto& c : cases) {
    // One column serves both outcomes: the normalised address on success and the error's detail
    // otherwise.
    auto checked = check_cloud_backend_address(c.address, kHosts);
    EXPECT_EQ(checked ? *checked : checked.error().detail, c.result) << c.address;
    if (!checked) {
      EXPECT_EQ(checked.error().code, "local_cloud_error");
    }
  }
}

TEST(CloudAddress, BookUrlsCarryTheIdentifierAsWritten) {
  // The address is given without its final slash, and the result still has exactly one between
  // host and path.
  EXPECT_EQ(cloud_book_url("https://api.example.test", kId, false, kHosts).value(),
            std::string("https://api.example.test/api/cloud/books/") + kId + "/");
  // The braces are accepted and percent-encoded, not stripped, so the identifier reaches the
  // server in the form it was given. The flag set to true adds the snapshot part of the path.
  EXPECT_EQ(cloud_book_url("https://api.example.test", std::string("{") + kId + "}", true, kHosts).value(),
            std::string("https://api.example.test/api/cloud/books/%7B") + kId + "%7D/snapshot/");
  // Upper case without hyphens and the urn:uuid form are accepted as well.
  for (const char* id : {"0F8FAD5BD9CB469FA16570867728950E", "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e"})
    EXPECT_TRUE(require_cloud_identifier(id).ok()) << id;
  // The last entry shows that braces are accepted around the hyphenated form only. The path-like
  // entry would otherwise change which address is requested.
  for (const char* id :
       {"", "../../admin", "0f8fad5b-d9cb-469f-a165-70867728950", "{0f8fad5bd9cb469fa16570867728950e}"}) {
    auto refused = cloud_book_url("https://api.example.test", id, false, kHosts);
    ASSERT_FALSE(refused.ok()) << id;
    EXPECT_EQ(refused.error().detail, "Invalid cloud book or operation identifier.") << id;
  }
  // Spaces become plus signs and an ampersand is escaped, so a value cannot begin another query
  // parameter.
  EXPECT_EQ(cloud_query({{"base_revision", "0"}, {"operation_id", "a b&c"}}),
            "?base_revision=0&operation_id=a+b%26c");
  EXPECT_EQ(base64_encode(""), "");
  // In UTF-8 this text is five bytes, C3 89 74 C3 A9. The first three give w4l0 and the remaining
  // two give w6k with one padding sign.
  EXPECT_EQ(base64_encode("Été"), "w4l0w6k=");
  EXPECT_EQ(base64_encode("ab"), "YWI=");
}

// Revision and size are passed as text so that a case can place whatever JSON it needs there.
std::string metadata_json(const std::string& revision, const std::string& sha, const std::string& size) {
  return std::string(R"({"id":")") + kId + R"(","project_id":")" + kProject + R"(","title":"T","revision":)" +
         revision + R"(,"sha256":")" + sha + R"(","size_bytes":)" + size + R"(,"updated_at":"u"})";
}

TEST(CloudAnswers, MetadataIsCheckedFieldByField) {
  // The largest accepted size is 134217728 bytes, which is 128 times 1024 times 1024. One byte
  // more is refused in the list below.
  EXPECT_TRUE(read_cloud_book_metadata(metadata_json("1", kSha, "134217728")).ok());
  // Each case breaks one thing: revision zero, a size over the limit, a digest of 63 characters, a
  // digest in upper case, and an object with no keys.
  for (const auto& bad : {metadata_json("0", kSha, "1"), metadata_json("1", kSha, "134217729"),
                          metadata_json("1", kSha.substr(1), "1"),
                          metadata_json("1", std::string(64, 'A'), "1"), std::string("{}")}) {
    auto read = read_cloud_book_metadata(bad);
    ASSERT_FALSE(read.ok()) << bad;
    EXPECT_EQ(read.error().detail, "Sorvel Cloud returned invalid book metadata.") << bad;
  }
  std::string padded = metadata_json("1", kSha, "1");
  // Spaces after the opening brace keep the JSON valid while bringing the text to exactly the size
  // limit. One more space then gives a different message, which shows that the length is judged
  // apart from the fields.
  padded.insert(1, kLargestJsonAnswer - padded.size(), ' ');
  EXPECT_TRUE(read_cloud_book_metadata(padded).ok());
  padded.insert(1, " ");
  EXPECT_EQ(read_cloud_book_metadata(padded).error().detail, "Sorvel Cloud returned an invalid response.");
}

TEST(CloudAnswers, ErrorStatusesBecomeCloudErrors) {
  // For a success status the body is not examined, so text that is not JSON passes here.
  EXPECT_EQ(check_cloud_status(200, "not json"), std::nullopt);
  EXPECT_EQ(check_cloud_status(299, ""), std::nullopt);
  // A redirect counts as an error. With an empty body the code and the message are filled in from
  // the status.
  auto redirect = check_cloud_status(302, "");
  EXPECT_EQ(redirect,
            (CloudError{"cloud_http_error", "Sorvel Cloud returned status 302. Your local book is safe.", 302,
                        std::nullopt}));
  // Code and detail come from the body, but the status comes from the response itself: the 500 in
  // the body is overridden by 403.
  auto forbidden =
      check_cloud_status(403, R"({"code":"quota_exceeded","detail":"Your storage is full.","status":500})");
  EXPECT_EQ(forbidden, (CloudError{"quota_exceeded", "Your storage is full.", 403, std::nullopt}));
}

TEST(CloudAnswers, AnUploadIsConfirmedOnlyByItsExactRevision) {
  auto answer = read_cloud_book_metadata(metadata_json("1", kSha, "10")).value();
  // The base revision is 0, so the only revision that confirms this upload is 1.
  const UploadFacts sent{kId, kProject, kSha, 10, 0};
  EXPECT_TRUE(confirm_cloud_upload(sent, answer).ok());
  // Each change spoils one field of a fresh copy, which shows that revision, size, digest and
  // project are all compared.
  for (auto change : std::vector<void (*)(CloudBookMetadata&)>{
           [](CloudBookMetadata& m) { m.revision = 2; }, [](CloudBookMetadata& m) { m.size_bytes = 11; },
           [](CloudBookMetadata& m) { m.sha256[0] = 'b'; },
           [](CloudBookMetadata& m) { m.project_id = kId; }}) {
    auto other = answer;
    change(other);
    EXPECT_EQ(confirm_cloud_upload(sent, other).error().detail,
              "Sorvel Cloud did not confirm the exact uploaded snapshot. Retry sync to verify it.");
  }
  auto last = answer;
  // With the base already at the largest value, the expected next revision stays there. Wrapping
  // round to 0 would make this answer look wrong.
  last.revision = UINT64_MAX;
  EXPECT_TRUE(confirm_cloud_upload({kId, kProject, kSha, 10, UINT64_MAX}, last).ok());

  auto newer = answer;
  newer.revision = 7;
  // The caller worked from revision 6 while the server holds 7. The error carries the server's
  // metadata, so the caller can see the newer version without asking again.
  auto conflict = require_current_revision(kId, 6, newer);
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error().code, "revision_conflict");
  EXPECT_EQ(conflict.error().status, 409);
  EXPECT_EQ(conflict.error().book, newer);
}

TEST(CloudAnswers, ADownloadMustMatchItsMetadataHeadersSizeAndDigest) {
  auto meta = read_cloud_book_metadata(metadata_json("3", kSha, "10")).value();
  // The length header is optional: its absence is accepted, but when present it has to equal the
  // size in the metadata.
  SnapshotHeaders headers{"3", kProject, kSha, std::nullopt};
  EXPECT_TRUE(check_snapshot_headers(headers, 3, meta).ok());
  headers.content_length = 10;
  EXPECT_TRUE(check_snapshot_headers(headers, 3, meta).ok());
  const std::string mismatch = "Downloaded cloud snapshot metadata does not match the selected book.";
  // The revision header is compared strictly, so "03" does not stand for 3. A missing digest
  // header is a mismatch, unlike a missing length.
  std::vector<SnapshotHeaders> wrong = {
      {"03", kProject, kSha, 10},
      {"3", kId, kSha, 10},
      {"3", kProject, std::nullopt, 10},
      {"3", kProject, kSha, 11},  // a size larger than the metadata announced
      {"3", kProject, cloud_header_text(kSha + "\x80"), 10}};
  for (const auto& h : wrong) EXPECT_EQ(check_snapshot_headers(h, 3, meta).error().detail, mismatch);
  // A tab is kept in header text, whereas the digest with a byte outside ASCII above must not pass
  // for the plain one.
  EXPECT_EQ(cloud_header_text(std::string_view("a\tb")), "a\tb");

  const std::string failed = "Cloud snapshot integrity verification failed. Nothing was restored.";
  // Size and digest are both required: a right digest with one byte too many or too few fails, and
  // so does the right size with another digest.
  EXPECT_TRUE(verify_downloaded_snapshot(10, kSha, meta).ok());
  EXPECT_EQ(verify_downloaded_snapshot(11, kSha, meta).error().detail, failed);
  EXPECT_EQ(verify_downloaded_snapshot(9, kSha, meta).error().detail, failed);
  EXPECT_EQ(verify_downloaded_snapshot(10, std::string(64, 'b'), meta).error().detail, failed);
}

}  // namespace
}  // namespace sorvel::cloud_sync
