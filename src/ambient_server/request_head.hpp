// The one request an ambient stream answers: a GET or HEAD of the stream's own path, with the
// stream's own Host, and perhaps one byte range. Parsing a complete head and choosing the answer
// are kept apart from the sockets so that every rule can be tried on plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel::ambient_server {

inline constexpr std::size_t kHeadLimit = 8192;
inline constexpr std::size_t kHeaderFieldLimit = 32;

// What one stream serves; shared by its connections.
struct StreamTarget {
  std::string stream_host;  // "127.0.0.1:port"
  std::string stream_path;  // "/" + token
  std::uint64_t size = 0;
  std::string content_type;
};

// The answer to one request: an error status (400 to 431) has no body.
struct Answer {
  int status = 400;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // of the body a GET sends; for HEAD the full size, nothing sent
  bool head_only = false;
};

// `head` ends with CR LF CR LF.
Answer answer_request_head(std::string_view head, const StreamTarget& target);

// The response head of an answer, its empty line included.
std::string response_head(const Answer& answer, const StreamTarget& target);

// An error answer, for heads that never completed (408, 431, 400).
inline Answer error_answer(int status) { return Answer{status, 0, 0, true}; }

}  // namespace sorvel::ambient_server
