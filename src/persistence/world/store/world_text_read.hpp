// The bytes of a World file read in one piece. A World of many entries is tens of megabytes:
// read through a small buffer into a growing text, it is copied twice and its fresh memory
// faults in page by page (together about a quarter of an open). Here a large file is read
// straight into memory that is asked for in large pages, by a few readers at once, each its own
// stretch of the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

class WorldText {
 public:
  WorldText() = default;
  explicit WorldText(std::string text) : small_(std::move(text)) {}
  WorldText(char* mapping, std::size_t mapped, const char* bytes, std::size_t size)
      : mapping_(mapping), mapped_(mapped), bytes_(bytes), size_(size) {}
  WorldText(WorldText&& other) noexcept;
  WorldText& operator=(WorldText&& other) noexcept;
  WorldText(const WorldText&) = delete;
  WorldText& operator=(const WorldText&) = delete;
  ~WorldText();

  std::string_view view() const {
    return mapping_ ? std::string_view(bytes_, size_) : std::string_view(small_);
  }

 private:
  void release();
  std::string small_;
  char* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// Asks for large pages under the room of `text` beyond its size (room reserved for a long text
// about to be written): its memory then faults in a few large pages instead of thousands of small
// ones. Only advice: nothing changes when it is not taken.
void advise_large_pages(std::string& text);

// Reads the regular file `path` (a link is followed) whole, at any size: the same refusals and the
// same bytes as `read_file` with `FileKind::Record`, but no size limit.
Result<WorldText> read_world_text(const std::filesystem::path& path);

}  // namespace sorvel::persistence
