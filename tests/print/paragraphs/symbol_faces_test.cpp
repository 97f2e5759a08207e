// The built-in faces a scene-break mark falls back to, tried in their fixed order.
#include <gtest/gtest.h>

#include "src/export/print/symbols/scene_break_text.hpp"

namespace sorvel::print {
namespace {

TEST(SymbolFaces, TheFirstBuiltInFaceWithTheGlyphIsChosen) {
  struct Case {
    char32_t c;
    std::optional<std::size_t> face;
  };
  for (const auto& c : {Case{0x2766, 0},   // fleuron: Noto Sans Symbols 2
                        Case{0x1F675, 0},  // swash ampersand ornament, outside the common symbol blocks
                        Case{0x2042, 2},   // asterism: only Inter
                        Case{0x0F00, std::nullopt}}) {  // Tibetan: none of them
    EXPECT_EQ(builtin_face_for_char(c.c), c.face) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace
}  // namespace sorvel::print
