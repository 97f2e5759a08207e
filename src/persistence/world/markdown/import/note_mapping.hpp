// One Markdown note taken by itself: the name and kind of its entry, its front-matter properties
// and body written into the entry, and the local pictures it shows brought in as media files.
// Problems are issues of the note, never errors.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"

namespace sorvel::persistence {

using Issues = std::vector<std::string>;
// Media file name ("markdown-<sha256>.<ext>") to bytes.
using NoteMedia = std::map<std::string, std::string>;
// Whether the World's picture of that name holds exactly these bytes; the plan asks only for the
// pictures its notes bring back, so the World's other pictures are never read.
using SamePicture = std::function<bool(const std::string& name, std::string_view bytes)>;

std::optional<std::string> standard_entry_kind(std::string_view text);
std::optional<std::string> normalize_entry_kind(std::string_view text);

std::string note_entry_name(const json::Object& properties, std::string_view body,
                            const json::Value* existing, std::string_view note_path);
std::string note_entry_kind(const std::optional<std::string>& chosen, const json::Object& properties,
                            std::string_view note_path, const json::Value* existing, Issues& issues);

void apply_note_to_entry(json::Object& entry, std::string_view note_path, const json::Object& properties,
                         std::string_view body, const domain::MarkdownSourceFiles& sources, Issues& issues,
                         NoteMedia& media, const SamePicture& kept_in_body = {});

// A picture `kept` answers true for stays under the name the note gives it, with no copy.
std::string import_note_images(std::string_view note_path, std::string_view text,
                               const domain::MarkdownSourceFiles& sources, NoteMedia& media, Issues& issues,
                               const SamePicture& kept = {});

std::optional<std::string> resolve_relative_note_path(std::string_view note_path, std::string_view link);

}  // namespace sorvel::persistence
