/*
 * Turns a web view URL into a response from the embedded assets. The URL becomes a decoded path,
 * the path a normalised key, and the key a short list of candidates of which the first one found
 * is served. The content type follows the requested path and the bytes, while the policy header
 * depends on the key that was found. No state is kept between requests.
 */
#include "src/appconfig/app_protocol.hpp"

#include <array>
#include <cstring>

#include "json/utf8/digit_values.hpp"
#include "json/utf8/lenient_utf8.hpp"

namespace sorvel::appconfig {
namespace {

// Turns "%41" into 4 * 16 + 1 = 65, "A"; an incomplete or non-hex escape such as "%4" stays as
// written. UTF-8 is repaired only after the loop, because one character may span several escapes,
// as in "%C3%A9".
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = json::hex_digit(in[i + 1]), lo = json::hex_digit(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return json::replace_invalid_utf8(out);
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The type that the leading bytes identify, or empty when they identify none (or only text).
std::string_view sniff(std::string_view b) {
  const auto at = [&](std::size_t offset, std::string_view magic) {
    // The size test has to come first: substr throws when the offset lies past the end.
    return b.size() >= offset + magic.size() && b.substr(offset, magic.size()) == magic;
  };
  if (at(0, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (at(0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (at(0, "GIF87a") || at(0, "GIF89a")) return "image/gif";
  // RIFF is a shared container, so the tag at byte 8 decides between image and sound.
  if (at(0, "RIFF") && at(8, "WEBP")) return "image/webp";
  if (at(0, "RIFF") && at(8, "WAVE")) return "audio/x-wav";
  if (at(0, "wOFF") || at(0, "wOF2")) return "application/font-woff";
  // The explicit length keeps the zero bytes, at the first of which the literal would otherwise
  // end.
  if (at(0, std::string_view("\x00\x01\x00\x00", 4)) || at(0, "true") || at(0, "OTTO"))
    return "application/font-sfnt";
  if (at(0, "\x1F\x8B")) return "application/gzip";
  // The specific brands must precede the bare "ftyp" test, which would report them all as video.
  if (at(4, "ftypM4A")) return "audio/m4a";
  if (at(4, "ftypavif")) return "image/avif";
  if (at(4, "ftyp")) return "video/mp4";
  if (at(0, "%PDF-")) return "application/pdf";
  if (at(0, "PK\x03\x04")) return "application/zip";
  if (at(0, "OggS")) return "audio/ogg";
  if (at(0, "ID3")) return "audio/mpeg";
  if (at(0, "fLaC")) return "audio/x-flac";
  // HTML may follow a byte order mark and white space; the XML test below still looks at the very
  // first byte.
  std::string_view text = b;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  if (starts_with_ci(text, "<!doctype html") || starts_with_ci(text, "<html")) return "text/html";
  if (at(0, "<?xml")) return "text/xml";
  return {};
}

// The comparison is case-sensitive, and a path without a dot or with an unlisted suffix counts as
// HTML.
std::string_view type_by_suffix(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string_view ext = path.substr(dot + 1);
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr std::array<Entry, 16> kTable{{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Entry& e : kTable)
    if (e.ext == ext) return e.type;
  return "text/html";
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string request_path(std::string_view url, std::string_view origin) {
  const std::size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  std::string_view path;
  if (url.substr(0, origin.size()) == origin) path = url.substr(origin.size());
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// "a//./b\c" gives "/a/b/c". The loop also runs with `start` at the end of the path, where it
// finds an empty segment and stops.
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") (key += '/') += segment;
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string content_type_for(std::string_view requested_path, std::string_view body) {
  // An SVG that opens with an XML declaration would be sniffed as text/xml, so its suffix decides
  // alone.
  if (!ends_with(requested_path, ".svg")) {
    const std::string_view sniffed = sniff(body);
    if (!sniffed.empty()) return std::string(sniffed);
  }
  return std::string(type_by_suffix(requested_path));
}

AppResponse serve_app_request(const FrontEndAssets& assets, std::string_view url,
                              const ServeOptions& options) {
  AppResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(options.origin));
  const std::string path = request_path(url, options.origin);
  const std::string key = asset_key(path);
  // For "docs" the order is "/docs", "/docs.html", "/docs/index.html", "/index.html". The last
  // entry lets a path without a file of its own still open the front page.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    std::optional<std::string> body = assets.get_file(candidate);
    if (!body) continue;
    response.final_key = candidate;
    response.content_type = content_type_for(path, *body);
    if (ends_with(candidate, ".html")) {
      // The policy is worked out from the repaired text, the same text that is sent as the body.
      std::string page = json::replace_invalid_utf8(*body);
      if (auto csp = page_policy_header(candidate, page, options.policy, options.modification, assets))
        response.headers.emplace_back("Content-Security-Policy", std::move(*csp));
      response.body = std::move(page);
    } else {
      response.body = std::move(*body);
    }
    return response;
  }
  // Reached only when even "/index.html" is absent; `final_key` then stays empty.
  response.status = 500;
  response.content_type = "text/plain";
  response.body = "asset not found: " + path;
  return response;
}

}  // namespace sorvel::appconfig
