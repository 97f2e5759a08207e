// Path texts of the shell's commands, and the book project folders kept of a list of paths.
#include <gtest/gtest.h>

#include "src/commands/desktop/path_text.hpp"
#include "src/commands/provenance/book_project_paths.hpp"

namespace sorvel::commands {
namespace {

// Gives independent helpers their edge cases and compares exact results: which paths count as book
// project folders, how bytes that are not UTF-8 are replaced, and what remains of a path or text
// after trimming.
TEST(ProvenanceCopies, KeepsBookProjectFolders) {
  // Order and repeats survive: four of the nine paths remain, one of them twice. The ending must
  // match in case and have a name before it.
  EXPECT_EQ(keep_book_project_paths({"/b/Novel.bookproj", "/b/Novel.BOOKPROJ", "/b/Novel.bookproj/",
                                     "/b/.bookproj", "/b/Novel.bookproj.bak", "/b/x/..", "/",
                                     "/b/Novel.bookproj/.", "/b/Novel.bookproj"}),
            (std::vector<std::string>{"/b/Novel.bookproj", "/b/Novel.bookproj/", "/b/Novel.bookproj/.",
                                      "/b/Novel.bookproj"}));
}

TEST(PathText, LossyUtf8ReplacesEachBadByte) {
  EXPECT_EQ(lossy_utf8("Dokumente"), "Dokumente");
  EXPECT_EQ(lossy_utf8("caf\xc3\xa9 \xf0\x9f\x93\x96"), "caf\xc3\xa9 \xf0\x9f\x93\x96");
  EXPECT_EQ(lossy_utf8("a\xff"
                       "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(lossy_utf8("\xc3"), "\xef\xbf\xbd");                                  // cut short
  EXPECT_EQ(lossy_utf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
  EXPECT_EQ(lossy_utf8("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");                  // overlong
}

TEST(PathText, LastComponentAndTrimming) {
  EXPECT_EQ(last_path_component("covers/back"), "back");
  EXPECT_EQ(last_path_component("covers\\back"), "back");
  // With `false` a backslash is an ordinary character, so the whole text is one component.
  EXPECT_EQ(last_path_component("covers\\back", false), "covers\\back");
  EXPECT_EQ(last_path_component("covers/back/./"), "back");
  EXPECT_EQ(last_path_component("covers/.."), std::nullopt);
  EXPECT_EQ(last_path_component("///"), std::nullopt);
  EXPECT_EQ(last_path_component(""), std::nullopt);
  EXPECT_EQ(trim_white_space("\xe2\x80\x83 https://a \t\n"), "https://a");
  // Five bytes, but three characters.
  EXPECT_EQ(character_count("\xc3\xa9t\xc3\xa9"), 3u);
}

}  // namespace
}  // namespace sorvel::commands
