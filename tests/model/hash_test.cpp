// SHA-256 as lower-case hex, whole and in pieces, against published digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/hash/sha256.hpp"

namespace sorvel::model {
namespace {

TEST(Sha256, KnownDigestsWholeAndInPieces) {
  struct Case {
    std::string_view bytes;
    std::string_view digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha256_hex(c.bytes), c.digest) << c.bytes;
    const Sha256Digest raw = sha256_digest(c.bytes);
    std::string hex;
    for (unsigned char byte : raw) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", byte);
      hex += two;
    }
    EXPECT_EQ(hex, c.digest) << c.bytes;
    Sha256Stream stream;
    ASSERT_TRUE(stream.ok());
    for (std::size_t at = 0; at < c.bytes.size(); at += 5) stream.add(c.bytes.substr(at, 5));
    EXPECT_EQ(stream.finish_hex(), c.digest) << c.bytes;
  }
}

// Short and long inputs are digested by different libraries: around the size where one hands over
// to the other, and well past it, both agree with the stream and with a published digest.
TEST(Sha256, ShortAndLongInputsAgree) {
  const std::string million(1000000, 'a');
  EXPECT_EQ(sha256_hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  for (std::size_t size : {16383u, 16384u, 16385u, 100000u}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    Sha256Stream stream;
    ASSERT_TRUE(stream.ok());
    stream.add(bytes);
    EXPECT_EQ(sha256_hex(bytes), stream.finish_hex()) << size;
  }
}

}  // namespace
}  // namespace sorvel::model
