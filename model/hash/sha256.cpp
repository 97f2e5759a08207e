#include "model/hash/sha256.hpp"

#include <openssl/evp.h>
#include <sodium/core.h>
#include <sodium/crypto_hash_sha256.h>

#include <tuple>

namespace sorvel::model {

namespace {

std::string lower_hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(2 * length, '0');
  for (unsigned i = 0; i < length; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 0xf];
  }
  return text;
}

}  // namespace

// Up to this size a digest is libsodium's, which needs no set-up: OpenSSL's first use in a process
// waits a few milliseconds while it reads its configuration and loads its providers, which the
// checks of a project, hashing a folder's name first, would wait for. Longer inputs take
// OpenSSL's, several times quicker on them (it uses the processor's SHA instructions). The two
// give the same SHA-256.
constexpr std::size_t kShortInput = 16 * 1024;

Sha256Digest sha256_digest(std::string_view bytes) {
  static_assert(crypto_hash_sha256_BYTES == std::tuple_size_v<Sha256Digest>);
  Sha256Digest digest{};
  if (bytes.size() > kShortInput) {
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
  }
  // The library asks to be set up before any use; its hash needs nothing of it, so a failure
  // (which it reports for its random source) changes no digest.
  static const int sodium_ready = sodium_init();
  (void)sodium_ready;
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest;
}

std::string sha256_hex(std::string_view bytes) {
  const Sha256Digest digest = sha256_digest(bytes);
  return lower_hex(digest.data(), static_cast<unsigned>(digest.size()));
}

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()) {
  if (context_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
  }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(context_); }

void Sha256Stream::add(std::string_view bytes) {
  if (context_) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::string Sha256Stream::finish_hex() {
  if (!context_) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context_, digest, &length);
  EVP_MD_CTX_free(context_);
  context_ = nullptr;
  return lower_hex(digest, length);
}

}  // namespace sorvel::model
