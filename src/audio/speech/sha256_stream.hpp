// A SHA-256 digest fed piece by piece, for files too large to hold in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace sorvel::audio {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void add(std::span<const std::uint8_t> bytes);
  // 64 lower-case hexadecimal characters; the stream is spent afterwards.
  std::string hex();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvel::audio
