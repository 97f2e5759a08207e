// libFuzzer target for the 3-D reference model readers: the first byte picks the reader (GLB,
// model ZIP bundle, OBJ, STL, PLY, the reader's model preparation, or a glTF description packed
// with a small bundle beside it), the rest is the file. A GLB the packer makes must pass the GLB
// check again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "src/domain/models/glb_validation.hpp"
#include "src/domain/models/gltf_packing.hpp"
#include "src/domain/models/model_bundles.hpp"
#include "src/domain/models/model_checks.hpp"

using namespace sorvel::domain::models;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0:
      (void)validate_model_bytes(in, "glb");
      break;
    case 1: {
      auto glb = reader_glb_from_bundle(in);
      if (glb && !validate_reference_glb(*glb)) std::abort();
      break;
    }
    case 2:
      (void)validate_model_bytes(in, "obj");
      break;
    case 3:
      (void)validate_model_bytes(in, "stl");
      break;
    case 4:
      (void)validate_model_bytes(in, "ply");
      break;
    case 5:
      (void)prepare_reader_model(in, "model.glb");
      break;
    default: {
      static const std::string png =
          std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\2\0\0\0\2\x08\x02\0\0\0\0\0\0\0", 33);
      const ModelBundle bundle = {
          {"m/scene.gltf", std::string(in)}, {"m/a.bin", std::string(64, '\1')}, {"t/a.png", png}};
      auto glb = pack_gltf_bundle(bundle, "m/scene.gltf");
      if (glb && !validate_reference_glb(*glb)) std::abort();
      break;
    }
  }
  return 0;
}
