// The pictures an export reworks (resampled, cut to a frame, composed), kept for the rest of the
// export: a book exported for several stores reworks each picture once and every store's
// package carries the same bytes. One export's thread uses it; nothing is kept past the export.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::domain {

class ReworkedPictures {
 public:
  using Make = std::function<std::optional<std::string>()>;

  // The stand-in for source bytes in a key: their SHA-256; "-" for no source.
  static std::string source_key(const std::optional<std::string>& bytes);

  // The picture under `key` (the sources' keys, the target size and the format), made by `make`
  // the first time; a picture that could not be made is not tried again.
  std::optional<std::string> get(const std::string& key, const Make& make);

  // How many pictures were made rather than reused.
  std::size_t made() const { return made_; }

 private:
  // The packages of several stores are made side by side: one picture is made at a time, and
  // each once. Recursive, for a picture made from another reworked one.
  std::recursive_mutex mutex_;
  std::map<std::string, std::optional<std::string>, std::less<>> pictures_;
  std::size_t made_ = 0;
};

// `make()` itself without a cache, else the cached picture.
std::optional<std::string> reworked(ReworkedPictures* cache, const std::string& key, const ReworkedPictures::Make& make);

}  // namespace sorvel::domain
