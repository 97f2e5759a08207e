/*
 * A least-recently-used table under one lock: the map finds a picture by hash, the list orders the
 * hashes by use.
 */
#include "src/export/print/pictures/converted_pictures.hpp"

namespace sorvel::print {

std::optional<ConvertedPicture> ConvertedPictures::find(const std::string& content_hash) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(content_hash);
  if (found == entries_.end()) return std::nullopt;
  // Splicing moves the node without copying it, so the entry's stored iterator stays valid.
  ages_.splice(ages_.begin(), ages_, found->second.age);
  return found->second.picture;
}

void ConvertedPictures::keep(const std::string& content_hash, ConvertedPicture picture, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (bytes > budget_ || entries_.count(content_hash)) return;
  // With a budget of 100 and 90 kept, adding 30 drops the oldest until at most 70 remain.
  while (kept_bytes_ + bytes > budget_ && !ages_.empty()) {
    auto oldest = entries_.find(ages_.back());
    kept_bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    ages_.pop_back();
  }
  ages_.push_front(content_hash);
  entries_.emplace(content_hash, Entry{std::move(picture), bytes, ages_.begin()});
  kept_bytes_ += bytes;
}

std::size_t ConvertedPictures::kept_count() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

ConvertedPictures& converted_pictures() {
  static ConvertedPictures table;
  return table;
}

}  // namespace sorvel::print
