// The World files a branch copies along: the theme's scenery picture, atlas map pictures and
// drawn maps' flattened pictures, read from the typed records.
#include "src/persistence/branches/referenced_files.hpp"

#include <gtest/gtest.h>

namespace sorvel::persistence {
namespace {

TEST(ReferencedFiles, TheThemeAndTheMapsNameTheirPictures) {
  auto world = model::world_from_json_text(R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u",
    "theme":{"version":1,"preset":"paper","bodyFont":"serif","headingFont":"sans",
      "colors":{"background":"#ffffff","surface":"#ffffff","text":"#000000","muted":"#000000","accent":"#000000"},
      "includeInReaderExport":false,
      "atmosphere":{"source":"image","scene":"noir-rain","image":"rain.webp","mode":"quiet","intensity":0,
        "blur":0,"overlay":0,"grain":0,"focalX":0,"focalY":0}},
    "maps":[{"id":"m","name":"n","image":"atlas.png"},{"id":"blank","name":"n","image":""}],
    "drawnMaps":[{"id":"d","name":"n","widthIn":1,"heightIn":1,
                  "flattened":{"image":"flat.png","fingerprint":"f","widthPx":1,"heightPx":1}},
                 {"id":"bare","name":"n","widthIn":1,"heightIn":1}]})");
  ASSERT_TRUE(world.ok()) << world.error();
  const std::vector<ReferencedFile> expected = {
      {"world", "world/rain.webp"}, {"world", "world/atlas.png"}, {"world", "world/flat.png"}};
  EXPECT_EQ(collect_referenced_files(model::Book{}, *world), expected);
}

}  // namespace
}  // namespace sorvel::persistence
