// An entry's own files taken out of the World in the real window at 1280×800, by clicks and the
// file choosers, from an empty home: the 3-D model and a voice memo the program stored in the World
// of tests/fixtures/world/linked_book are saved where the author chooses, byte for byte, the memo
// plays in place, and a recording from a file becomes a memo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kFixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/linked_book";

class WorldEntryFiles : public WritingRoom {
 protected:
  // The answer's text member KEY.
  static std::string member(const std::string& answer, const std::string& key) {
    const std::string wanted = "\"" + key + "\":\"";
    const std::size_t at = answer.find(wanted);
    if (at == std::string::npos) return "";
    return answer.substr(at + wanted.size(), answer.find('"', at + wanted.size()) - at - wanted.size());
  }
  // "Ash Road" with the fixture's World, Mara Vell holding the stored model and memo.
  fs::path book_with_files() {
    const fs::path book = new_book("Ash Road"), world = book / "world.json";
    fs::copy_file(kFixture / "world.json", world);
    const auto b64 = [&](const std::string& file) {
      std::string text = run("base64 -w0 " + quoted((kFixture / file).string()));
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    const std::string model =
        member(invoke("world_write_reference_model", "{\"worldFile\":\"" + world.string() +
                                                         "\",\"name\":\"tri.obj\",\"base64\":\"" +
                                                         b64("tri.obj") + "\"}"),
               "asset");
    const std::string memo = member(
        invoke("world_write_voice_audio", "{\"worldFile\":\"" + world.string() +
                                              "\",\"expectedWorldId\":\"w-ashford\",\"name\":\"gate.wav\","
                                              "\"base64\":\"" +
                                              b64("gate.wav") + "\"}"),
        "asset");
    EXPECT_FALSE(model.empty());
    EXPECT_FALSE(memo.empty());
    std::string text = slurp(world);
    const std::string mara = "\"id\": \"e-mara\",";
    text.insert(
        text.find(mara) + mara.size(),
        "\"referenceModel\": {\"asset\": \"" + model +
            "\", \"name\": \"tri.obj\"}, \"voiceMemos\": [{\"id\": \"3f1c2b9e-7a4d-4c8e-9b1f-2d6e5a7c8b90\", "
            "\"title\": \"At the gate\", \"asset\": \"" +
            memo + "\", \"durationMs\": 100, \"transcript\": []}],");
    std::ofstream(world, std::ios::binary) << text;
    return book;
  }
  void click_on(const std::string& selector) {
    ASSERT_EQ(
        ask_page("(() => { const e = document.querySelector(`" + selector +
                 "`); if (!e) return 'none'; e.scrollIntoView({block: 'center'}); return 'shown'; })()"),
        "shown")
        << selector;
    Box b;
    std::sscanf(ask_page("(() => { const r = document.querySelector(`" + selector +
                         "`).getBoundingClientRect(); return [r.left, r.top, r.right, "
                         "r.bottom].map(Math.round).join(','); "
                         "})()")
                    .c_str(),
                "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    run(environment() + "xdotool mousemove --sync " + std::to_string(b.x(0.5)) + " " +
        std::to_string(b.y(0.5)) + " click 1");
  }
};

}  // namespace

TEST_F(WorldEntryFiles, TheModelAndAVoiceMemoAreSavedWhereTheAuthorChoosesAndARecordingFromAFileIsAMemo) {
  const fs::path book = book_with_files();
  fs::create_directories(dir_ / "out");
  open(book, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  click_on("button.entry-link[data-entry=\"e-mara\"]");
  ASSERT_TRUE(wait_page("worldPage", "Mara Vell"));

  click_on("#entry-model-save");
  save_in_dialog("Save the 3-D model", dir_ / "out" / "triangle.obj");
  for (int i = 0; i < 100 && !fs::exists(dir_ / "out" / "triangle.obj"); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(slurp(dir_ / "out" / "triangle.obj"), slurp(kFixture / "tri.obj"));

  click_on("#memo-save-0");
  save_in_dialog("Save the voice memo", dir_ / "out" / "gate memo.wav");
  for (int i = 0; i < 100 && !fs::exists(dir_ / "out" / "gate memo.wav"); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(slurp(dir_ / "out" / "gate memo.wav"), slurp(kFixture / "gate.wav"));

  click_on("#memo-play-0");
  // The player takes the sound (the page's media come from blobs) and plays it to its end.
  ASSERT_TRUE(wait_page("worldMemoSaid", "“At the gate” has played to its end."))
      << page_value("worldMemoSaid");
  EXPECT_EQ(ask_page("String(document.getElementById('memo-player-0')?.error?.code ?? 'none')"), "none");
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  shot("world-entry-files.png");

  // A recording made elsewhere becomes a memo of the entry, stored beside the World.
  click_on("#memo-add-file");
  choose_in_dialog("Select Files?", kFixture / "gate.wav");
  ASSERT_TRUE(wait_world(book / "world.json", "\"title\": \"gate\"")) << slurp(book / "world.json");
  EXPECT_TRUE(wait_page("worldMemos", "2"));
}
