// Stored JSON documents: written pretty (two spaces, keys in declaration order, no final
// newline) through the atomic writer, and read back whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "json/stored_text.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

// The whole file as UTF-8 text through the file layer (a regular file within the cap of its
// kind; a link refused unless `links` allows it): Io for any read failure (a missing file
// included) and for bytes that are not UTF-8 ("stream did not contain valid UTF-8"). `locked`
// takes the storage lock.
ProjectResult<std::string> read_stored_text(const std::filesystem::path& path, bool locked,
                                            FileKind kind = FileKind::Record, Links links = Links::Refuse);

// The same at any size, for a stored record Sorvel writes without a limit (a book and its styles),
// which must read back whatever size it reached.
ProjectResult<std::string> read_whole_stored_text(const std::filesystem::path& path, bool locked,
                                                  FileKind kind, Links links = Links::Refuse);

// The atomic write of stored bytes; a failure is the Io kind.
ProjectStatus write_stored_text(const std::filesystem::path& path, std::string_view bytes);

// A record holding a number that is not finite is refused (the Json kind) and nothing is written.
template <class T>
ProjectStatus write_json_file(const std::filesystem::path& path, const T& value) {
  auto text = json::write_pretty_stored(value);
  if (!text) return ProjectError::json(text.error());
  return write_stored_text(path, *text);
}

// The atomic write of a stored JSON record for writers that answer the writer's own error text:
// a record holding a number that is not finite is refused ("JSON error: ...") and nothing is
// written, as write_json_file does.
Result<void> write_stored_json(const std::filesystem::path& path, Result<std::string> text);
template <class T>
Result<void> write_json_atomically(const std::filesystem::path& path, const T& value) {
  return write_stored_json(path, json::write_pretty_stored(value));
}

namespace detail {
template <class T>
ProjectResult<T> read_json_text(ProjectResult<std::string> text) {
  if (!text) return text.error();
  auto parsed = json::read_text<T>(*text);
  if (!parsed) return ProjectError::json(parsed.error());
  return std::move(parsed).value();
}
}  // namespace detail

// Reads one JSON value of the record type under the storage lock; only white space may follow.
// The file is read whole: a record this program wrote must read back at any size it reached.
template <class T>
ProjectResult<T> read_json_file(const std::filesystem::path& path, FileKind kind = FileKind::Record,
                                Links links = Links::Refuse) {
  return detail::read_json_text<T>(read_whole_stored_text(path, true, kind, links));
}

// The same without taking the storage lock (callers hold it or need none).
template <class T>
ProjectResult<T> parse_json_file(const std::filesystem::path& path, FileKind kind = FileKind::Record,
                                 Links links = Links::Refuse) {
  return detail::read_json_text<T>(read_whole_stored_text(path, false, kind, links));
}

}  // namespace sorvel::persistence
