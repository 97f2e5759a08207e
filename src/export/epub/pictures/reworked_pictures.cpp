/*
 * Finds a picture by its key, or makes and stores it on a miss; without a cache it is simply made.
 */
#include "src/export/epub/pictures/reworked_pictures.hpp"

#include "model/hash/sha256.hpp"

namespace sorvel::domain {

std::string ReworkedPictures::source_key(const std::optional<std::string>& bytes) {
  return bytes ? model::sha256_hex(*bytes) : "-";
}

std::optional<std::string> ReworkedPictures::get(const std::string& key, const Make& make) {
  std::lock_guard lock(mutex_);
  if (auto found = pictures_.find(key); found != pictures_.end()) return found->second;
  ++made_;
  // make runs with the lock held, and an empty result is stored too, which is how failures are
  // remembered.
  return pictures_.emplace(key, make()).first->second;
}

std::optional<std::string> reworked(ReworkedPictures* cache, const std::string& key, const ReworkedPictures::Make& make) {
  return cache ? cache->get(key, make) : make();
}

}  // namespace sorvel::domain
