// Font faces sent to the front end as data URLs.
#include <gtest/gtest.h>

#include "src/commands/fonts/fonts.hpp"

namespace sorvel::commands {
namespace {

// The short inputs cover both kinds of base64 padding and a zero byte, which needs the explicit
// length to stay in the string. A face of exactly the allowed size passes, with four characters
// for each started group of three bytes.
TEST(FontFaceData, EncodesEveryByteAndRefusesAFaceTooLargeToSend) {
  const struct {
    std::string bytes;
    std::string url;
  } cases[] = {
      {"", "data:font/ttf;base64,"},
      {"a", "data:font/ttf;base64,YQ=="},
      {"ab", "data:font/ttf;base64,YWI="},
      {std::string("\xff\xfe\0", 3), "data:font/ttf;base64,//4A"},
  };
  for (const auto& c : cases) {
    auto face = font_face_data_url("Serif \"Bold\" ", c.bytes);
    ASSERT_TRUE(face) << face.error();
    EXPECT_EQ(face->stem, "Serif \"Bold\" ");
    EXPECT_EQ(face->data_url, c.url);
  }
  const std::string at_limit(kMaxSentFontFaceBytes, 'x');
  auto largest = font_face_data_url("Big", at_limit);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->data_url.size(),
            std::string("data:font/ttf;base64,").size() + 4 * ((at_limit.size() + 2) / 3));
  // One byte over the limit is refused, and the message repeats the name unchanged, quotes and
  // spaces included.
  auto refused = font_face_data_url(" Big \"One\"", at_limit + "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "FONT_TOO_LARGE: \" Big \"One\"\" is too large to send over a session.");
}

}  // namespace
}  // namespace sorvel::commands
