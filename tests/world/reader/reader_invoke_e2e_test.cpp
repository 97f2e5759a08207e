// The reader of a rich World made through `sorvel invoke --lines`, as the front end makes it
// (`world_prepare_reader`, then `world_write_reader` with the preflight's revision), judged from
// outside: headless Chromium with no network, driven over its DevTools pipe, opens the saved file
// (no console message, no policy violation, every article reached by following links, the 3-D
// model drawn) and html5lib's parser reads it without an error. A World changed between the
// preflight and the write is refused with the sentence that asks for a new preflight.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/export/world_reader/pages/reader_labels.hpp"
#include "tests/support/files.hpp"
#include "tests/world/reader/reader_fixture.hpp"
#include "tests/world/reader_art/glb_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = sorvel::json;
namespace ts = sorvel::test_support;
using sorvel::test_support::slurp;

// Used both as the file's name in the picture folder and as the asset named in the reader
// selection, so the two cannot drift apart.
constexpr const char* kAsset = "model-5d2f7c1e-8a4b-4e6f-9c3d-2b1a0f9e8d7c.glb";

// Makes one shell word of any text. Inside single quotes just the quote itself is special, so each
// one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// argument becomes '' and is still passed.
std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
// Gives a JSON string with its quotes and escapes, so callers put it into a request without quotes
// of their own.
std::string text(const std::string& s) { return json::write_compact(json::Value(s)); }

// Returns what the command prints on standard output, or nothing when it cannot be started. The
// exit status is dropped, so a caller must judge success by the text.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Every kind of entry an author files, each with its picture in one of the formats the reader
// reads; a tower with its 3-D model; the fixture's map with a labelled pin, timeline on the
// World's own calendar, family and board with a junction.
void fill_every_kind(ts::ReaderWorldFolder& folder) {
  // Has to come first, because it assigns the entry list and would throw away entries added
  // earlier. It gives 4 entries and 4 isles; the 9 below and the tower make 18.
  ts::fill_rich_world(folder, 4);
  auto& w = folder.world;
  struct Kind {
    const char* id;
    const char* kind;
    const char* name;
    // Null for an entry without a picture.
    const char* picture;
  };
  for (const Kind& k :
       {Kind{"harbour", "place", "The Harbour", "harbour.png"},
        Kind{"lamp", "thing", "The Great Lamp", "plate.jpg"},
        Kind{"keepers", "group", "The Lamp Keepers", "crest.svg"},
        Kind{"gull", "creature", "Grey Gull", "gull.gif"}, Kind{"tide", "idea", "The Tide Law", "wave.webp"},
        Kind{"guild", "faction", "Salt Guild", nullptr}, Kind{"flood", "event", "The Flood", nullptr},
        Kind{"songs", "lore", "Old Songs", nullptr}, Kind{"kelp", "ecology", "Kelp Beds", nullptr}}) {
    auto e = ts::reader_entity(k.id, k.kind, k.name);
    e.summary = std::string("About ") + k.name + ".";
    e.body = std::string(k.name) + " stands by [[cove]] and [[ada|the keeper]].";
    // The check is needed because a std::string must not be made from a null pointer.
    if (k.picture) e.image = k.picture;
    w.entities.push_back(std::move(e));
  }
  auto tower = ts::reader_entity("tower", "place", "The Lamp Tower");
  tower.body = "Drawn to scale by [[ada]].";
  tower.reference_model = sorvel::model::WorldReferenceModel{kAsset, "Tower", std::nullopt};
  w.entities.push_back(std::move(tower));

  // Binary mode keeps the model's bytes unchanged. It lies in the same folder as the pictures,
  // which the fixture's constructor has already made.
  std::ofstream(folder.root / "world" / kAsset, std::ios::binary) << sorvel::testing::cube_glb();
  folder.write_picture("crest.svg",
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                       "<circle cx=\"24\" cy=\"24\" r=\"20\" fill=\"#204080\"/>"
                       "<path d=\"M8 40 L24 8 L40 40 Z\" fill=\"#e0c040\" stroke=\"#000\"/></svg>");
  // The "ok" is echoed when the script ends with status 0, which is how success shows through
  // run(). Anything else the script prints on standard output fails the comparison too.
  EXPECT_EQ(run("/usr/bin/python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/make_pictures.py " +
                quote((folder.root / "world").string()) + " && echo ok"),
            "ok\n");
  // Saved once every entry is in, so that the file matches the World the requests carry.
  folder.save();
}

std::string reader_labels_json() {
  auto labels = ts::reader_labels();
  // Adds the kinds that fill_every_kind uses beyond character and place. The label is the key with
  // a capital first letter: "thing" gives "T" and the rest, "hing".
  for (const char* kind : {"thing", "group", "creature", "idea", "faction", "event", "lore", "ecology"})
    labels.kinds[kind] = std::string(1, static_cast<char>(std::toupper(kind[0]))) + (kind + 1);
  // Each text carries its key, as in "Model zoomIn", so a label seen on the page can be traced
  // back to the key it came from.
  for (const char* key : {"open", "close", "loading", "hint", "controls", "expand", "collapse", "fit",
                          "zoomIn", "zoomOut", "rotate", "animation", "play", "pause", "error"})
    labels.models[key] = std::string("Model ") + key;
  return sorvel::exporting::world_reader::write_labels_json(labels);
}

// Gives each test a home folder of its own and builds the requests as JSON text. Every call of
// session() starts the program anew, so between preflight and write nothing carries over but the
// files on disk and the revision the test hands on.
class ReaderInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so it needs this string's own writable
    // buffer. home_ takes a copy of the result before the string goes away.
    std::string pattern = ::testing::TempDir() + "/reader-home-XXXXXX";
    home_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // One `--lines` session; one answer per line, events passed over.
  std::vector<json::Value> session(const std::vector<std::string>& lines) {
    // A line feed ends a request, so a request must hold none itself; text() escapes those within
    // strings.
    std::string input;
    for (const auto& line : lines) input += line + "\n";
    // A second session in the same test uses the same names. Opening for writing and the shell's >
    // both empty the old file first, so no earlier answer is read again.
    const std::string in = home_ + "/lines.txt", out = home_ + "/out.txt";
    std::ofstream(in, std::ios::binary) << input;
    // Home and the XDG folders all point below home_, which keeps the settings and data of whoever
    // runs the tests out of the result. Paths go through quote(), since the shell reads this line.
    const std::string command = "HOME=" + quote(home_) + " XDG_CONFIG_HOME=" + quote(home_ + "/config") +
                                " XDG_DATA_HOME=" + quote(home_ + "/data") +
                                " XDG_CACHE_HOME=" + quote(home_ + "/cache") + " " + quote(SORVEL_PROGRAM) +
                                " invoke --lines <" + quote(in) + " >" + quote(out) + " 2>" +
                                quote(home_ + "/err.txt");
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(home_ + "/err.txt");
    std::vector<json::Value> answers;
    const std::string all = slurp(out);
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\n', start);
      json::Value answer = json::parse(all.substr(start, end - start)).value();
      start = end + 1;
      if (answer.find("event") == nullptr) answers.push_back(std::move(answer));
    }
    EXPECT_EQ(answers.size(), lines.size()) << all.substr(0, 2000);
    // ASSERT cannot be used in a function that returns a value, so the test goes on after a wrong
    // count. Bringing the list to the expected length keeps a caller's [0] within range.
    answers.resize(lines.size());
    return answers;
  }

  // The five arguments both commands share, for the World as the folder holds it now.
  static std::string reader_args(const ts::ReaderWorldFolder& folder, const std::string& selection) {
    std::string world;
    sorvel::model::world_to_json_writer(folder.world, world);
    // The object is left open on purpose of its callers: prepare() closes it at once, write()
    // first adds the revision and the path. The World goes in as a JSON object, not as a quoted
    // string.
    return R"({"worldFile":)" + text(folder.world_file.string()) + R"(,"expected":)" + world +
           R"(,"expectedLabel":null,"selection":)" + selection + R"(,"labels":)" + reader_labels_json();
  }
  static std::string prepare(const std::string& args) {
    // The first brace closes the arguments, the second the request.
    return R"({"command":"world_prepare_reader","args":)" + args + "}}";
  }
  static std::string write(const std::string& args, const std::string& revision, const fs::path& path) {
    return R"({"command":"world_write_reader","args":)" + args + R"(,"revision":)" + text(revision) +
           R"(,"path":)" + text(path.string()) + "}}";
  }
  static std::string selection_of(const sorvel::model::World& world, const std::string& images,
                                  const std::string& extra = "") {
    // Selects every entry of the World. The images come as a finished JSON array, and extra holds
    // further members that must begin with a comma, as they follow the last one here.
    std::string ids;
    for (const auto& e : world.entities) ids += (ids.empty() ? "" : ",") + text(e.id);
    return R"({"entryIds":[)" + ids + R"(],"imageNames":)" + images +
           R"(,"horizon":null,"allowExternalLinks":true,"includeCanvasDrawings":true)" + extra + "}";
  }

  std::string home_;
};

TEST_F(ReaderInvoke, TheRichReaderOpensCleanlyInChromiumAndParsesWithoutError) {
  ts::ReaderWorldFolder folder;
  fill_every_kind(folder);
  // Names the seven pictures that entries and map use; the count of included images below depends
  // on this list.
  const std::string selection = selection_of(
      folder.world, R"(["ada.png","coast.png","crest.svg","gull.gif","harbour.png","plate.jpg","wave.webp"])",
      R"(,"modelReferences":[{"entryId":"tower","asset":")" + std::string(kAsset) +
          R"("}],"mapPresentation":{"frame":"nautical","title":true,"credit":"Drawn by the lamp keepers"})");
  const std::string args = reader_args(folder, selection);
  // Lies in the build folder, not in the temporary one, so the page and its screenshot can still
  // be opened after the test.
  const fs::path out =
      fs::path(SORVEL_BINARY_DIR) / "test-output" / "reader-invoke" / "Salt Coast reader.html";
  fs::create_directories(out.parent_path());
  // Removes the page of an earlier run, which could otherwise pass for the result of this one.
  fs::remove(out);

  const json::Value prepared = session({prepare(args)})[0];
  const json::Value* preflight = prepared.find("ok");
  // Stops here when the preflight was refused, because the lines below read through this pointer.
  ASSERT_NE(preflight, nullptr) << json::write_compact(prepared);
  EXPECT_TRUE(preflight->find("contentReady")->as_bool()) << json::write_compact(*preflight->find("issues"));
  EXPECT_EQ(preflight->find("includedImages")->as_array().size(), 7u)
      << json::write_compact(*preflight->find("issues"));
  EXPECT_EQ(preflight->find("includedMaps")->as_array().size(), 1u);
  EXPECT_EQ(preflight->find("includedTimelines")->as_array().size(), 1u);
  EXPECT_EQ(preflight->find("includedCanvases")->as_array().size(), 1u);
  const std::string revision = preflight->find("revision")->as_string();
  const json::Value written = session({write(args, revision, out)})[0];
  ASSERT_NE(written.find("ok"), nullptr) << json::write_compact(written);
  // The saved file must be, byte for byte, the page the preflight returned.
  ASSERT_EQ(slurp(out), preflight->find("html")->as_string());

  const fs::path shot = out.parent_path() / "reader-model.png";
  const std::string verdict_text =
      run("/usr/bin/python3 " SORVEL_SOURCE_DIR "/tests/world/reader/tools/reader_devtools.py " +
          quote(out.string()) + " " + quote(shot.string()));
  auto verdict = json::parse(verdict_text);
  // A script that fails prints no JSON, and its text is then the message.
  ASSERT_TRUE(verdict) << verdict_text;
  const json::Value& v = *verdict;
  EXPECT_TRUE(v.find("console")->as_array().empty()) << verdict_text;
  EXPECT_TRUE(v.find("violations")->as_array().empty()) << verdict_text;
  EXPECT_EQ(v.find("articles")->as_uint(), folder.world.entities.size()) << verdict_text;
  EXPECT_TRUE(v.find("unreachable")->as_array().empty()) << verdict_text;
  EXPECT_TRUE(v.find("brokenLinks")->as_array().empty()) << verdict_text;
  // More links than entries must have been followed, so one link to each article would not be
  // enough.
  EXPECT_GT(v.find("followed")->as_uint(), folder.world.entities.size()) << verdict_text;
  EXPECT_TRUE(v.find("notFollowed")->as_array().empty()) << verdict_text;
  EXPECT_TRUE(v.find("outside")->as_array().empty()) << verdict_text;
  EXPECT_EQ(v.find("modelsStarted")->as_uint(), 1u) << verdict_text;
  ASSERT_EQ(v.find("models")->as_array().size(), 1u) << verdict_text;
  const json::Value& model = v.find("models")->as_array()[0];
  EXPECT_TRUE(model.find("ready")->as_bool()) << verdict_text;
  EXPECT_GT(model.find("drawn")->as_uint(), 2000u) << verdict_text;
  EXPECT_TRUE(v.find("html5lib")->as_array().empty()) << verdict_text;
  std::printf("reader screenshot: %s\n", shot.c_str());
}

// What the write answers when the World moved on after the preflight the author reviewed.
TEST_F(ReaderInvoke, TheWriteRefusesAWorldChangedAfterThePreflight) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and work on the folder
    // they are given.
    void (*change)(ts::ReaderWorldFolder&);
    // True builds the write request from the World as changed, false sends the preflight's
    // arguments again.
    bool send_new_world;
    const char* refusal;
  };
  // In the first two cases the request agrees with the World on disk, so the old revision is what
  // no longer fits. In the third the request still carries the old World, and the answer is a
  // different sentence.
  const Case cases[] = {
      {"a picture file replaced",
       [](ts::ReaderWorldFolder& f) { f.write_picture("ada.png", ts::png_picture(40, 30, 17)); }, true,
       "The World, assets or reader choices changed. Run the preflight again."},
      {"an entry edited and saved, the screen showing it",
       [](ts::ReaderWorldFolder& f) {
         f.world.entities[0].body = "Ada left the lamp.";
         f.save();
       },
       true, "The World, assets or reader choices changed. Run the preflight again."},
      {"an entry edited and saved elsewhere, the screen not showing it",
       [](ts::ReaderWorldFolder& f) {
         f.world.entities[0].body = "Ada left the lamp.";
         f.save();
       },
       false, "The World changed. Save and review the reader selection again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so one change cannot be behind the next refusal.
    ts::ReaderWorldFolder folder;
    ts::fill_rich_world(folder);
    folder.save();
    // Serves both requests, as no case adds or removes an entry.
    const std::string selection = selection_of(folder.world, R"(["ada.png","coast.png"])");
    const std::string before = reader_args(folder, selection);
    auto answers = session({prepare(before)});
    ASSERT_NE(answers[0].find("ok"), nullptr) << json::write_compact(answers[0]);
    const std::string revision = answers[0].find("ok")->find("revision")->as_string();
    c.change(folder);
    const std::string after = c.send_new_world ? reader_args(folder, selection) : before;
    const fs::path out = folder.root / "out" / "reader.html";
    // The parent folder exists, so a missing folder cannot be why the write fails.
    fs::create_directories(out.parent_path());
    answers = session({write(after, revision, out)});
    ASSERT_NE(answers[0].find("error"), nullptr) << json::write_compact(answers[0]);
    EXPECT_EQ(answers[0].find("error")->as_string(), c.refusal);
    // A refusal must also leave no file behind.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
