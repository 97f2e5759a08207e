// The editable Markdown export of a World: one Markdown file with front matter per entry and the
// pictures the entries use, in one ZIP; and the ZIP of sample entry files, one per standard kind.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

// File name inside the archive to bytes, in byte order of the names.
using MarkdownArchive = std::map<std::string, std::string>;

// "<name: letters, digits, space, - and _, at most 48 kept, trimmed, else Entry>-<first 12 hex of
// the SHA-256 of the id>".
std::string markdown_entry_stem(const json::Value& name, std::string_view id);

Result<std::string> compose_markdown_note(const json::Object& front_matter, std::string_view body);

Result<void> write_markdown_zip(const std::filesystem::path& output, const MarkdownArchive& files);

// The archive's files, checked and read but not written.
Result<MarkdownArchive> world_markdown_archive(const std::filesystem::path& world_file,
                                               const model::World& expected, std::size_t& entry_count);

Result<std::size_t> export_world_markdown(const std::filesystem::path& world_file,
                                          const model::World& expected, const std::filesystem::path& output);

using TemplateFields = std::map<std::string, std::map<std::string, std::string>>;
Result<void> world_markdown_templates_write(const std::filesystem::path& output,
                                            const TemplateFields& fields);

}  // namespace sorvel::persistence
