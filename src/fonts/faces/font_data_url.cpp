/*
 * Turns font bytes into a base64 data address, first cutting out the requested face when they hold
 * a collection, so that the media type follows the extracted face's own tag.
 */
#include "src/fonts/faces/font_data_url.hpp"

#include "src/fonts/faces/font_collections.hpp"

namespace sorvel::fonts {

namespace {

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto byte = [&](std::size_t k) {
      // Bytes past the end read as zero to fill up the last group, and "=" then replaces the
      // characters that hold no data: the single byte 0x4D becomes "TQ==".
      return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    const unsigned triple = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kAlphabet[(triple >> 18) & 63];
    out += kAlphabet[(triple >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(triple >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[triple & 63] : '=';
  }
  return out;
}

std::string address(std::string_view bytes) {
  // Data shorter than four bytes is compared as it is and falls to "font/ttf".
  const char* mime = bytes.substr(0, 4) == "OTTO" ? "font/otf" : "font/ttf";
  return "data:" + std::string(mime) + ";base64," + base64(bytes);
}

}  // namespace

std::optional<std::string> font_face_data_url(unsigned index, std::string_view bytes) {
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "ttcf") {
    auto face = extract_collection_face(bytes, index);
    if (!face) return std::nullopt;
    return address(*face);
  }
  return address(bytes);
}

}  // namespace sorvel::fonts
