// SHA-256 of bytes in memory (its 32 bytes, or 64 lower-case hexadecimal digits) or of bytes
// given in pieces.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace sorvel::model {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256_digest(std::string_view bytes);
// sha256_digest written as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// For content read block by block (a file of any size) without holding it all.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  // False when the digest could not be started (no memory, or a library without SHA-256).
  bool ok() const { return context_ != nullptr; }
  void add(std::string_view bytes);
  // The digest of everything added, as sha256_hex gives it; the stream takes nothing more.
  std::string finish_hex();

 private:
  evp_md_ctx_st* context_ = nullptr;
};

}  // namespace sorvel::model
