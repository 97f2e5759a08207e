// Which pictures and voice memos of a World travel with it, which are missing and which never can.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/world/portable_media/portable_media_check.hpp"

namespace sorvel::persistence {
namespace {

// Runs collect_portable_media on one World whose references cover the accepted and refused forms,
// with a file map holding just two of the pictures. A usable reference with a file appears in
// neither list, one without a file is missing, and an unusable one becomes a warning with a
// reason. A parse failure is recorded here and an empty World returned, so the test goes on and
// reports it.
model::World world_from(const std::string& text) {
  auto world = model::world_from_json_text(text);
  EXPECT_TRUE(world) << (world ? "" : world.error());
  return world ? *world : model::World{};
}

std::string warnings_text(const PortableMediaCheck& check) {
  return json::write_compact(check.warnings);
}

TEST(PortableMediaCheck, EachReferenceIsPresentMissingOrAWarning) {
  // A refused reference is cut after 240 characters and given an ellipsis: 3 + 238 = 241 is cut, 3
  // + 237 = 240 is not.
  const std::string long_path = "../" + std::string(238, 'a');  // 241 characters, refused
  const std::string shown_long = "../" + std::string(237, 'a') + "\xE2\x80\xA6";
  const std::string exact_path = "../" + std::string(237, 'b');  // 240 characters, shown whole
  const std::string data = "data:image/png;base64," + std::string(10'000, 'A');
  const std::string body = "![](ftp:a.png) ![](//a.png) ![](C:/pictures/a.png) ![](1x:a.png) ![](../a.png) "
                           "![](folder/a.png) ![](map.tif) ![](MAP.PNG) ![](" + data + ") ![](" + long_path +
                           ") ![](" + exact_path + ") ![](here.png) ![![inner.png](inner.png)](outer.png) ![]()";
  const std::string world = R"({"id":"w","name":"W","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
    "coverImage":"cover.png","entities":[{"id":"e","kind":"person","name":"Ann","image":"here.png","body":)" +
                            json::write_compact(json::Value(body)) + R"(,
      "voiceMemos":[{"id":"0f8fad5b-d9cb-469f-a165-000000000004","title":"t",
        "asset":"voice-0f8fad5b-d9cb-469f-a165-000000000004.wav","durationMs":1000}]}]})";
  // Keys carry the world/ prefix, while the references and the missing list use bare names.
  const std::map<std::string, std::string> files{{"world/here.png", "x"}, {"world/cover.png", "y"}};
  const auto check = collect_portable_media(world_from(world), files);

  // MAP.PNG is missing, not a format warning, so the extension's case does not matter. Of the
  // nested pictures only outer.png counts.
  EXPECT_EQ(check.missing, (std::vector<std::string>{"MAP.PNG", "outer.png",
                                                      "voice-0f8fad5b-d9cb-469f-a165-000000000004.wav"}));
  // In the sorted order of the references.
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& w : check.warnings) got.emplace_back(w.reference, w.reason);
  // A scheme cannot start with a digit, so 1x:a.png is a bad path while ftp:a.png is external. The
  // data reference is shown without its 10,000 characters.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"", "path"},
      {"../a.png", "path"},
      {shown_long, "path"},
      {exact_path, "path"},
      {"//a.png", "external"},
      {"1x:a.png", "path"},
      {"C:/pictures/a.png", "external"},
      {"data:\xE2\x80\xA6", "external"},
      {"folder/a.png", "path"},
      {"ftp:a.png", "external"},
      {"map.tif", "format"},
  };
  EXPECT_EQ(got, want) << warnings_text(check);
  EXPECT_EQ(json::write_compact(check.warnings[4]),
            R"({"reference":"//a.png","reason":"external"})");
}

}  // namespace
}  // namespace sorvel::persistence
