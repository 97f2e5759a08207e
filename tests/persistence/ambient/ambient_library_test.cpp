// The ambient library file: its rules, the built-in tracks brought up to date, and the view.
#include "src/persistence/ambient/ambient_library.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "json/text.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

Result<model::CatalogueTrack> fake_catalogue(std::string_view id) {
  if (id != "after-hours") return make_error("ambient:unsupported");
  return model::CatalogueTrack{"after-hours", "after-hours.mp3", "After Hours", {"lofi"}};
}

class AmbientLibraryTest : public TempFolderTest {
 protected:
  fs::path file() const { return root() / "ambient-library.json"; }
  Result<model::AmbientLibrary> read() const { return read_ambient_library_file(root()); }

  // A library of one own source whose members are replaced by `source_members`.
  static std::string library_text(const std::string& source_members,
                                  const std::string& library_members = "") {
    return R"({"version":1,"revision":3,)" + library_members +
           R"("sources":[{"id":"s1","path":"/music/rain.ogg",)" + source_members + R"("name":"Rain"}]})";
  }
};

TEST_F(AmbientLibraryTest, AMissingFileIsTheEmptyLibraryAndStaysMissing) {
  auto view = load_ambient_library(root(), root() / "music", fake_catalogue);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(json::write_compact(*view),
            R"({"library":{"version":1,"revision":0,"sources":[],"selectedId":null},"unavailableIds":[]})");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(AmbientLibraryTest, RulesOfTheStoredLibrary) {
  const std::string tags24 =
      R"("genres":["rain","wind","lofi","coast","night","forest","elvish","romance","western","thriller",)"
      R"("maritime","fireplace","noir-jazz","adventure","cosy-folk","post-rock","historical","electronic",)"
      R"("dark-fantasy","oud-acoustic","gothic-horror","sound-textures","science-fiction","japanese-acoustic"],)";
  struct Case {
    std::string text;
    const char* error;  // nullptr: reads
  } cases[] = {
      {library_text(""), nullptr},
      {library_text(tags24), nullptr},
      {library_text(R"("genres":["rain","rain"],)"), "ambient:invalid"},
      {library_text(R"("genres":["Rain"],)"), "ambient:invalid"},
      {library_text(R"("genres":["jazz"],)"), "ambient:invalid"},
      {library_text(R"("unknown":1,)"), nullptr},  // other keys are ignored
      {library_text("", R"("selectedId":"s1",)"), nullptr},
      {library_text("", R"("selectedId":"s2",)"), "ambient:invalid"},
      {R"({"version":2,"revision":0,"sources":[],"selectedId":null})", "ambient:version"},
      {R"({"version":1,"revision":9007199254740989,"sources":[],"selectedId":null})", nullptr},
      {R"({"version":1,"revision":9007199254740990,"sources":[],"selectedId":null})", "ambient:invalid"},
      {R"({"version":1,"revision":0,"sources":[{"id":"s","path":"rain.ogg","name":"Rain"}]})",
       "ambient:invalid"},
      {R"({"version":1,"revision":0,"sources":[{"id":"s","path":"/r.ogg","name":"  "}]})", "ambient:invalid"},
      {R"({"version":1,"revision":0,"sources":[{"id":"","path":"/r.ogg","name":"R"}]})", "ambient:invalid"},
      {R"({"version":1,"revision":0,"sources":[{"id":"s","path":"/r.ogg","name":"R"},)"
       R"({"id":"s","path":"/q.ogg","name":"Q"}]})",
       "ambient:invalid"},
      {R"({"version":1,"revision":0,"sources":[)", "ambient:read"},
  };
  for (const auto& c : cases) {
    write_text(file(), c.text);
    auto library = read();
    if (c.error) {
      EXPECT_EQ(library.ok() ? "" : library.error(), c.error) << c.text;
      EXPECT_EQ(read_text(file()), c.text);  // a refused file stays as it was
    } else {
      EXPECT_TRUE(library.ok()) << c.text << ": " << library.error();
    }
  }
}

TEST_F(AmbientLibraryTest, SizeLimitAndSourceCount) {
  std::string sources;
  for (int i = 0; i < 257; ++i) {
    sources +=
        (i ? "," : "") + std::string(R"({"id":"s)") + std::to_string(i) + R"(","path":"/r.ogg","name":"R"})";
  }
  write_text(file(), R"({"version":1,"revision":0,"sources":[)" + sources + "]}");
  EXPECT_EQ(read().error(), "ambient:invalid");
  sources = sources.substr(0, sources.rfind(",{"));
  write_text(file(), R"({"version":1,"revision":0,"sources":[)" + sources + "]}");
  EXPECT_TRUE(read().ok());

  std::string text = library_text("");
  write_text(file(), text + std::string(kAmbientLibraryFileLimit - text.size(), ' '));
  EXPECT_TRUE(read().ok());
  write_text(file(), text + std::string(kAmbientLibraryFileLimit - text.size() + 1, ' '));
  EXPECT_EQ(read().error(), "ambient:invalid");
}

TEST_F(AmbientLibraryTest, BuiltInTracksAreRewrittenAndUnknownOnesKept) {
  const fs::path music = root() / "music";
  fs::create_directories(music);
  write_text(music / "after-hours.mp3", "ID3");
  write_text(root() / "own.ogg", "OggS");
  write_text(file(), R"({"version":1,"revision":7,"selectedId":"bundled:after-hours","sources":[
    {"id":"bundled:after-hours","path":"/stale.mp3","name":"Old","mood":"calm","genres":["rain"]},
    {"id":"bundled:gone","path":"/gone.mp3","name":"Gone"},
    {"id":"own","path":")" +
                         (root() / "own.ogg").string() + R"(","name":"Mine"},
    {"id":"missing","path":"/nowhere/x.ogg","name":"Lost"}]})");

  auto view = load_ambient_library(root(), music, fake_catalogue);
  ASSERT_TRUE(view.ok()) << view.error();
  const auto& track = view->library.sources[0];
  EXPECT_EQ(track.path, (music / "after-hours.mp3").string());
  EXPECT_EQ(track.name, "After Hours");
  EXPECT_EQ(track.mood, "");
  EXPECT_EQ(track.genres, std::vector<std::string>{"lofi"});
  EXPECT_EQ(view->library.sources[1].path, "/gone.mp3");  // kept as stored
  EXPECT_EQ(view->unavailable_ids, (std::vector<std::string>{"bundled:gone", "missing"}));
  EXPECT_NE(json::write_compact(view->library).find(R"("attribution":"","mood":""},)"), std::string::npos);

  // The music folder must be absolute once a built-in track is to be found in it.
  EXPECT_EQ(load_ambient_library(root(), "music", fake_catalogue).error(), "ambient:localOnly");
}

}  // namespace
}  // namespace sorvel::persistence::testing
