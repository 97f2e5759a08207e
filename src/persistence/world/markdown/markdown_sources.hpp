// The notes an author brings into a World as Markdown: several note files, one folder or one
// ZIP, gathered into one ordered set of files under every size, count and path rule.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence {

// Relative path ("/" between segments) to the file's bytes, in byte order of the paths.
struct MarkdownSourceFiles {
  std::map<std::string, std::string> files;
  std::uint64_t total_bytes = 0;
};

inline constexpr std::size_t kMarkdownSourceFileLimit = 1'000;
inline constexpr std::uint64_t kMarkdownSourceByteLimit = 134'217'728;
inline constexpr std::uint64_t kMarkdownNoteByteLimit = 2'097'152;
inline constexpr std::uint64_t kMarkdownMemberByteLimit = 67'108'864;

bool is_markdown_note_path(std::string_view path);

// A safe relative path: not empty, no leading "/", no empty, "." or ".." segment, no ":" or "\".
bool is_safe_relative_source_path(std::string_view path);

// Adds one file under the limits: 1,000 files, 128 MiB in all, 2 MiB per note, each path once.
Result<void> add_markdown_source_file(MarkdownSourceFiles& sources, std::string path, std::string bytes);

Result<MarkdownSourceFiles> collect_markdown_sources(const std::vector<std::string>& inputs);

// The SHA-256 of the compact JSON list of [path, SHA-256 of the bytes] pairs.
std::string markdown_source_revision(const MarkdownSourceFiles& sources);

}  // namespace sorvel::persistence
