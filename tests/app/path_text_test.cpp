#include "src/commands/desktop/feature_routines.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "src/commands/desktop/path_text.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

TEST(FeatureRoutines, BranchSourceFileValueAndDigest) {
  fs::path dir = fs::path(::testing::TempDir()) / ("branch-source-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  auto ok = read_branch_source_file(write("ok.json", "{\"a\":[1,2]}\n\n"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(json::write_compact(ok->value), "{\"a\":[1,2]}");
  // sha256 of the bytes as stored, trailing line breaks included
  EXPECT_EQ(ok->sha256, "d4f143869e9dedf3610951217569bc1a31d62ea1b317c73e7ddb59e2b060d162");

  fs::create_symlink(dir / "ok.json", dir / "link.json");
  EXPECT_EQ(read_branch_source_file(dir / "link.json").error(), "Branch sources must be regular files");
  EXPECT_EQ(read_branch_source_file(dir).error(), "Branch sources must be regular files");
  EXPECT_EQ(read_branch_source_file(dir / "missing.json").error(), "No such file or directory");
  EXPECT_FALSE(read_branch_source_file(write("trail.json", "{} x")).ok());
  EXPECT_FALSE(read_branch_source_file(write("empty.json", "")).ok());
  EXPECT_FALSE(read_branch_source_file(write("bom.json", "\xef\xbb\xbf{}")).ok());
  fs::remove_all(dir);
}

TEST(FeatureRoutines, FieldIdentifiers) {
  EXPECT_EQ(selection_field_from_key("entryIds").value(), 0u);
  EXPECT_EQ(selection_field_from_key("mapPresentation").value(), 9u);
  EXPECT_EQ(snapshot_file_field_from_key("sha256").value(), 2u);
  EXPECT_EQ(branch_snapshot_field_from_key("branchWorldId").value(), 7u);
  EXPECT_EQ(snapshot_file_field_from_key("Path").error(),
            "unknown field `Path`, expected one of `owner`, `path`, `sha256`, `bytes`");
  EXPECT_EQ(selection_field_from_key("EntryIds")
                .error()
                .rfind("unknown field `EntryIds`, expected one of `entryIds`, ", 0),
            0u);
  EXPECT_FALSE(branch_snapshot_field_from_key("").ok());
}

TEST(FeatureRoutines, EmojiNameTable) {
  std::string list =
      "\xe2\x9d\xa4\xef\xb8\x8f\tred heart\r\n"
      "\xf0\x9f\x98\x80\tgrinning face\r\n"
      "no tab here\r\n"
      "\tempty key\r\n"
      "x\tname\twith tab\r\n"
      "\xf0\x9f\x98\x80\tsecond name\r\n"
      "last\tline";
  auto table = build_emoji_name_table(list);
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.at("\xe2\x9d\xa4\xef\xb8\x8f"), "red heart");
  EXPECT_FALSE(table.count("\xe2\x9d\xa4"));
  EXPECT_EQ(table.at("\xf0\x9f\x98\x80"), "second name");
  EXPECT_EQ(table.at(""), "empty key");
  EXPECT_EQ(table.at("x"), "name\twith tab");
  EXPECT_EQ(table.at("last"), "line");
}

TEST(FeatureRoutines, EmbeddedEmojiList) {
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = embedded_emoji_list.find("\r\n", at)) != std::string_view::npos; at += 2)
    ++lines;
  EXPECT_GT(lines, 4000u);
  EXPECT_TRUE(embedded_emoji_list.ends_with("\tflag: Wales\r\n"));
  EXPECT_TRUE(embedded_emoji_list.starts_with("\xf0\x9f\x98\x80\tgrinning face\r\n"));
  const auto& table = emoji_name_table();
  EXPECT_EQ(table.size(), lines);  // no emoji twice
  EXPECT_EQ(&table, &emoji_name_table());
  EXPECT_EQ(table.at("\xe2\x9d\xa4\xef\xb8\x8f"), "red heart");
  EXPECT_FALSE(table.count("\xe2\x9d\xa4"));
  EXPECT_EQ(table.at("#\xef\xb8\x8f\xe2\x83\xa3"), "keycap: #");
  EXPECT_EQ(table.at("#\xe2\x83\xa3"), "keycap: #");  // without variation selector 16
  EXPECT_FALSE(table.count("\xf0\x9f\x8f\xbb"));      // a skin tone by itself
}

TEST(FeatureRoutines, KeepsBookProjectFolders) {
  EXPECT_EQ(keep_book_project_paths({"/b/Novel.bookproj", "/b/Novel.BOOKPROJ", "/b/Novel.bookproj/",
                                     "/b/.bookproj", "/b/Novel.bookproj.bak", "/b/x/..", "/",
                                     "/b/Novel.bookproj/.", "/b/Novel.bookproj"}),
            (std::vector<std::string>{"/b/Novel.bookproj", "/b/Novel.bookproj/", "/b/Novel.bookproj/.",
                                      "/b/Novel.bookproj"}));
}

TEST(FeatureRoutines, PreviewSourceLayout) {
  std::string out;
  write_preview_source(out, {"ab\"c", "d"});
  EXPECT_EQ(out, "{\n    \"bookHash\": \"ab\\\"c\",\n    \"stylesHash\": \"d\"\n  }");
}

TEST(FeatureRoutines, CaptureStreamErrorMessages) {
  EXPECT_EQ(capture_stream_error_message(true, "ignored"),
            "The microphone was disconnected, so recording stopped.");
  EXPECT_EQ(capture_stream_error_message(false, "ALSA underrun"),
            "The microphone stopped: A backend-specific error has occurred: ALSA underrun");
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
  EXPECT_EQ(last_path_component("covers\\back", false), "covers\\back");
  EXPECT_EQ(last_path_component("covers/back/./"), "back");
  EXPECT_EQ(last_path_component("covers/.."), std::nullopt);
  EXPECT_EQ(last_path_component("///"), std::nullopt);
  EXPECT_EQ(last_path_component(""), std::nullopt);
  EXPECT_EQ(trim_white_space("\xe2\x80\x83 https://a \t\n"), "https://a");
  EXPECT_EQ(character_count("\xc3\xa9t\xc3\xa9"), 3u);
}

}  // namespace
}  // namespace sorvel::commands
