// The reader's 3-D models and media lists: the author's choices checked against the World, the
// GLB carried in the data script, the figure the viewer fills, and the media sections.
#include "src/export/world_reader/models/reader_models.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "src/archive/zip_writer.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/models/model_checks.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/media/reader_media.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/world/reader_art/board_fixtures.hpp"
#include "tests/world/reader_art/glb_fixture.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

namespace fs = std::filesystem;
using namespace sorvel::testing;

constexpr const char* kAsset = "model-0b7c3a52-2a4f-4c1e-9d7e-3f1b2c4d5e6f.glb";
constexpr const char* kAsset2 = "model-1b7c3a52-2a4f-4c1e-9d7e-3f1b2c4d5e6f.glb";

ModelLabels viewer_labels() {
  ModelLabels labels;
  for (const char* key : {"open", "close", "loading", "hint", "controls", "expand", "collapse", "fit",
                          "zoomIn", "zoomOut", "rotate", "animation", "play", "pause", "error"})
    labels[key] = std::string("Label ") + key;
  return labels;
}

struct ModelWorld {
  fs::path root = fs::temp_directory_path() / ("reader-models-" + std::to_string(::getpid()));
  fs::path world_file = root / "world.json";
  model::World world;
  model::world_reader::Selection selection;
  AssetDigests digests;

  ModelWorld() {
    fs::remove_all(root);
    fs::create_directories(root / "world");
    std::ofstream(world_file) << "{}";
    std::ofstream(root / "world" / kAsset, std::ios::binary) << cube_glb();
    std::ofstream(root / "world" / kAsset2, std::ios::binary) << cube_glb();
    for (const char* id : {"e1", "e2", "e3"}) {
      model::WorldEntity e = entity(id, std::string("Entry ") + id);
      e.reference_model =
          model::WorldReferenceModel{std::string(id) == "e2" ? kAsset2 : kAsset, "Cube", std::nullopt};
      world.entities.push_back(e);
    }
    world.entities[0].reference_model->preview = "model-preview-0b7c3a52-2a4f-4c1e-9d7e-3f1b2c4d5e6f.png";
    selection.entry_ids = {"e1", "e2", "e3"};
  }
  ~ModelWorld() { fs::remove_all(root); }

  Result<std::vector<ReaderModelData>> render(const ModelLabels& labels = viewer_labels()) {
    return render_reader_models(world_file, world, selection, labels, digests,
                                [](const model::WorldEntity& e) { return e.id != "e3"; });
  }
};

std::string message(const Result<std::vector<ReaderModelData>>& r) { return r ? "ok" : r.error(); }

TEST(ReaderModels, ChoicesAreCheckedAgainstTheWorld) {
  ModelWorld w;
  EXPECT_EQ(message(w.render(ModelLabels{})), "ok");  // no model: the labels are not looked at
  w.selection.model_references = {{"e1", kAsset}, {"e1", kAsset}};
  EXPECT_EQ(message(w.render()), "Choose each reader model once, from an included entry.");
  w.selection.model_references = {{"e9", kAsset}};
  EXPECT_EQ(message(w.render()), "Choose each reader model once, from an included entry.");
  w.selection.model_references = {{"e3", kAsset}};
  EXPECT_EQ(message(w.render()), "A selected model is unavailable at this reading horizon.");
  w.selection.model_references = {{"e2", kAsset}};
  EXPECT_EQ(message(w.render()), "A selected model changed. Review this edition again.");
  w.selection.model_references = std::vector<model::world_reader::Choice>(5, {"e1", kAsset});
  EXPECT_EQ(message(w.render()), "Choose up to four interactive reader models.");

  w.selection.model_references = {{"e1", kAsset}};
  ModelLabels labels = viewer_labels();
  labels["hint"] = "";
  EXPECT_EQ(message(w.render(labels)), "The reader model controls are invalid. Review this edition again.");
  labels = viewer_labels();
  labels["extra"] = "x";
  EXPECT_EQ(message(w.render(labels)), "The reader model controls are invalid. Review this edition again.");
  labels = viewer_labels();
  labels["error"] = std::string(500, 'e');
  EXPECT_EQ(message(w.render(labels)), "ok");
  labels["error"] += "e";
  EXPECT_EQ(message(w.render(labels)), "The reader model controls are invalid. Review this edition again.");
}

TEST(ReaderModels, DataScriptFigureAndDigests) {
  ModelWorld w;
  w.selection.model_references = {{"e1", kAsset}, {"e2", kAsset2}};
  ModelLabels labels = viewer_labels();
  labels["hint"] = "Drag </script> & turn";
  auto models = w.render(labels);
  ASSERT_TRUE(models) << models.error();
  ASSERT_EQ(models->size(), 2u);
  EXPECT_EQ((*models)[1].id, "reader-model-2");
  EXPECT_EQ(*base64_decode((*models)[0].data), cube_glb());
  EXPECT_FALSE((*models)[0].poster);  // the preview file is missing: no poster, no digest
  EXPECT_EQ(w.digests.size(), 2u);
  EXPECT_EQ(w.digests.count(std::string("model:") + kAsset), 1u);

  auto html = render_reader_model_script(*models);
  ASSERT_TRUE(html);
  const std::string open = "<script type=\"application/json\" id=\"reader-model-data\">";
  ASSERT_TRUE(html->starts_with(open));
  const std::string json = html->substr(open.size(), html->find("</script>") - open.size());
  EXPECT_NE(json.find("Drag \\u003c/script\\u003e \\u0026 turn"), std::string::npos);
  auto parsed = json::parse(json);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ((*parsed)[1]["id"].as_string(), "reader-model-2");
  EXPECT_EQ((*parsed)[0]["labels"]["hint"].as_string(), "Drag </script> & turn");
  EXPECT_TRUE(html->ends_with("<script>" + std::string(reader_model_viewer_script()) + "</script>"));
  EXPECT_EQ(*render_reader_model_script({}), "");
  EXPECT_EQ(reader_model_viewer_digest().size(), 44u);

  EXPECT_EQ(
      render_reader_model_figure("e2", "Tower <b>", w.selection, labels),
      "<figure class=\"reader-model\" data-model=\"reader-model-2\"><figcaption>Tower &lt;b&gt;</figcaption>"
      "<p>Drag &lt;/script&gt; &amp; turn</p></figure>");
  EXPECT_EQ(render_reader_model_figure("e3", "None", w.selection, labels), "");

  // With its preview file present the model carries the poster, and the poster's digest.
  const std::string png = *domain::encode_png(domain::RgbaPicture{2, 2, std::vector<std::uint8_t>(16, 90)});
  std::ofstream(w.root / "world" / *w.world.entities[0].reference_model->preview, std::ios::binary) << png;
  w.digests.clear();
  models = w.render(labels);
  ASSERT_TRUE(models) << models.error();
  ASSERT_TRUE((*models)[0].poster);
  EXPECT_TRUE((*models)[0].poster->starts_with("data:image/png;base64,"));
  EXPECT_EQ(w.digests.size(), 3u);
  EXPECT_EQ(w.digests.at(std::string("model-poster:") + kAsset), persistence::content_hash_hex(png));
  EXPECT_FALSE((*models)[1].poster);
}

// The records of the data script are written by their own table: id, data, labels in byte order
// of their keys, and the poster only when there is one; they read back by that table too.
TEST(ReaderModels, TheModelRecordIsWrittenByItsTable) {
  const ReaderModelData without{"reader-model-1", "Z2xi", {{"open", "Open"}, {"close", "Close"}}, std::nullopt};
  EXPECT_EQ(json::write_compact(without),
            R"({"id":"reader-model-1","data":"Z2xi","labels":{"close":"Close","open":"Open"}})");
  ReaderModelData with = without;
  with.poster = "data:image/png;base64,AA==";
  EXPECT_EQ(json::write_compact(std::vector<ReaderModelData>{with}),
            R"([{"id":"reader-model-1","data":"Z2xi","labels":{"close":"Close","open":"Open"},)"
            R"("poster":"data:image/png;base64,AA=="}])");
  auto back = json::read_text<ReaderModelData>(json::write_compact(with));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, with);
  auto script = render_reader_model_script({with});
  ASSERT_TRUE(script);
  EXPECT_TRUE(script->starts_with("<script type=\"application/json\" id=\"reader-model-data\">" +
                                  escape_script_json(json::write_compact(std::vector<ReaderModelData>{with})) +
                                  "</script>"));
}

// The viewer carries three.js under its licence, whose header opens the script; an expanded
// model fills the screen.
TEST(ReaderModels, TheViewerOpensWithTheLibraryLicenceAndExpandsToTheFullScreen) {
  EXPECT_TRUE(std::string_view(reader_model_viewer_script())
                  .starts_with("/**\n * @license\n * Copyright 2010-2024 Three.js Authors\n"
                               " * SPDX-License-Identifier: MIT\n */"))
      << std::string_view(reader_model_viewer_script()).substr(0, 120);
  const std::string_view styles = reader_model_styles();
  EXPECT_NE(styles.find(".reader-model-dialog{box-sizing:border-box;width:100vw;height:100vh;max-width:none;"
                        "max-height:none;margin:0;"),
            std::string_view::npos)
      << styles;
}

TEST(ReaderModels, GltfBundlesArePackedIntoOneGlb) {
  // The cube split back into a .gltf with its buffer beside it, in a ZIP.
  const std::string glb = cube_glb();
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
      v = v << 8 | static_cast<unsigned char>(glb[at + static_cast<std::size_t>(k)]);
    return v;
  };
  const std::uint32_t json_length = u32(12);
  std::string json = glb.substr(20, json_length);
  const std::string bin = glb.substr(20 + json_length + 8);
  json.replace(json.find("{\"byteLength\":"), 1, "{\"uri\":\"cube%20data.bin\",");
  archive::ZipWriter zip;
  ASSERT_TRUE(zip.add_deflated("model/cube.gltf", json));
  ASSERT_TRUE(zip.add_deflated("model/cube data.bin", bin));
  const std::string bundle = zip.finish();
  auto packed = domain::models::prepare_reader_model(bundle, "model-x.zip");
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_EQ(packed->substr(0, 4), "glTF");
  EXPECT_NE(packed->find(bin), std::string::npos);

  archive::ZipWriter outside;
  std::string escaping = json;
  escaping.replace(escaping.find("cube%20data.bin"), 15, "../../etc/data");
  ASSERT_TRUE(outside.add_deflated("a.gltf", escaping));
  EXPECT_EQ(domain::models::prepare_reader_model(outside.finish(), "m.zip").error(),
            "Model resource escapes its bundle.");
  EXPECT_EQ(domain::models::prepare_reader_model("solid x", "m.stl").error(),
            "Interactive reader models currently need GLB or a glTF bundle. Export this model as GLB first.");
}

TEST(ReaderMedia, SectionsAndPlaybackData) {
  model::World world;
  model::WorldEntity e = entity("e1", "Ada");
  e.media_references = {{"m1", "Theme", "https://open.spotify.com/track/1", std::nullopt},
                        {"m2", "Trailer & more", "HTTPS://open.spotify.com/x", std::nullopt},
                        {"m3", "Album", "https://music.apple.com/a", std::nullopt}};
  world.entities = {e};
  model::world_reader::Selection selection;
  selection.media_references = {{"e1", "m2"}, {"e1", "m3"}};
  EXPECT_EQ(
      render_entry_media_section(e, selection, ""),
      "<section class=\"reader-media\"><h2></h2><ul><li><span class=\"reader-media-provider\">YouTube</span>"
      "<h3>Trailer &amp; more</h3><p class=\"reader-media-source\">HTTPS://open.spotify.com/x</p></li>"
      "<li><span class=\"reader-media-provider\">Apple Music</span><h3>Album</h3>"
      "<p class=\"reader-media-source\">https://music.apple.com/a</p></li></ul></section>");
  EXPECT_EQ(*render_reader_media(world, selection, {}), "");  // no playback: no labels needed

  selection.allow_external_links = true;
  selection.media_playback = true;
  selection.media_references = {{"e1", "m1"}};
  EXPECT_EQ(render_entry_media_section(e, selection, "Media"),
            "<section class=\"reader-media\"><h2>Media</h2><ul><li data-media=\"reader-media-1\"><span "
            "class=\"reader-media-provider\">Spotify</span><h3><a href=\"https://open.spotify.com/track/1\" "
            "rel=\"noreferrer noopener\">Theme</a></h3><p "
            "class=\"reader-media-source\">https://open.spotify.com/track/1"
            "</p></li></ul></section>");
  // The playback texts come from the reader's whole label set.
  Labels labels;
  for (const char* key : {"open", "close", "load", "source", "notice", "fallback", "unavailable"})
    labels.playback[key] = key;
  labels.playback["notice"] = "Plays </script> & more";
  auto script = render_reader_media(world, selection, labels);
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(
      *script,
      "<script type=\"application/json\" "
      "id=\"reader-playback-data\">{\"choices\":[{\"id\":\"reader-media-1\","
      "\"title\":\"Theme\",\"url\":\"https://open.spotify.com/track/1\"}],\"labels\":{\"close\":\"close\","
      "\"fallback\":\"fallback\",\"load\":\"load\",\"notice\":\"Plays \\u003c/script\\u003e \\u0026 more\","
      "\"open\":\"open\",\"source\":\"source\",\"unavailable\":\"unavailable\"}}</script>");
  labels.playback["open"] = "   ";
  EXPECT_EQ(render_reader_media(world, selection, labels).error(), "Invalid reader playback labels.");
  labels.playback["open"] = std::string(501, 'o');
  EXPECT_EQ(render_reader_media(world, selection, labels).error(), "Invalid reader playback labels.");
  labels.playback["open"] = std::string(500, 'o');
  selection.media_references = {{"e1", "gone"}};
  EXPECT_EQ(render_reader_media(world, selection, labels).error(), "Missing media reference");
  selection.media_references = {{"nobody", "m1"}};
  EXPECT_EQ(render_reader_media(world, selection, labels).error(), "Missing media entry");
}

}  // namespace
}  // namespace sorvel::exporting::world_reader::art
