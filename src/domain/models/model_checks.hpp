// The two entry points through which the rest of the system checks 3-D reference models: by the
// model's type when it is attached, read back or exported (the bytes are never converted), and
// for the World reader, which embeds one self-contained GLB its viewer loads on its own.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain::models {

// `extension` in lower case: glb, zip, or a mesh kind (obj, stl, ply).
Result<void> validate_model_bytes(std::string_view bytes, std::string_view extension);

// The GLB the reader embeds for a stored model named `file_name` (".glb" or ".zip", exactly).
Result<std::string> prepare_reader_model(std::string_view bytes, std::string_view file_name);

// No member named "uri" or "EXT_meshopt_compression" at any level, nested at most 64 deep.
bool reader_model_self_contained(const json::Value& value, unsigned depth);

}  // namespace sorvel::domain::models
