// Signatures made by the real minisign tool, checked by our reader and verifier.
#include "src/updates/minisign.hpp"

#include <gtest/gtest.h>

#include "src/updates/version.hpp"
#include "tests/updates/test_support.hpp"

namespace sorvel::updates {
namespace {

using test::MinisignKeys;
using test::TempFolder;

// The span only points into `s`, so the string must outlive it. A literal passed straight into a
// call lives until that full expression ends, which is long enough for the call itself.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Each test gets its own folder, key pair and package, so one test's signature files cannot reach
// another. Making the keys runs the minisign tool, and a failure there throws out of `SetUp`.
class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = test::make_minisign_keys(folder.path(), "release");
    package_path = folder.path() / "package.bin";
    package = std::string(70000, '\0');
    // A repeatable pattern: bytes 0, 1 and 8 are 7, 38 and 255, and byte 9 wraps from 286 to 30.
    // As 31 is odd, each run of 256 bytes holds every byte value once, zero and the non-ASCII ones
    // included.
    for (size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 31 + 7);
    test::write_bytes(package_path, package);
  }
  TempFolder folder;
  MinisignKeys keys;
  std::filesystem::path package_path;
  std::string package;
};

TEST_F(MinisignTest, PublicKeyReadsInEveryForm) {
  const std::string file_text = keys.public_file_text();
  // Keeps what follows the first newline: the bare key line without its comment, still ending in
  // its own newline.
  const std::string key_line = file_text.substr(file_text.find('\n') + 1);
  const auto from_base64 = parse_minisign_public_key(keys.public_base64());
  ASSERT_TRUE(from_base64.ok()) << from_base64.error();
  EXPECT_EQ(keys.public_base64().size(), 152u);  // the configuration's form
  for (const std::string& form : std::vector<std::string>{file_text, key_line}) {
    const auto key = parse_minisign_public_key(form);
    ASSERT_TRUE(key.ok()) << form;
    EXPECT_EQ(key->key, from_base64->key);
    EXPECT_EQ(key->key_id, from_base64->key_id);
  }
  // The comment line names the key identifier as minisign prints it.
  EXPECT_NE(file_text.find(format_key_id(from_base64->key_id)), std::string::npos);
  // ... as a number: an identifier whose high bytes are zero loses its leading zeros.
  EXPECT_EQ(format_key_id({0x21, 0x43, 0x05, 0, 0, 0, 0, 0}), "54321");
  // The identifier's bytes are least significant first, so 21 43 05 above reads as 0x054321. When
  // every byte is zero one digit remains, not an empty text.
  EXPECT_EQ(format_key_id({}), "0");

  // The last two get past the base64 step and fail on length: "AAAA" decodes to 3 bytes and 40
  // characters of the key line to 30, while a minisign key holds 42 (2 for the algorithm, 8 for
  // the identifier, 32 for the key).
  for (const std::string& bad : std::vector<std::string>{
           "", "   ", "not base64!", test::base64("untrusted comment: x\nAAAA\n"), key_line.substr(0, 40)}) {
    const auto key = parse_minisign_public_key(bad);
    ASSERT_FALSE(key.ok()) << bad;
    EXPECT_EQ(key.error(), "The update public key is not a valid minisign public key.");
  }
}

TEST_F(MinisignTest, PrehashedAndLegacySignaturesVerify) {
  const auto key = parse_minisign_public_key(keys.public_base64());
  ASSERT_TRUE(key.ok());
  // Both kinds of signature go through the same calls. Signing again overwrites
  // package.bin.minisig, but `sig_text` already holds its own copy of the text.
  for (const bool legacy : {false, true}) {
    const std::string sig_text =
        test::minisign_sign(keys, package_path, "version:2.0.0\tfile:package.bin", legacy);
    for (const std::string& form : std::vector<std::string>{sig_text, test::base64(sig_text)}) {
      const auto signature = parse_minisign_signature(form);
      ASSERT_TRUE(signature.ok()) << signature.error();
      EXPECT_EQ(signature->prehashed, !legacy);
      // Success answers the trusted comment itself, without its prefix, so a caller gets that text
      // from the verifier only after the checks passed. The tab must survive, since it separates
      // the comment's parts.
      const auto trusted = verify_minisign(*key, *signature, bytes_of(package));
      ASSERT_TRUE(trusted.ok()) << trusted.error();
      EXPECT_EQ(*trusted, "version:2.0.0\tfile:package.bin");
    }
  }
}

// Changes one thing at a time, so each refusal can be tied to a single check by its message.
TEST_F(MinisignTest, TamperedPackageCommentOrKeyIsRefused) {
  const auto key = parse_minisign_public_key(keys.public_base64());
  ASSERT_TRUE(key.ok());
  for (const bool legacy : {false, true}) {
    const std::string sig_text = test::minisign_sign(keys, package_path, "version:2.0.0", legacy);
    auto signature = parse_minisign_signature(sig_text);
    ASSERT_TRUE(signature.ok());

    std::string tampered = package;
    // Flips a single bit: this byte goes from 0xEE to 0xEF, while the length stays the same.
    tampered[12345] ^= 1;
    auto refused = verify_minisign(*key, *signature, bytes_of(tampered));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The update signature does not match the downloaded package.");

    // A changed trusted comment (say, a different version) breaks the global signature.
    MinisignSignature relabelled = *signature;
    relabelled.trusted_comment = "version:9.9.9";
    // The package is the untouched one here, so its own signature still holds and only the check
    // of the comment can fail.
    refused = verify_minisign(*key, relabelled, bytes_of(package));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "The trusted comment of the update signature was not signed by the configured key.");

    // Another key pair: refused by its identifier, and by the signature itself when the
    // identifier is forged to match.
    const MinisignKeys other = test::make_minisign_keys(folder.path(), "other");
    // The pair is made anew on both passes of the loop, which works because `make_minisign_keys`
    // overwrites files of the same name.
    const auto other_key = parse_minisign_public_key(other.public_file_text());
    ASSERT_TRUE(other_key.ok());
    refused = verify_minisign(*other_key, *signature, bytes_of(package));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("not with the configured key " + format_key_id(other_key->key_id)),
              std::string::npos);
    // With the identifiers equal, the mismatch message can no longer answer, and the refusal has
    // to come from the key bytes. The identifier only tells keys apart; it proves nothing about
    // who signed.
    MinisignPublicKey forged = *other_key;
    forged.key_id = key->key_id;
    refused = verify_minisign(forged, *signature, bytes_of(package));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The update signature does not match the downloaded package.");
  }
}

TEST_F(MinisignTest, MalformedSignaturesAreRefused) {
  const std::string good = test::minisign_sign(keys, package_path, "version:2.0.0");
  std::vector<std::string> lines;
  // Splits without adding an empty last line: "ab\ncd\n" gives "ab" and "cd", then `start` is 6,
  // the size, and the loop ends. Without a final newline the rest is taken whole.
  for (size_t start = 0; start < good.size();) {
    const size_t nl = good.find('\n', start);
    lines.push_back(good.substr(start, nl - start));
    start = nl == std::string::npos ? good.size() : nl + 1;
  }
  // The texts below index up to `lines[3]`: comment, signature, trusted comment and global
  // signature, in that order.
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> bad = {
      "",
      "plain words",
      lines[0] + "\n" + lines[1] + "\n",                                     // no trusted comment
      lines[0] + "\n" + lines[1] + "\n" + "comment: x\n" + lines[3] + "\n",  // wrong prefix
      lines[0] + "\n" + lines[1].substr(0, 20) + "\n" + lines[2] + "\n" + lines[3] + "\n",  // short signature
      lines[0] + "\n" + "RX" + lines[1].substr(2) + "\n" + lines[2] + "\n" + lines[3] +
          "\n",  // unknown algorithm
  };
  // The 20-character signature is well-formed base64 but only 15 bytes long. "RX" decodes to "E"
  // and a byte from 0x70 to 0x7F, so the algorithm is neither "ED" (prehashed) nor "Ed" (legacy).
  for (const std::string& text : bad) {
    const auto signature = parse_minisign_signature(text);
    ASSERT_FALSE(signature.ok()) << text;
    EXPECT_EQ(signature.error(), "The update signature is not a valid minisign signature.");
  }
}

// The trusted comment is read as parts separated by tabs, and a part counts only when it starts
// with "version:", which is why "xversion:" names nothing.
TEST(SignedVersion, TrustedCommentNamesTheVersion) {
  struct Case {
    const char* comment;
    const char* announced;
    // Decides the outcome when no part names a version: refused if true, accepted if false. The
    // two "file:x" rows differ in this alone.
    bool require;
    bool ok;
  };
  const Case cases[] = {
      {"timestamp:1\tversion:1.46.0\tfile:x", "1.46.0", true, true},
      {"version:1.46.0-beta.2+build.7", "1.46.0-beta.2+build.7", true, true},
      {"version:1.46.0-beta.2", "1.46.0-beta.3", true, false},
      {"version:1.46.0+a", "1.46.0+b", true, false},  // build parts count
      {"version:nightly", "nightly", true, true},     // not semantic: exact text
      {"version:1.46.0", "1.46.1", true, false},
      {"version:1.46.0\tversion:1.47.0", "1.46.0", true, true},  // the first part that names it
      {"timestamp:1\tfile:x", "1.46.0", true, false},
      {"timestamp:1\tfile:x", "1.46.0", false, true},
      {"xversion:1.46.0", "1.46.0", true, false},
  };
  for (const Case& c : cases) {
    const auto result = check_signed_version(c.comment, c.announced, c.require);
    EXPECT_EQ(result.ok(), c.ok) << c.comment << " / " << c.announced;
  }
  EXPECT_EQ(
      check_signed_version("version:1.0.0", "1.0.1", true).error(),
      "The update was signed for version 1.0.0 but the update endpoint announced version 1.0.1. The endpoint "
      "response may have been tampered with to force installing a different release.");
  EXPECT_EQ(
      check_signed_version("file:x", "1.0.1", true).error(),
      "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
      "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.");
}

}  // namespace
}  // namespace sorvel::updates
