// The one operation behind both reader commands: under the storage lock it reads the World
// again, proves it unchanged, checks the selection and the labels, renders the whole reader
// twice (the first pass learns which pictures to load) and returns the document with its
// findings, summaries and a revision digest over everything it was made from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

using model::ReaderPreflight;

Result<ReaderPreflight> render_world_reader(const std::filesystem::path& world_file,
                                            const model::World& expected,
                                            const std::optional<std::string>& expected_label,
                                            const Selection& selection, const Labels& labels);

// The preflight as the front end reads it: the record written as compact JSON.
std::string reader_preflight_summary(const ReaderPreflight& preflight);

// The selection checks that run before anything is rendered, in their order; `excluded` gets
// the ids of the selected entries hidden at the horizon.
Result<void> check_reader_selection(const model::World& world, const Selection& selection,
                                    const Labels& labels, std::set<std::string>& excluded);

// At most six different statistic columns, each resolved against the World-building data.
Result<void> validate_reader_cards(const model::CardSelection& cards,
                                   const std::optional<model::WorldBuilding>& world_building);

// The chosen media references: playback only with links and references, at most 128, each once,
// of an included entry visible at the horizon that holds exactly one reference of that id.
Result<void> validate_reader_media_references(const model::World& world, const Selection& selection);

// Renders again, refuses a changed revision or blocking findings and an unsafe destination,
// then writes the document atomically.
Result<void> write_reader_file(const std::filesystem::path& world_file, const model::World& expected,
                               const std::optional<std::string>& expected_label, const Selection& selection,
                               const Labels& labels, const std::string& revision,
                               const std::filesystem::path& path);

// The Base64 SHA-256 of a text, as a content security policy names a script.
std::string csp_digest(std::string_view text);

}  // namespace sorvel::exporting::world_reader
