// Which ambient sources can be played, judged from the file's own metadata.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "src/persistence/ambient/ambient_sources.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

class AmbientSourceTest : public TempFolderTest {};

TEST_F(AmbientSourceTest, OnlyRegularFilesOfOneByteToTwoGiBPlay) {
  const fs::path sound = root() / "rain.ogg";
  write_text(sound, "ogg");
  write_text(root() / "empty.ogg", "");
  fs::create_directory(root() / "folder.ogg");
  fs::create_symlink(sound, root() / "link.ogg");
  fs::create_symlink(root() / "gone.ogg", root() / "dangling.ogg");
  const fs::path large = root() / "large.ogg", too_large = root() / "too-large.ogg";
  write_text(large, "");
  write_text(too_large, "");
  ASSERT_EQ(::truncate(large.c_str(), 2'147'483'648), 0);
  ASSERT_EQ(::truncate(too_large.c_str(), 2'147'483'649), 0);

  auto none = [](std::string_view) { return false; };
  auto only_rain = [](std::string_view id) { return id == "rain"; };
  struct Case {
    const char* id;
    fs::path path;
    bool unavailable;
  } cases[] = {
      {"own", sound, false},
      {"own", large, false},
      {"own", too_large, true},
      {"own", root() / "empty.ogg", true},
      {"own", root() / "folder.ogg", true},
      {"own", root() / "missing.ogg", true},
      {"own", root() / "link.ogg", true},  // a link at the stored path counts as unavailable
      {"own", root() / "dangling.ogg", true},
      {"bundled:rain", sound, false},
      {"bundled:snow", sound, true},
      {"bundled:", sound, true},
      {"Bundled:snow", sound, false},  // not the prefix: judged as an own file
  };
  for (const auto& c : cases) {
    model::AmbientSource source;
    source.id = c.id;
    source.path = c.path.string();
    EXPECT_EQ(ambient_source_unavailable(source, only_rain), c.unavailable) << c.id << " " << c.path;
  }
  model::AmbientSource bundled;
  bundled.id = "bundled:rain";
  bundled.path = sound.string();
  EXPECT_TRUE(ambient_source_unavailable(bundled, none));  // the catalogue does not hold it
}

}  // namespace
}  // namespace sorvel::persistence::testing
