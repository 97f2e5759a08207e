// What the World note readers' fuzz targets share: one input split into the files of a folder of
// notes, and a small World the notes are planned against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "json/text.hpp"

namespace sorvel::fuzzing {

// Lines "@@ relative/path" start a file; bytes before the first such line are "note.md".
inline std::map<std::string, std::string> input_files(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> files;
  std::string path = "note.md";
  std::size_t start = 0;
  while (true) {
    std::size_t mark = std::string_view::npos;
    if (start == 0 && in.starts_with("@@ ")) {
      mark = 0;
    } else if (const std::size_t feed = in.find("\n@@ ", start == 0 ? 0 : start - 1); feed != std::string_view::npos) {
      mark = feed + 1;
    }
    const std::size_t end = mark == std::string_view::npos ? in.size() : mark;
    if (mark != start || start != 0) files[path] += std::string(in.substr(start, end - start));
    if (mark == std::string_view::npos) break;
    const std::size_t line_end = in.find('\n', mark + 3);
    path = std::string(in.substr(mark + 3, (line_end == std::string_view::npos ? in.size() : line_end) - mark - 3));
    if (line_end == std::string_view::npos) {
      files[path];
      break;
    }
    start = line_end + 1;
  }
  return files;
}

inline const char* kFuzzWorld =
    R"({"id":"w1","name":"Saga","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
 "entities":[{"id":"ann","kind":"person","name":"Ann","body":"Hi"},{"id":"bob","kind":"person","name":"Bob"},
             {"id":"b2","kind":"person","name":"Bob"},{"id":"harbor","kind":"place","name":"Harbor"}],
 "relations":[{"id":"r1","from":"bob","to":"ann","kind":"custom","label":"knows"}]})";

[[noreturn]] inline void fail_with(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n  %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace sorvel::fuzzing
