// Bounds-checked big-endian reads over a font table. Every read answers nothing when any of
// its bytes lies past the end, so table readers test before they trust a count or an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvel::exporting::sfnt {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::string_view view() const { return data_; }
  // The bytes from `offset` to the end; empty past the end.
  Bytes from(std::uint64_t offset) const { return offset >= data_.size() ? Bytes() : Bytes(data_.substr(offset)); }
  bool has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }

  std::optional<std::uint16_t> u16(std::uint64_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
  }
  std::optional<std::uint32_t> u32(std::uint64_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(byte(at)) << 24 | static_cast<std::uint32_t>(byte(at + 1)) << 16 |
           static_cast<std::uint32_t>(byte(at + 2)) << 8 | byte(at + 3);
  }
  // Only for offsets already tested with has().
  std::uint16_t u16_unchecked(std::uint64_t at) const { return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1)); }

 private:
  std::uint32_t byte(std::uint64_t at) const { return static_cast<unsigned char>(data_[at]); }
  std::string_view data_;
};

inline constexpr std::uint32_t tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
         static_cast<unsigned char>(name[3]);
}

}  // namespace sorvel::exporting::sfnt
