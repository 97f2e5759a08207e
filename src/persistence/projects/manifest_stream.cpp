#include "src/persistence/projects/manifest_stream.hpp"

#include <string>

namespace sorvel::persistence {

Result<model::ProjectManifest> read_project_manifest_stream(const OpenFile& file,
                                                            const std::filesystem::path& path) {
  // The manifest is small (its cap is 1 MB): its bytes are taken from the file as one text and
  // read as the one record.
  auto text = read_open_file(file, path, FileKind::Manifest, size_cap(FileKind::Manifest));
  if (!text) return std::move(text).take_error();
  // The ordinary record rules: a document of another kind is refused naming the record alone.
  return json::read_text<model::ProjectManifest>(*text);
}

}  // namespace sorvel::persistence
