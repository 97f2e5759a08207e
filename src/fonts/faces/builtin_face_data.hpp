// The built-in faces as the program carries them: whole TrueType files in its read-only data,
// named by their file stem ("Gelasio-Bold"). The table is generated at build time.
#pragma once

#include <span>
#include <string_view>

namespace sorvel::fonts {

struct BuiltinFaceData {
  std::string_view stem;
  const char* begin;
  const char* end;

  std::string_view bytes() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

const std::span<const BuiltinFaceData> builtin_face_data();

}  // namespace sorvel::fonts
