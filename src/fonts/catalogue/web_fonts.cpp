#include "src/fonts/catalogue/web_fonts.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/updates/https_client.hpp"

namespace sorvel::fonts {

namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Linux; U; Android 2.3.3; en-us; HTC_DesireS_S510e Build/GRI40) AppleWebKit/533.1 (KHTML, "
    "like "
    "Gecko) Version/4.0 Mobile Safari/533.1";

std::string quoted(std::string_view family) { return "\"" + std::string(family) + "\""; }

std::string trim_ascii(std::string_view s, std::string_view chars) {
  auto begin = s.find_first_not_of(chars);
  if (begin == std::string_view::npos) return {};
  auto end = s.find_last_not_of(chars);
  return std::string(s.substr(begin, end - begin + 1));
}

// Blanks become "+"; every byte outside the unreserved set is percent-encoded, so no family
// can add to the query or change the path.
std::string encode_family(std::string_view family) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : family) {
    if (c == ' ') {
      out += '+';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string face_name(std::string_view family, bool bold, bool italic) {
  std::string name;
  std::size_t i = 0;
  while (i < family.size()) {
    std::size_t start = i;
    model::utf::next(family, i);
    std::string_view one = family.substr(start, i - start);
    if (!normalize_font_family(one).empty()) name += one;  // a letter or digit of any script
  }
  return name + "-" + (bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular");
}

bool parses_as_bold(const std::optional<std::string>& weight) {
  if (!weight || weight->empty()) return false;
  std::string_view text = *weight;
  if (text.front() == '+') text.remove_prefix(1);
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 599;
}

std::string request_failure(updates::HttpsFailure failure, long status, std::string_view family,
                            std::string_view cause = {}) {
  if (failure == updates::HttpsFailure::Setup) return "Could not start the download: " + std::string(cause);
  // No secure connection with the host is a failed connection too.
  if (failure == updates::HttpsFailure::Unreachable || failure == updates::HttpsFailure::Handshake)
    return "Could not reach Google Fonts. Adding a font needs an internet connection.";
  if (status == 404) return quoted(family) + " is not available on Google Fonts.";
  return "Could not reach Google Fonts. Please try again.";
}

// One GET through the call's client, its body gathered up to `limit`. An answer that is not a
// success is judged by its status alone: its body is not read, so a long or cut-off error page
// still answers by its status.
Result<updates::HttpsDocument> fetch(updates::HttpsClient& client, const updates::HttpsRequest& request,
                                     std::size_t limit, updates::HttpsFailure& failure) {
  updates::HttpsDocument document;
  bool too_large = false;
  bool refused = false;
  updates::HttpsCallbacks callbacks;
  callbacks.on_head = [&](const updates::HttpsResponseHead& head) -> std::optional<std::string> {
    document.status = head.status;
    if (head.status >= 200 && head.status <= 299) return std::nullopt;
    refused = true;
    return "not a success";
  };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    if (too_large || document.body.size() + chunk.size() > limit) {
      too_large = true;
      return;
    }
    document.body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
  };
  auto head = client.get(request, callbacks, &failure);
  // A head that came whole before the body broke off still answers by its status.
  const long status = client.last_status();
  if (!head && !refused && status > 0 && (status < 200 || status > 299)) {
    document.status = status;
    refused = true;
  }
  if (refused) {
    failure = updates::HttpsFailure::None;
    return document;
  }
  if (!head) return std::move(head).take_error();
  if (too_large) {
    failure = updates::HttpsFailure::TooLarge;
    return make_error("The answer of " + request.url + " is larger than expected.");
  }
  return document;
}

}  // namespace

Result<std::vector<model::GoogleFontEntry>> load_web_font_catalogue() {
  auto entries = model::read_google_font_entries(web_font_catalogue_text);
  if (!entries) return make_error("Invalid Google Fonts catalogue: " + entries.error());
  return entries;
}

std::optional<std::string> css_property_value(std::string_view block, std::string_view property) {
  auto at = block.find(property);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = block.substr(at + property.size());
  rest = rest.substr(0, rest.find(';'));
  return std::string(model::utf::trim(rest));
}

Result<std::string> web_font_request_path(std::string_view family, const std::vector<std::string>& variants) {
  std::set<WebFontStyle> styles;
  for (const std::string& word : variants) {
    if (word == "regular" || word == "400")
      styles.insert({0, 400});
    else if (word == "bold" || word == "700")
      styles.insert({0, 700});
    else if (word == "italic" || word == "400italic")
      styles.insert({1, 400});
    else if (word == "bolditalic" || word == "700italic")
      styles.insert({1, 700});
    else
      return make_error("Unsupported font style: " + word);
  }
  if (styles.empty()) return make_error("No font styles were selected.");
  std::string axis = "ital,wght@";
  bool first = true;
  for (const WebFontStyle& style : styles) {
    if (!first) axis += ';';
    first = false;
    axis += std::to_string(style.italic) + "," + std::to_string(style.weight);
  }
  return "/css2?family=" + encode_family(model::utf::trim(family)) + ":" + axis;
}

Result<std::vector<DownloadedFace>> download_web_font_faces(std::string_view family,
                                                            const std::vector<std::string>& variants,
                                                            const WebFontService& service) {
  auto path = web_font_request_path(family, variants);
  if (!path) return make_error(path.error());
  // One client for the style sheet and every face, so the faces reuse its connection.
  auto client = updates::HttpsClient::create();
  if (!client) return make_error("Could not start the download: " + client.error());
  updates::HttpsRequest request;
  request.url = service.host + *path;
  request.user_agent = kUserAgent;
  request.connect_timeout = std::chrono::seconds(20);
  request.total_timeout = std::chrono::seconds(0);
  request.stall_timeout = std::chrono::seconds(0);
  request.response_timeout = service.response_limit;
  request.body_timeout = service.body_limit;
  request.ca_file = service.ca_file;
  updates::HttpsFailure failure = updates::HttpsFailure::None;
  auto sheet = fetch(*client, request, service.style_sheet_limit, failure);
  if (!sheet && failure == updates::HttpsFailure::Body)
    return make_error("Could not read the Google Fonts response.");
  if (!sheet) return make_error(request_failure(failure, 0, family, sheet.error()));
  if (sheet->status < 200 || sheet->status > 299)
    return make_error(request_failure(failure, sheet->status, family));
  if (!json::is_valid_utf8(sheet->body)) return make_error("Could not read the Google Fonts response.");

  struct Source {
    std::string url;
    std::string name;
  };
  std::vector<Source> sources;
  std::string_view text = sheet->body;
  auto at = text.find("@font-face");
  while (at != std::string_view::npos) {
    std::string_view piece = text.substr(at + 10);
    auto next = piece.find("@font-face");
    std::string_view block = piece.substr(0, next);
    block = block.substr(0, block.find('}'));
    at = next == std::string_view::npos ? next : at + 10 + next;
    bool italic = false;
    if (auto style = css_property_value(block, "font-style:"))
      italic = style->find("italic") != std::string::npos;
    bool bold = parses_as_bold(css_property_value(block, "font-weight:"));
    auto url_at = block.find("url(");
    if (url_at == std::string_view::npos) continue;
    auto close = block.find(')', url_at + 4);
    if (close == std::string_view::npos) continue;
    std::string url = trim_ascii(block.substr(url_at + 4, close - url_at - 4), " \"'");
    // Faces come over TLS only: a style sheet cannot send the download elsewhere.
    if (!url.starts_with("https://")) continue;
    sources.push_back({std::move(url), face_name(model::utf::trim(family), bold, italic)});
  }
  if (sources.empty())
    return make_error("Could not find any downloadable TrueType faces for " + quoted(family) + ".");

  std::vector<DownloadedFace> faces;
  for (Source& source : sources) {
    request.url = source.url;
    auto body = fetch(*client, request, service.face_limit, failure);
    if (!body) {
      if (failure == updates::HttpsFailure::TooLarge || failure == updates::HttpsFailure::Body)
        return make_error("Could not download " + quoted(family) + ".");
      return make_error(request_failure(failure, 0, family, body.error()));
    }
    if (body->status < 200 || body->status > 299)
      return make_error(request_failure(failure, body->status, family));
    const std::string& data = body->body;
    bool truetype = data.size() > 3 &&
                    (data.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 || data.compare(0, 4, "true") == 0);
    if (!truetype)
      return make_error("Google served " + quoted(family) +
                        " in a format Sorvel can't embed in print. Try a different font.");
    faces.push_back({std::move(source.name), std::move(body->body)});
  }
  return faces;
}

}  // namespace sorvel::fonts
