// A book whose World has entries, a link, pictures, a reference model and a voice memo, with the
// media files in its `world` folder; and what the portable commands answer about it.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

#include "json/text.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {

// Sets up a book on disk with a media-rich World and wraps the portable commands, so a test can
// review and then run an export or import. SetUp writes world.json and the media files, and the
// two asset names here tie references in the JSON to those files. An export sends back the stamp
// and revision from its review, an import only the revision. The argument builders read the saved
// World at each call, so an edit between calls changes what is sent.
inline constexpr const char* kModelAsset = "model-0f8fad5b-d9cb-469f-a165-000000000001.glb";
inline constexpr const char* kVoiceAsset = "voice-0f8fad5b-d9cb-469f-a165-000000000002.wav";

// The x delimiters are needed where the text itself holds a parenthesis followed by a quote, which
// would end a plain raw string. The description names chart.png, which media() does not supply.
inline std::string rich_world_text(const std::string& id = "w1") {
  return world_text(id, "Harbor Saga",
                    std::string(R"x(,"coverImage":"cover.png","description":"The sea ![chart](chart.png)",)x") +
                        R"("entities":[{"id":"ann","kind":"person","name":"Ann","image":"ann.png",)" +
                        R"x("body":"Sister of [[bob|Bob]]. ![web](https://example.com/a.png)",)x" +
                        R"("referenceModel":{"asset":")" + kModelAsset + R"(","name":"Ship"},)" +
                        R"("voiceMemos":[{"id":"0f8fad5b-d9cb-469f-a165-000000000003","title":"Ann speaks",)" +
                        R"("asset":")" + kVoiceAsset + R"(","durationMs":1000}]},)" +
                        R"({"id":"bob","kind":"person","name":"Bob","summary":"Keeper"}],)" +
                        R"("relations":[{"id":"r1","from":"ann","to":"bob","kind":"custom","label":"knows"}])");
}

// Path relative to the folder -> bytes ("<folder>" for a folder, "<link>" for a link).
inline std::map<std::string, std::string> folder_tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  // An absent folder gives an empty map; the iterator would throw on it.
  if (!fs::exists(fs::symlink_status(folder))) return tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), folder).string();
    // Links are tested first because is_directory and is_regular_file follow them, so a link to a
    // folder would be recorded as a folder.
    if (it->is_symlink()) {
      tree[relative] = "<link>";
    } else if (it->is_directory()) {
      tree[relative] = "<folder>";
    } else if (it->is_regular_file()) {
      tree[relative] = read_text(it->path());
    } else {
      tree[relative] = "<other>";
    }
  }
  return tree;
}

class PortableWorldTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    book_ = book("Tales", "Tales");
    // The parse result is dereferenced unchecked, so rich_world_text must stay valid JSON.
    write_text(world_file(), json::write_pretty(*json::parse(rich_world_text())));
    for (const auto& [name, bytes] : media()) {
      // notes/deep/plan.txt lies two folders below world, so the parents are made for each file.
      fs::create_directories((book_ / "world" / name).parent_path());
      write_text(book_ / "world" / name, bytes);
    }
  }

  static std::map<std::string, std::string> media() {
    // The model's bytes contain zeros: without the explicit length its string would stop after 5
    // bytes instead of 14.
    return {{"ann.png", std::string("\x89PNG\r\n\x1a\n ann", 12)},
            {"cover.png", std::string("\x89PNG\r\n\x1a\n cover", 14)},
            {kModelAsset, std::string("glTF\x02\0\0\0 model", 14)},
            {kVoiceAsset, "RIFF....WAVEfmt "},
            {"notes/deep/plan.txt", "kept as it is\n"}};
  }

  fs::path world_file() const { return book_ / "world.json"; }
  fs::path book_folder() const { return book_; }

  std::string saved_world(const fs::path& file) { return read_text(file); }

  // The saved text is spliced in unquoted as a JSON value, so the file must hold valid JSON.
  std::string export_args(const fs::path& file) {
    return R"({"worldFile":)" + quoted(file.string()) + R"(,"expected":)" + saved_world(file) + "}";
  }
  json::Value prepare_export(const fs::path& file) { return ok(call("world_prepare_portable_export", export_args(file))); }
  app::Answer run_export(const fs::path& file, const json::Value& review) {
    std::string args = export_args(file);
    // Drops the closing brace of export_args so that the stamp and revision can be added to the
    // same object.
    args.pop_back();
    args += R"(,"stamp":)" + json::write_compact(review["stamp"]) + R"(,"revision":)" +
            json::write_compact(review["revision"]) + "}";
    return call("world_export_portable", args);
  }
  // A finished export of the book's World.
  fs::path exported() {
    const auto review = prepare_export(world_file());
    return ok(run_export(world_file(), review))["folder"].as_string();
  }

  // An empty revision leaves the key out, which is the form the review command gets; the import
  // itself passes one.
  std::string import_args(const fs::path& source, const fs::path& file, const std::string& revision = "") {
    std::string args = R"({"source":)" + quoted(source.string()) + R"(,"worldFile":)" + quoted(file.string()) +
                       R"(,"expected":)" + saved_world(file);
    if (!revision.empty()) args += R"(,"revision":)" + quoted(revision);
    return args + "}";
  }
  app::Answer prepare_import(const fs::path& source, const fs::path& file) {
    return call("world_prepare_portable_import", import_args(source, file));
  }
  app::Answer run_import(const fs::path& source, const fs::path& file, const std::string& revision) {
    return call("world_import_portable", import_args(source, file, revision));
  }

  // A second book with a World of its own, the destination of imports.
  fs::path destination_world() {
    // Its id is w2 while the exported World is w1, so imports here cross World ids.
    const fs::path other = book("Other", "Other");
    write_text(other / "world.json", json::write_pretty(*json::parse(world_text("w2", "Old World"))));
    return other / "world.json";
  }

 private:
  fs::path book_;
};

}  // namespace sorvel::commands::testing
