/*
 * Hashes files by feeding blocks of up to 1 MiB from an open descriptor into a streaming SHA-256.
 * Both functions that take a path open it with links refused and the largest possible cap, then
 * hand the open file to content_hash_of_open_file, which starts at the descriptor's current offset
 * and leaves it at the end.
 */
#include "src/persistence/files/reads/file_hash.hpp"

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "model/hash/sha256.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

Result<std::string> content_hash_of_open_file(const OpenFile& file) {
  model::Sha256Stream digest;
  if (!digest.ok()) return make_error(os_error_text(ENOMEM));
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer.data(), buffer.size());
    if (got < 0) {
      // A signal came before any byte was read, so nothing is lost by asking again.
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    if (got == 0) break;
    digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  return digest.finish_hex();
}

Result<std::string> content_hash_of_file(const std::filesystem::path& path) {
  OpenOutcome opened = open_for_reading(path, Links::Refuse, std::numeric_limits<std::uint64_t>::max());
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Asset));
  return content_hash_of_open_file(opened.file);
}

Result<std::optional<std::string>> content_hash_of_file_if_present(const std::filesystem::path& path) {
  OpenOutcome opened = open_for_reading(path, Links::Refuse, std::numeric_limits<std::uint64_t>::max());
  // Only a missing name gives the empty optional; a link, a folder or a failed read is still an
  // error.
  if (opened.problem == OpenProblem::Missing) return std::optional<std::string>();
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Asset));
  auto digest = content_hash_of_open_file(opened.file);
  if (!digest) return std::move(digest).take_error();
  return std::optional<std::string>(std::move(*digest));
}

}  // namespace sorvel::persistence
