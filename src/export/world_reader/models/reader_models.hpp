// The 3-D reference models of a World reader: up to four entries' models, each prepared as one
// self-contained GLB carried inside the reader file, shown by the bundled viewer (three.js with
// its orbit controls, glTF loader and room environment) in a figure inside the entry's article.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/world/reader_selection.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::exporting::world_reader::art {

using ModelLabels = std::map<std::string, std::string, std::less<>>;  // the labels' `models` map
using AssetDigests = std::map<std::string, std::string, std::less<>>;

struct ReaderModelData {
  std::string id;    // "reader-model-{n}"
  std::string data;  // the prepared GLB in standard Base64
  ModelLabels labels;
  std::optional<std::string> poster;  // "data:image/png;base64,..."; its key left out when none
  bool operator==(const ReaderModelData&) const = default;
};
SORVEL_JSON_RECORD(ReaderModelData);

// Whether an entry may be shown at the selection's horizon (the selection's own rule).
using EntryVisible = std::function<bool(const model::WorldEntity& entry)>;

// The model records in reference order, with "model:{asset}" and "model-poster:{asset}" added to
// the digests; or the message that ends the reader build.
Result<std::vector<ReaderModelData>> render_reader_models(const std::filesystem::path& world_file,
                                                          const model::World& world,
                                                          const model::world_reader::Selection& selection,
                                                          const ModelLabels& labels, AssetDigests& digests,
                                                          const EntryVisible& visible);

// The JSON data script and the viewer script; empty for no models.
Result<std::string> render_reader_model_script(const std::vector<ReaderModelData>& models);

// The figure the viewer fills, for an entry with a chosen model; empty otherwise.
std::string render_reader_model_figure(std::string_view entry_id, std::string_view entry_name,
                                       const model::world_reader::Selection& selection,
                                       const ModelLabels& labels);

// The viewer script exactly as the reader embeds it, and the Base64 of its SHA-256 for the
// content security policy.
std::string_view reader_model_viewer_script();
std::string reader_model_viewer_digest();

// The reader's style rules for model figures and the viewer's controls.
std::string_view reader_model_styles();

}  // namespace sorvel::exporting::world_reader::art
