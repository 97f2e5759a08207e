// The flip-book frames the build draws: fourteen for every preset a book may name, each a picture
// that decodes, and a figure that moves from frame to frame.
#include "src/domain/layout/pictures/raster/flipbook_frames.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

TEST(FlipbookFrameFiles, EveryPresetCarriesFourteenMovingFrames) {
  const char* presets[] = {"butterfly",         "racing-car",        "sailing-ship",      "howling-wolf",
                           "flying-dragon",     "rising-rocket",     "haunted-raven",     "quill-writing",
                           "brewing-teacup",    "spinning-globe",    "rising-phoenix",    "paper-airplane",
                           "baseball-swing",    "swinging-swords",   "blooming-flower",   "galloping-horse",
                           "orbiting-planet",   "typewriter-keys",   "breaching-whale",   "hot-air-balloon",
                           "orbiting-shuttle",  "detective-lantern", "dancing-ballerina", "bubbling-cauldron",
                           "opening-spellbook", "hatching-dinosaur"};
  for (const char* preset : presets) {
    SCOPED_TRACE(preset);
    std::vector<FramePicture> frames;
    for (std::uint32_t frame = 0; frame < 14; ++frame) {
      auto picture = flipbook_frame_picture(preset, frame);
      ASSERT_TRUE(picture) << "frame " << frame;
      EXPECT_EQ(picture->width, 192u);
      EXPECT_EQ(picture->height, 192u);
      frames.push_back(std::move(*picture));
    }
    EXPECT_FALSE(flipbook_frame_picture(preset, 14));
    EXPECT_NE(frames[0].rgba, frames[3].rgba);
    // Drawn on a transparent ground, so that the paper shows through.
    EXPECT_EQ(frames[0].rgba[3], 0);
  }
}

TEST(FlipbookFrameFiles, ANameThatIsNotAPlainIdentifierReadsNothing) {
  for (const char* name : {"", "../ornaments/fleuron", "butterfly/..", "/etc/passwd", "butterfly/00.png"})
    EXPECT_FALSE(flipbook_frame_picture(name, 0)) << name;
}

}  // namespace
}  // namespace sorvel::domain
