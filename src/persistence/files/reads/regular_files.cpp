#include "src/persistence/files/reads/regular_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kNotRegularOrTooLong =
    "Portable World file exceeds the supported size limit or is not a regular file.";
constexpr const char* kTooLong = "Portable World file exceeds the supported size limit.";
constexpr const char* kNotRegular = "Expected a regular portable World JSON file.";

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t limit, FileKind kind,
                                      const RegularReadTexts& texts) {
  auto other = [&](std::string layer_text) {
    return make_error(texts.failed.empty() ? std::move(layer_text) : std::string(texts.failed));
  };
  OpenOutcome opened = open_for_reading(path, Links::Refuse, limit);
  switch (opened.problem) {
    case OpenProblem::None:
      break;
    case OpenProblem::Link:
    case OpenProblem::NotRegular:
    case OpenProblem::TooLarge:
      return make_error(std::string(texts.refused));
    default:
      return other(open_problem_text(path, opened.problem, opened.error, kind));
  }
  auto bytes = read_open_file(opened.file, path, kind, limit);
  if (bytes) return bytes;
  if (bytes.error() == too_large_text(path, kind))
    return make_error(std::string(texts.grown.empty() ? texts.refused : texts.grown));
  return other(bytes.error());
}

Result<std::string> read_file_limited(const std::filesystem::path& path, std::uint64_t limit) {
  return read_regular_file(path, limit, FileKind::Record, {kNotRegularOrTooLong, kTooLong, {}});
}

Result<std::string> read_file_head(const std::filesystem::path& path, std::size_t count) {
  OpenOutcome opened = open_for_reading(path, Links::Refuse, std::numeric_limits<std::uint64_t>::max());
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Record));
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(opened.file.fd(), bytes.data() + filled, count - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::optional<std::string>> read_optional_regular_file(const std::filesystem::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<std::string>();
  if (!S_ISREG((*info)->st_mode)) return make_error(kNotRegular);
  auto bytes = read_file_limited(path, kRegularFileLimit);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::optional<std::string>> read_world_json_file(const std::filesystem::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<std::string>();
  const mode_t mode = (*info)->st_mode;
  if (S_ISDIR(mode) || S_ISLNK(mode)) return make_error(kNotRegular);
  auto bytes = read_file_limited(path, kRegularFileLimit);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::string> read_required_file(const std::filesystem::path& path) {
  auto bytes = read_optional_regular_file(path);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) {
    return make_error("The required file is missing: " + path_display_text(path));
  }
  return std::move(**bytes);
}

}  // namespace sorvel::persistence
