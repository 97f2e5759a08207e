/*
 * Decides the answer to a complete request head and writes the matching response head, without
 * touching a socket. answer_request_head parses the text, then checks method, path and header
 * fields in that order, and the first failed check fixes the status. Only then is a range
 * evaluated against the file's size. response_head turns the resulting Answer into text, and the
 * connection code uses its offset and length to send the body.
 */
#include "src/ambient_server/request_head.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <optional>

#include "src/ambient_server/byte_ranges.hpp"

namespace sorvel::ambient_server {

namespace http = boost::beast::http;

namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Decodes each sequence to its code point: e2 82 ac gives 0x20ac.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1, point = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2, point = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3, point = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so a cut-off sequence is refused before
    // it is read.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      point = (point << 6) | (next & 0x3f);
    }
    // Least code point for each count of extra bytes. It refuses overlong forms: c0 af decodes to
    // 0x2f, below 0x80. Surrogates and values above 0x10ffff are refused too.
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (point < kLeast[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

Answer answer_request_head(std::string_view head, const StreamTarget& target) {
  http::request_parser<http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(kHeadLimit));
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(head.data(), head.size()), error);
  // need_more is not a refusal by itself; whether the header is done decides below.
  if (error && error != http::error::need_more) return error_answer(400);
  if (!parser.is_header_done()) return error_answer(400);
  const auto& request = parser.get();
  if (std::distance(request.begin(), request.end()) > static_cast<long>(kHeaderFieldLimit))
    return error_answer(400);

  // This view and those below point into the parser, which must outlive them.
  const std::string_view method(request.method_string().data(), request.method_string().size());
  if (method != "GET" && method != "HEAD") return error_answer(405);
  const std::string_view path(request.target().data(), request.target().size());
  if (path != target.stream_path) return error_answer(404);

  int hosts = 0;
  std::optional<std::string_view> range;
  for (const auto& field : request) {
    const std::string_view name(field.name_string().data(), field.name_string().size());
    const std::string_view value(field.value().data(), field.value().size());
    if (ascii_iequal(name, "Host")) {
      if (value != target.stream_host) return error_answer(403);
      ++hosts;
    } else if (ascii_iequal(name, "Range")) {
      if (range || !valid_utf8(value)) return error_answer(400);
      range = value;
    } else if (ascii_iequal(name, "Content-Length")) {
      // Compared as text; no request body is accepted.
      if (value != "0") return error_answer(400);
    } else if (ascii_iequal(name, "Transfer-Encoding")) {
      return error_answer(400);
    }
  }
  // A missing or repeated Host is refused even if each value matched.
  if (hosts != 1) return error_answer(403);

  // HEAD reports the full size whatever range was asked for.
  if (method == "HEAD") return Answer{200, 0, target.size, true};
  if (!range) return Answer{200, 0, target.size, false};
  const RangeVerdict verdict = evaluate_byte_ranges(*range, target.size);
  // Covers NoRange as well, so a Range field with an empty value also gives 416.
  if (verdict.outcome != RangeOutcome::Ranges) return error_answer(416);
  // Several ranges would need a multipart body; the whole file serves the player as well.
  if (verdict.ranges.size() > 1) return Answer{200, 0, target.size, false};
  // For 1000 bytes, "bytes=0-99" gives offset 0 and length 100.
  return Answer{206, verdict.ranges.front().start, verdict.ranges.front().length, false};
}

std::string response_head(const Answer& answer, const StreamTarget& target) {
  std::string head;
  if (answer.status == 200 || answer.status == 206) {
    head += answer.status == 200 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n";
    head += "Content-Type: " + target.content_type + "\r\n";
    head += "Content-Length: " + std::to_string(answer.length) + "\r\n";
    head += "Accept-Ranges: bytes\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    head += "Connection: close\r\n";
    // The last position is inclusive, so offset 0 and length 100 of 1000 read "bytes 0-99/1000".
    // The length is at least 1 here because start_ambient_stream refuses empty files.
    if (answer.status == 206) {
      head += "Content-Range: bytes " + std::to_string(answer.offset) + "-" +
              std::to_string(answer.offset + answer.length - 1) + "/" + std::to_string(target.size) + "\r\n";
    }
  } else {
    head += "HTTP/1.1 " + std::to_string(answer.status) + " Error\r\n";
    head += "Content-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n";
    if (answer.status == 416) head += "Content-Range: bytes */" + std::to_string(target.size) + "\r\n";
  }
  head += "\r\n";
  return head;
}

}  // namespace sorvel::ambient_server
