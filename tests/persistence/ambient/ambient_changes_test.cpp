// Changing the ambient library one request at a time: each change kind, the revision, the limits
// and what a refused change leaves (the stored file as it was).
#include "src/persistence/ambient/ambient_changes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/ambient/ambient_playback_open.hpp"
#include "src/persistence/ambient/ambient_presets.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace change = model::ambient_change;

Result<model::CatalogueTrack> catalogue(std::string_view id) {
  if (id != "after-hours") return make_error("ambient:unsupported");
  return model::CatalogueTrack{"after-hours", "after-hours.wav", "After Hours", {"lofi"}};
}

class AmbientChanges : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(music());
    fs::create_directories(sounds());
    const std::string wav = synthesize_ambient_preset("pink");
    write_text(music() / "after-hours.wav", wav);
    for (const char* name : {"Rain at Night.final.wav", "harbour.wav"}) write_text(sounds() / name, wav);
  }
  AmbientCatalogueLookup lookup = catalogue;
  fs::path data() const { return root() / "data"; }
  fs::path music() const { return root() / "music"; }
  fs::path sounds() const { return root() / "sounds"; }
  fs::path file() const { return data() / "ambient-library.json"; }

  // Applies `request` at the stored revision (or `revision`), answering the view or the error code.
  Result<model::AmbientLibraryView> apply(const model::AmbientChange& request,
                                          std::optional<std::uint64_t> revision = std::nullopt) {
    std::uint64_t at = 0;
    if (fs::exists(file())) at = json::read_record<model::AmbientLibrary>(read_text(file()))->revision;
    return apply_ambient_change(data(), revision.value_or(at), request, music(), lookup);
  }
  model::AmbientLibrary apply_ok(const model::AmbientChange& request) {
    auto view = apply(request);
    EXPECT_TRUE(view.ok()) << view.error();
    return view.ok() ? view->library : model::AmbientLibrary{};
  }
  // A refused change answers `code` and leaves the stored file byte for byte.
  void refused(const model::AmbientChange& request, const char* code, std::optional<std::uint64_t> revision = {}) {
    const std::string before = fs::exists(file()) ? read_text(file()) : "";
    auto view = apply(request, revision);
    EXPECT_EQ(view.ok() ? "applied" : view.error(), code);
    EXPECT_EQ(fs::exists(file()) ? read_text(file()) : "", before);
  }
};

TEST_F(AmbientChanges, OwnFilesArrivePresetsAndTracksAreRenewedInPlace) {
  refused(change::Add{(sounds() / "harbour.wav").string()}, "ambient:stale", 1);  // no file yet: revision 0
  auto library = apply_ok(change::Add{(sounds() / "Rain at Night.final.wav").string()});
  EXPECT_EQ(library.revision, 1u);
  ASSERT_EQ(library.sources.size(), 1u);
  EXPECT_EQ(library.sources[0].name, "Rain at Night.final");
  EXPECT_EQ(library.sources[0].path, (sounds() / "Rain at Night.final.wav").string());
  EXPECT_EQ(library.sources[0].id.size(), 36u);
  refused(change::Add{(sounds() / "../sounds/Rain at Night.final.wav").string()}, "ambient:duplicate");
  refused(change::AddToGenre{(sounds() / "harbour.wav").string(), "jazz"}, "ambient:invalid");
  library = apply_ok(change::AddToGenre{(sounds() / "harbour.wav").string(), "coast"});
  EXPECT_EQ(library.sources[1].genres, std::vector<std::string>{"coast"});
  refused(change::Add{(sounds() / "missing.wav").string()}, "ambient:missing");

  // A preset added twice is one source; the author's name for it stays, its file is renewed.
  // Adding a preset or a track leaves the chosen sound as it was.
  const std::string own = library.sources[0].id;
  apply_ok(change::Select{own});
  library = apply_ok(change::Preset{"rain"});
  ASSERT_EQ(library.sources.size(), 3u);
  EXPECT_EQ(library.sources[2].id, "preset:rain");
  EXPECT_EQ(library.sources[2].name, "Soft rainfall");
  EXPECT_EQ(library.sources[2].attribution, "Original synthesized soundscape · Sorvel");
  EXPECT_EQ(library.sources[2].mood, "ambient");
  EXPECT_EQ(library.selected_id, own);
  apply_ok(change::Edit{"preset:rain", "  Morning ", "", ""});
  fs::remove(data() / "ambient-presets/v1/rain.wav");
  library = apply_ok(change::Preset{"rain"});
  ASSERT_EQ(library.sources.size(), 3u);
  EXPECT_EQ(library.sources[2].name, "Morning");
  EXPECT_TRUE(fs::exists(data() / "ambient-presets/v1/rain.wav"));
  refused(change::Preset{"Rain"}, "ambient:unsupported");

  library = apply_ok(change::Bundled{"after-hours"});
  ASSERT_EQ(library.sources.size(), 4u);
  EXPECT_EQ(library.sources[3].id, "bundled:after-hours");
  EXPECT_EQ(library.sources[3].name, "After Hours");
  EXPECT_EQ(library.selected_id, own);
  apply_ok(change::Select{std::nullopt});
  EXPECT_EQ(apply_ok(change::Preset{"rain"}).selected_id, std::nullopt);  // renewed: still not chosen
  refused(change::Bundled{"unknown"}, "ambient:unsupported");
  EXPECT_EQ(library.revision, 7u);
}

// A catalogue that could not be built answers its own error, not that the track is unknown.
TEST_F(AmbientChanges, AnUnusableCatalogueAnswersItsError) {
  apply_ok(change::Bundled{"after-hours"});
  apply_ok(change::Select{std::string("bundled:after-hours")});
  const std::uint64_t revision = json::read_record<model::AmbientLibrary>(read_text(file()))->revision;
  ASSERT_TRUE(open_selected_ambient_source(data(), revision, "bundled:after-hours", music(), lookup).ok());
  lookup = [](std::string_view) -> Result<model::CatalogueTrack> { return make_error("ambient:invalid"); };
  refused(change::Bundled{"after-hours"}, "ambient:invalid");
  auto opened = open_selected_ambient_source(data(), revision, "bundled:after-hours", music(), lookup);
  EXPECT_EQ(opened.ok() ? "opened" : opened.error(), "ambient:invalid");
}

// An installed track file that is a link is the file it leads to, for the change as for the playback.
TEST_F(AmbientChanges, ALinkedTrackFileIsAddedAsTheFileItLeadsTo) {
  const fs::path target = root() / "installed" / "after-hours.wav";
  fs::create_directories(target.parent_path());
  fs::rename(music() / "after-hours.wav", target);
  fs::create_symlink(target, music() / "after-hours.wav");
  auto library = apply_ok(change::Bundled{"after-hours"});
  ASSERT_EQ(library.sources.size(), 1u);
  EXPECT_EQ(library.sources[0].path, fs::canonical(target).string());
  EXPECT_EQ(library.sources[0].genres, std::vector<std::string>{"lofi"});
  auto view = apply(change::Select{std::string("bundled:after-hours")});
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_TRUE(view->unavailable_ids.empty());
  EXPECT_TRUE(open_selected_ambient_source(data(), view->library.revision, "bundled:after-hours", music(), lookup).ok());
}

TEST_F(AmbientChanges, EditsOfExistingSources) {
  const std::string own_path = (sounds() / "harbour.wav").string();
  const std::string own = apply_ok(change::Add{own_path}).sources[0].id;
  apply_ok(change::Preset{"night"});
  apply_ok(change::Bundled{"after-hours"});
  const std::uint64_t at = json::read_record<model::AmbientLibrary>(read_text(file()))->revision;
  refused(change::Select{own}, "ambient:stale", at - 1);

  struct Case {
    const char* name;
    model::AmbientChange request;
    const char* error;
  } cases[] = {
      {"locate a track", change::Locate{"bundled:after-hours", own_path}, "ambient:invalid"},
      {"locate nothing", change::Locate{"gone", own_path}, "ambient:stale"},
      {"locate to a text", change::Locate{own, (sounds() / "notes.txt").string()}, "ambient:missing"},
      {"edit a track", change::Edit{"bundled:after-hours", "A", "", ""}, "ambient:invalid"},
      {"edit to a blank name", change::Edit{own, "   ", "", ""}, "ambient:invalid"},
      {"edit nothing", change::Edit{"gone", "A", "", ""}, "ambient:stale"},
      {"categorize a preset", change::Categorize{"preset:night", {"night"}}, "ambient:invalid"},
      {"categorize a track", change::Categorize{"bundled:after-hours", {"night"}}, "ambient:invalid"},
      {"categorize with a bad tag", change::Categorize{own, {"Night"}}, "ambient:invalid"},
      {"select nothing there", change::Select{std::string("gone")}, "ambient:invalid"},
      {"remove nothing", change::Remove{"gone"}, "ambient:stale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refused(c.request, c.error);
  }

  auto library = apply_ok(change::Categorize{own, {"night", "coast"}});
  EXPECT_EQ(library.sources[0].genres, (std::vector<std::string>{"night", "coast"}));
  library = apply_ok(change::Locate{"preset:night", own_path});  // presets may be located too
  EXPECT_EQ(library.sources[1].path, own_path);
  library = apply_ok(change::Select{own});
  EXPECT_EQ(library.selected_id, own);
  library = apply_ok(change::Remove{own});
  EXPECT_EQ(library.sources.size(), 2u);
  EXPECT_EQ(library.selected_id, std::nullopt);  // the removed source was selected
  apply_ok(change::Select{std::string("preset:night")});
  apply_ok(change::Select{std::nullopt});
  EXPECT_NE(read_text(file()).find("\"selectedId\": null"), std::string::npos) << read_text(file());
}

// The "edit" change is read by its key table: other keys, one in another letter case too, are
// ignored, and a required key they leave absent is refused.
TEST(AmbientEditKeys, NumberTheFourKeysAndIgnoreTheRest) {
  const std::pair<const char*, std::size_t> keys[] = {{"id", 0},   {"name", 1}, {"attribution", 2},
                                                      {"mood", 3}, {"kind", 4}, {"Mood", 4}};
  for (const auto& [key, number] : keys) EXPECT_EQ(model::ambient_edit_field_from_key(key), number) << key;
  auto extra = json::read_text<model::AmbientChange>(
      R"({"kind":"edit","id":"a","name":"N","attribution":"","mood":"calm","volume":3})");
  ASSERT_TRUE(extra.ok()) << extra.error();
  EXPECT_EQ(std::get<change::Edit>(*extra).mood, "calm");
  auto cased = json::read_text<model::AmbientChange>(
      R"({"kind":"edit","id":"a","name":"N","attribution":"","Mood":"calm"})");
  ASSERT_FALSE(cased.ok());
  EXPECT_NE(cased.error().find("missing field `mood`"), std::string::npos) << cased.error();
}

TEST_F(AmbientChanges, TheLimitOf256SourcesStopsOnlyNewOnes) {
  apply_ok(change::Preset{"wind"});
  auto library = *json::read_record<model::AmbientLibrary>(read_text(file()));
  for (int i = 1; i < 256; ++i) {
    library.sources.push_back({"own-" + std::to_string(i), "/music/" + std::to_string(i) + ".wav", "S", "", "", {}});
  }
  write_text(file(), json::write_pretty(library));
  EXPECT_EQ(apply_ok(change::Preset{"wind"}).sources.size(), 256u);
  refused(change::Preset{"rain"}, "ambient:limit");
  refused(change::Add{(sounds() / "harbour.wav").string()}, "ambient:limit");
  refused(change::Bundled{"after-hours"}, "ambient:limit");
}

}  // namespace
}  // namespace sorvel::persistence::testing
