// SHA-256 as 64 lower-case hexadecimal digits, of bytes in memory or of bytes given in pieces.
#pragma once

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace sorvel::model {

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
