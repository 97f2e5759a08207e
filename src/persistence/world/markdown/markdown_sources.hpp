// The notes an author brings into a World as Markdown: several note files, one folder or one
// ZIP, gathered into one ordered set of files under every size, count and path rule.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/domain/world_steps/markdown_input_guard.hpp"

namespace sorvel::persistence {

// The sources are `domain::MarkdownSourceFiles`: every file enters through the import's input
// guard (`domain::add_import_input`), which also holds the path test
// (`domain::is_safe_input_path`) and the count, total and note-size limits.
inline constexpr std::uint64_t kMarkdownMemberByteLimit = 67'108'864;

bool is_markdown_note_path(std::string_view path);

Result<domain::MarkdownSourceFiles> collect_markdown_sources(const std::vector<std::string>& inputs);

// The SHA-256 of the compact JSON list of [path, SHA-256 of the bytes] pairs.
std::string markdown_source_revision(const domain::MarkdownSourceFiles& sources);

}  // namespace sorvel::persistence
