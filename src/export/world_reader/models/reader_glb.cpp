// One self-contained GLB for the reader from a model file of the World: a GLB is checked and
// kept; a glTF bundle (a ZIP with a .gltf and the buffers and pictures it names) is packed into
// one GLB whose binary chunk holds them all. The rules are the model checks' own.
#include "src/domain/models/model_checks.hpp"
#include "src/export/world_reader/models/reader_models.hpp"
#include "src/persistence/world/assets/reference_models.hpp"

namespace sorvel::exporting::world_reader::art {

Result<std::string> read_world_model_file(const std::filesystem::path& world_file, std::string_view asset) {
  return persistence::read_model_asset(world_file, asset, domain::models::validate_model_bytes);
}

}  // namespace sorvel::exporting::world_reader::art
