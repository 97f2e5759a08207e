// The rich World exported as editable Markdown, read by PyYAML and cmark-gfm, edited by a script
// as an author would, and brought back through the review, the apply and the undo.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "tests/support/command_output.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

const std::string kSource = SORVEL_SOURCE_DIR;

class MarkdownRoundTripTest : public WorldCommandTest {
 protected:
  // The rich World as the program writes it, in a World folder with its picture.
  fs::path saga(bool with_nameless_entry) {
    auto text = persistence::read_file(kSource + "/tests/fixtures/world/markdown/rich-world.json",
                                       persistence::FileKind::Record, persistence::Links::Refuse);
    EXPECT_TRUE(text.ok());
    auto value = json::parse(*text);
    auto& entities = value->as_object().find("entities")->as_array();
    if (!with_nameless_entry)
      std::erase_if(entities, [](const json::Value& e) { return e["id"].as_string().empty(); });
    // A stored picture that is a web address stops the export (it is no bare file name), so the
    // World that travels keeps its web pictures in entry bodies only.
    for (auto& entity : entities)
      if (const json::Value* image = entity.find("image");
          image && image->is_string() && image->as_string().find("://") != std::string::npos)
        entity.as_object().erase("image");
    // The export writes parents and connections by id as stored; an entry named like another
    // entry's id would make that id an ambiguous reference on the way back, so the travelling
    // World names its twin apart.
    for (auto& entity : entities)
      if (entity["id"].as_string() == "ANN2")
        entity.as_object().insert_or_assign("name", json::Value("ann twin"));
    auto relation =
        json::parse(R"({"id":"r-guards","from":"bo","to":"keep","kind":"custom","label":"guards"})");
    value->as_object().insert_or_assign("relations", json::Value(json::Array{*relation}));
    const fs::path folder = root() / "saga";
    fs::create_directories(folder);
    write_text(folder / "world.json", json::write_pretty(*value));
    write_text(folder / "keep.png", "\x89PNG keep");
    write_text(folder / "bo.webp", "RIFF bo");
    return folder / "world.json";
  }
  std::string expected(const fs::path& world_file) {
    auto world = json::read_record<model::World>(read_text(world_file));
    EXPECT_TRUE(world) << world.error();
    std::string out;
    model::world_to_json_writer(*world, out);
    return out;
  }
  std::string import_args(const fs::path& world_file, const std::string& source, const std::string& choices,
                          const std::string& revision = "") {
    return R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" + expected(world_file) +
           R"(,"sources":[)" + quoted(source) + R"(],"choices":)" + choices +
           (revision.empty() ? "" : R"(,"revision":)" + quoted(revision)) + "}";
  }
  // Ada's text after a round trip: Ada, whose text is `stored`, and Gull Cove (id "cove") exported,
  // Ada's note edited by `edit(ada_note, cove_note, text)`, brought back and applied.
  template <typename Edit>
  std::string ada_after_note_edit(const std::string& stored, Edit edit) {
    const fs::path coast = root() / "coast";
    fs::create_directories(coast);
    write_text(
        coast / "world.json",
        world_text("w-coast", "Coast",
                   R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","body":)" + quoted(stored) +
                       R"(},{"id":"cove","kind":"place","name":"Gull Cove","body":"Gulls."}])"));
    const fs::path zip = root() / "coast notes.zip", notes = root() / "coast notes";
    ok(call("world_markdown_export", R"({"worldFile":)" + quoted((coast / "world.json").string()) +
                                         R"(,"expected":)" + expected(coast / "world.json") + R"(,"path":)" +
                                         quoted(zip.string()) + "}"));
    test_support::run("/usr/bin/python3 -m zipfile -e '" + zip.string() + "' '" + notes.string() + "'");
    fs::path ada_note, cove_note;
    for (const auto& file : fs::recursive_directory_iterator(notes)) {
      const std::string name = file.path().filename().string();
      if (name.starts_with("Ada")) ada_note = file.path();
      if (name.starts_with("Gull Cove")) cove_note = file.path();
    }
    EXPECT_FALSE(ada_note.empty() || cove_note.empty());
    std::string text = read_text(ada_note);
    edit(ada_note, cove_note, text);
    write_text(ada_note, text);
    const auto first =
        ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), "[]")));
    std::string choices = "[";
    for (const auto& row : first["rows"].as_array())
      choices += (choices.size() > 1 ? "," : "") +
                 choice(row["path"].as_string(), "update", row["targetId"].as_string());
    choices += "]";
    auto plan =
        ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), choices)));
    ok(call("world_markdown_apply",
            import_args(coast / "world.json", notes.string(), choices, plan["revision"].as_string())));
    auto world = json::parse(read_text(coast / "world.json"));
    EXPECT_TRUE(world);
    return world ? (*world)["entities"][0]["body"].as_string() : std::string();
  }
  // The World exported, every note brought back untouched to update its entry, each row of the
  // review checked to change nothing, and applied: the World as it then is.
  json::Value untouched_round_trip(const fs::path& world_file) {
    const fs::path zip = root() / "untouched notes.zip";
    ok(call("world_markdown_export", R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" +
                                         expected(world_file) + R"(,"path":)" + quoted(zip.string()) + "}"));
    auto first = ok(call("world_markdown_prepare", import_args(world_file, zip.string(), "[]")));
    std::string choices = "[";
    for (const auto& row : first["rows"].as_array())
      choices += (choices.size() > 1 ? "," : "") +
                 choice(row["path"].as_string(), "update", row["targetId"].as_string());
    choices += "]";
    auto plan = ok(call("world_markdown_prepare", import_args(world_file, zip.string(), choices)));
    for (const auto& row : plan["rows"].as_array())
      EXPECT_EQ(json::write_compact(row["after"]), json::write_compact(row["before"]))
          << row["path"].as_string();
    ok(call("world_markdown_apply",
            import_args(world_file, zip.string(), choices, plan["revision"].as_string())));
    auto world = json::parse(read_text(world_file));
    EXPECT_TRUE(world);
    return world ? *world : json::Value();
  }
  static std::string choice(const std::string& path, const std::string& action, const std::string& target) {
    return R"({"path":)" + quoted(path) + R"(,"action":)" + quoted(action) +
           (target.empty() ? "" : R"(,"targetId":)" + quoted(target)) + "}";
  }
};

TEST_F(MarkdownRoundTripTest, AnEditedExportComesBackWithExactlyTheAuthorsChangesAndUndoRestoresTheWorld) {
  const fs::path world_file = saga(false);
  const std::string original = read_text(world_file);
  const fs::path zip = root() / "saga-notes.zip";
  auto count = ok(call("world_markdown_export", R"({"worldFile":)" + quoted(world_file.string()) +
                                                    R"(,"expected":)" + expected(world_file) + R"(,"path":)" +
                                                    quoted(zip.string()) + "}"));
  EXPECT_EQ(count.as_uint(), 7u);

  const fs::path edited = root() / "edited";
  fs::create_directories(edited);
  const std::string report =
      test_support::run_python_script(kSource + "/tests/world/markdown/edit_markdown_export.py",
                                      "'" + zip.string() + "' '" + edited.string() + "'");
  auto verdict = json::parse(report.empty() ? "null" : report);
  ASSERT_TRUE(verdict && verdict->is_object()) << report;
  EXPECT_EQ(json::write_compact((*verdict)["problems"]), "[]") << report;
  EXPECT_EQ((*verdict)["notes"].as_uint(), 7u);
  EXPECT_EQ(json::write_compact((*verdict)["pictures"]), R"(["bo.webp","keep.png"])");

  // First look: every exported note names its entry and is skipped; the new note is added.
  auto first = ok(call("world_markdown_prepare", import_args(world_file, edited.string(), "[]")));
  std::string update_all = "[";
  for (const auto& row : first["rows"].as_array()) {
    const bool known = !row["before"].is_null();
    EXPECT_EQ(row["action"].as_string(), known ? "skip" : "add") << row["path"].as_string();
    if (update_all.size() > 1) update_all += ",";
    update_all +=
        choice(row["path"].as_string(), known ? "update" : "add", known ? row["targetId"].as_string() : "");
  }
  update_all += "]";

  // The review: what each note would change.
  auto review = ok(call("world_markdown_prepare", import_args(world_file, edited.string(), update_all)));
  std::set<std::string> changed, unchanged, added;
  std::string final_choices = "[";
  for (const auto& row : review["rows"].as_array()) {
    const std::string& id = row["targetId"].as_string();
    std::string action;
    if (row["before"].is_null()) {
      added.insert(row["name"].as_string());
      action = "add";
    } else if (persistence::normalize_entry_json(row["before"]) ==
                   persistence::normalize_entry_json(row["after"]) &&
               row["beforeConnections"] == row["afterConnections"]) {
      unchanged.insert(id);
      action = "skip";
    } else {
      changed.insert(id);
      action = "update";
    }
    if (final_choices.size() > 1) final_choices += ",";
    final_choices += choice(row["path"].as_string(), action, action == "add" ? "" : id);
  }
  final_choices += "]";
  // The entry of kind "item" reads back as the standard kind "thing", its synonym.
  EXPECT_EQ(changed, (std::set<std::string>{"ann", "bo", "emoji", "keep"}));
  EXPECT_EQ(unchanged, (std::set<std::string>{"ANN2", "long"}));
  EXPECT_EQ(added, (std::set<std::string>{"Mira"}));

  auto plan = ok(call("world_markdown_prepare", import_args(world_file, edited.string(), final_choices)));
  ASSERT_TRUE(plan["canImport"].as_bool()) << json::write_pretty(plan);
  EXPECT_EQ(plan["updated"].as_uint(), 4u);
  EXPECT_EQ(plan["added"].as_uint(), 1u);

  // A review made before the World changed is refused.
  write_text(edited / "Mira.md", read_text(edited / "Mira.md") + "More.\n");
  EXPECT_EQ(error(call("world_markdown_apply", import_args(world_file, edited.string(), final_choices,
                                                           plan["revision"].as_string()))),
            "The source, choices or World changed. Review before importing.");
  EXPECT_EQ(read_text(world_file), original);
  plan = ok(call("world_markdown_prepare", import_args(world_file, edited.string(), final_choices)));

  auto applied = ok(call("world_markdown_apply", import_args(world_file, edited.string(), final_choices,
                                                             plan["revision"].as_string())));
  const std::string batch = applied["batchId"].as_string();
  auto world = json::parse(read_text(world_file));
  ASSERT_TRUE(world);
  std::map<std::string, json::Value> by_id;
  for (const auto& entity : (*world)["entities"].as_array()) by_id[entity["id"].as_string()] = entity;
  auto before = json::parse(original);
  std::map<std::string, json::Value> old_by_id;
  for (const auto& entity : (*before)["entities"].as_array()) old_by_id[entity["id"].as_string()] = entity;
  EXPECT_NE(by_id["ann"]["body"].as_string().find("& left early."), std::string::npos);
  EXPECT_NE(by_id["bo"]["body"].as_string().find("Bo guards [[keep|the Keep]]."), std::string::npos);
  EXPECT_NE(by_id["keep"]["body"].as_string().find("# The renamed heading"), std::string::npos);
  for (const char* id : {"ANN2", "long", "punct"}) EXPECT_EQ(by_id[id], old_by_id[id]) << id;
  EXPECT_EQ(by_id["emoji"]["kind"].as_string(), "thing");
  ASSERT_EQ(by_id.size(), 8u);
  const json::Value* mira = nullptr;
  for (const auto& [id, entity] : by_id)
    if (entity["name"] == json::Value("Mira")) mira = &entity;
  ASSERT_NE(mira, nullptr);
  EXPECT_EQ((*mira)["parentId"].as_string(), "ann");
  EXPECT_EQ((*mira)["kind"].as_string(), "person");
  EXPECT_EQ((*mira)["body"].as_string(), "Mira sails from [[keep|the Keep]].\nMore.\n");

  auto history = ok(call("world_markdown_history", R"({"worldFile":)" + quoted(world_file.string()) +
                                                       R"(,"expected":)" + expected(world_file) + "}"));
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["entries"].as_uint(), 5u);
  EXPECT_EQ(json::write_compact(history[0]["conflicts"]), "[]");

  ok(call("world_markdown_undo", R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" +
                                     expected(world_file) + R"(,"batchId":)" + quoted(batch) + "}"));
  // Undo stamps its own time; every other byte of the World is as before the import.
  auto stamp_free = [](std::string text) {
    const std::size_t at = text.find("\n  \"updatedAt\": ");
    const std::size_t end = text.find('\n', at + 1);
    return text.erase(at, end - at);
  };
  EXPECT_EQ(stamp_free(read_text(world_file)), stamp_free(original));
  EXPECT_EQ(
      error(call("world_markdown_undo", R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" +
                                            expected(world_file) + R"(,"batchId":)" + quoted(batch) + "}")),
      "This import cannot be undone in this World.");
}

// The window attaches an entry's picture into the World's pictures folder ("world/"), not beside
// world.json: the export finds it there, and the export brought into a new World shows it again.
TEST_F(MarkdownRoundTripTest, AnEntryPictureAttachedInTheWindowTravelsOutAndBack) {
  const std::string bytes = "\x89PNG\r\n\x1a\n lamp";
  const fs::path lamp = root() / "lamp";
  fs::create_directories(lamp);
  write_text(root() / "ada portrait.png", bytes);
  write_text(lamp / "world.json",
             world_text("w-lamp", "Lamp", R"(,"entities":[{"id":"ada","kind":"person","name":"Ada"}])"));
  auto stored = ok(call("world_import_map_image",
                        R"({"worldFile":)" + quoted((lamp / "world.json").string()) + R"(,"source":)" +
                            quoted((root() / "ada portrait.png").string()) + "}"));
  ASSERT_EQ(stored.as_string(), "ada portrait.png");
  ASSERT_FALSE(fs::exists(lamp / "ada portrait.png"));
  write_text(
      lamp / "world.json",
      world_text("w-lamp", "Lamp",
                 R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","image":"ada portrait.png"}])"));
  const fs::path zip = root() / "lamp notes.zip";
  auto count = ok(call("world_markdown_export", R"({"worldFile":)" + quoted((lamp / "world.json").string()) +
                                                    R"(,"expected":)" + expected(lamp / "world.json") +
                                                    R"(,"path":)" + quoted(zip.string()) + "}"));
  ASSERT_EQ(json::write_compact(count), "1");

  const fs::path again = root() / "again";
  fs::create_directories(again);
  write_text(again / "world.json", world_text("w-again", "Again"));
  auto plan = ok(call("world_markdown_prepare", import_args(again / "world.json", zip.string(), "[]")));
  ASSERT_TRUE(plan["canImport"].as_bool()) << json::write_pretty(plan);
  ok(call("world_markdown_apply",
          import_args(again / "world.json", zip.string(), "[]", plan["revision"].as_string())));
  auto world = json::parse(read_text(again / "world.json"));
  ASSERT_TRUE(world);
  const std::string image = (*world)["entities"][0]["image"].as_string();
  ASSERT_TRUE(image.starts_with("markdown-")) << image;
  EXPECT_EQ(read_text(again / image), bytes);
  auto shown = ok(call("world_read_map_image", R"({"worldFile":)" + quoted((again / "world.json").string()) +
                                                   R"(,"name":)" + quoted(image) + "}"));
  auto decoded = exporting::base64_decode(shown.as_string().substr(shown.as_string().find(',') + 1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, bytes);
}

// The World's own export brought back untouched: the picture the window keeps in the pictures
// folder keeps its name (no copy under a machine name, no "picture" change in the review), and a
// link written without a label comes back without one.
TEST_F(MarkdownRoundTripTest, AnUntouchedExportComesBackUnchangedWithNoPictureCopyOrIdShownAsALinksWords) {
  const std::string bytes = "\x89PNG\r\n\x1a\n lamp";
  const fs::path coast = root() / "coast";
  fs::create_directories(coast / "world");
  write_text(coast / "world" / "ada.png", bytes);
  write_text(
      coast / "world.json",
      world_text(
          "w-coast", "Coast",
          R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","image":"ada.png",)"
          R"("body":"Keeps the lamp of [[cove]]."},{"id":"cove","kind":"place","name":"Gull Cove","body":"Gulls."}])"));
  const fs::path zip = root() / "coast notes.zip";
  ok(call("world_markdown_export", R"({"worldFile":)" + quoted((coast / "world.json").string()) +
                                       R"(,"expected":)" + expected(coast / "world.json") + R"(,"path":)" +
                                       quoted(zip.string()) + "}"));
  // Left out, as the review first has them, the notes read as the entries they are.
  auto first = ok(call("world_markdown_prepare", import_args(coast / "world.json", zip.string(), "[]")));
  for (const auto& row : first["rows"].as_array())
    EXPECT_EQ(json::write_compact(row["after"]), json::write_compact(row["before"]))
        << row["path"].as_string();
  std::string choices = "[";
  for (const auto& row : first["rows"].as_array())
    choices += (choices.size() > 1 ? "," : "") +
               choice(row["path"].as_string(), "update", row["targetId"].as_string());
  choices += "]";
  auto plan = ok(call("world_markdown_prepare", import_args(coast / "world.json", zip.string(), choices)));
  for (const auto& row : plan["rows"].as_array())
    EXPECT_EQ(json::write_compact(row["after"]), json::write_compact(row["before"]))
        << row["path"].as_string();
  ok(call("world_markdown_apply",
          import_args(coast / "world.json", zip.string(), choices, plan["revision"].as_string())));
  for (const auto& file : fs::recursive_directory_iterator(coast))
    EXPECT_FALSE(file.path().filename().string().starts_with("markdown-")) << file.path();
  auto world = json::parse(read_text(coast / "world.json"));
  ASSERT_TRUE(world);
  EXPECT_EQ((*world)["entities"][0]["image"].as_string(), "ada.png");
  EXPECT_EQ((*world)["entities"][0]["body"].as_string(), "Keeps the lamp of [[cove]].");
}

// A picture the entry's text shows comes back from an untouched export under its own name, as the
// entry's picture does: the review sees no change and no copy is written under a machine name.
TEST_F(MarkdownRoundTripTest, AnUntouchedExportKeepsThePictureItsTextShowsUnderItsOwnName) {
  const fs::path coast = root() / "coast";
  fs::create_directories(coast / "world");
  write_text(coast / "world" / "ada.png", "\x89PNG\r\n\x1a\n lamp");
  write_text(coast / "world.json",
             world_text("w-coast", "Coast",
                        R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","image":"ada.png",)"
                        R"j("body":"Keeps the lamp. ![Ada](ada.png)"}])j"));
  const json::Value world = untouched_round_trip(coast / "world.json");
  for (const auto& file : fs::recursive_directory_iterator(coast))
    EXPECT_FALSE(file.path().filename().string().starts_with("markdown-")) << file.path();
  EXPECT_EQ(world["entities"][0]["body"].as_string(), "Keeps the lamp. ![Ada](ada.png)");
}

// A link written with its id as its words keeps them, beside a bare link to the same entry, so the
// entry's name never takes the place of the words the author wrote.
TEST_F(MarkdownRoundTripTest, AnUntouchedExportKeepsEveryLinkAsWrittenThoughItsWordsAreItsId) {
  const fs::path coast = root() / "coast";
  fs::create_directories(coast);
  const std::string body =
      "Walks to [[tower|tower]], then [[tower]], [[cove]], [[cove|Cove]] and [[tower|tower]].";
  write_text(coast / "world.json",
             world_text("w-coast", "Coast",
                        R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","body":)" + quoted(body) +
                            R"(},{"id":"tower","kind":"place","name":"Salt Tower","body":"Salt."},)"
                            R"({"id":"cove","kind":"place","name":"Gull Cove","body":"Gulls."}])"));
  EXPECT_EQ(untouched_round_trip(coast / "world.json")["entities"][0]["body"].as_string(), body);
}

// A link the author wrote with the entry's id as its words keeps them however the text around it
// reads: a link in code, math, an inclusion, another link's text or escaped is no link on either
// side, and an edit made in the notes that drops or adds an earlier link to the same entry moves
// no link's words to another.
TEST_F(MarkdownRoundTripTest, NoLinkElsewhereInTheTextTakesTheWordsTheAuthorGaveALink) {
  struct Case {
    const char* stored;
    const char* cut_from;  // the note's text from here up to `cut_to` becomes `put`
    const char* cut_to;
    const char* put;
    const char* comes_back;
  };
  const Case cases[] = {
      {"Code `[[cove]]` then [[cove|cove]].", "", "", "", "Code `[[cove]]` then [[cove|cove]]."},
      {"Esc \\[[cove]] then [[cove|cove]].", "", "", "", "Esc \\[[cove]] then [[cove|cove]]."},
      {"Seen ![[cove]] and $[[cove]]$ then [[cove|cove]].", "", "", "",
       "Seen ![[cove]] and $[[cove]]$ then [[cove|cove]]."},
      {"[Maps of [[cove]]](https://maps.example) then [[cove|cove]].", "", "", "",
       "[Maps of [[cove]]](https://maps.example) then [[cove|cove]]."},
      {"First [[cove]]. Then [[cove|cove]] and [[cove|Cove]].", "First ", "Then ", "",
       "Then [[cove|cove]] and [[cove|Cove]]."},
      {"Rain. Then [[cove|cove]] sails.", "Rain.", "Rain.", "Dawn at [[cove]]. ",
       "Dawn at [[cove]]. Rain. Then [[cove|cove]] sails."},
      // A link in the export's form of a bare link, to an entry the text never linked, was copied
      // from another note: it comes back bare. Beside a stored link with words, it keeps them.
      {"Sails away.", "away.", "away.", "to [[Gull Cove|cove]], then ", "Sails to [[cove]], then away."},
      {"Sails [[cove|cove]] away.", "away.", "away.", "to [[Gull Cove|cove]], then ",
       "Sails [[cove|cove]] to [[cove|cove]], then away."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const fs::path coast = root() / "coast";
    fs::remove_all(coast);
    fs::create_directories(coast);
    write_text(
        coast / "world.json",
        world_text("w-coast", "Coast",
                   R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","body":)" + quoted(c.stored) +
                       R"(},{"id":"cove","kind":"place","name":"Gull Cove","body":"Gulls."}])"));
    const fs::path zip = root() / "coast notes.zip", notes = root() / "coast notes";
    fs::remove(zip);
    fs::remove_all(notes);
    ok(call("world_markdown_export", R"({"worldFile":)" + quoted((coast / "world.json").string()) +
                                         R"(,"expected":)" + expected(coast / "world.json") + R"(,"path":)" +
                                         quoted(zip.string()) + "}"));
    test_support::run("/usr/bin/python3 -m zipfile -e '" + zip.string() + "' '" + notes.string() + "'");
    for (const auto& file : fs::recursive_directory_iterator(notes)) {
      std::string text = read_text(file.path());
      const std::size_t from =
          std::string_view(c.cut_from).empty() ? std::string::npos : text.find(c.cut_from);
      if (file.path().extension() != ".md" || from == std::string::npos) continue;
      const std::size_t to = text.find(c.cut_to, from);
      ASSERT_NE(to, std::string::npos);
      write_text(file.path(), text.replace(from, to - from, c.put));
    }
    const auto first =
        ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), "[]")));
    std::string choices = "[";
    for (const auto& row : first["rows"].as_array())
      choices += (choices.size() > 1 ? "," : "") +
                 choice(row["path"].as_string(), "update", row["targetId"].as_string());
    choices += "]";
    auto plan =
        ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), choices)));
    ok(call("world_markdown_apply",
            import_args(coast / "world.json", notes.string(), choices, plan["revision"].as_string())));
    auto world = json::parse(read_text(coast / "world.json"));
    ASSERT_TRUE(world);
    EXPECT_EQ((*world)["entities"][0]["body"].as_string(), c.comes_back);
  }
}

// A note edited right beside an author's "[[id|id]]" link gives no text to pair it with its stored
// link; unless the stored text also links that entry bare, the link still keeps its words.
TEST_F(MarkdownRoundTripTest, ALinkEditedOnBothSidesKeepsTheWordsTheAuthorGaveIt) {
  struct Case {
    const char* stored;
    std::vector<std::pair<std::string, std::string>> edits;  // each text of the note, first found, replaced
    const char* comes_back;
  };
  const Case cases[] = {
      {"At the [[cove|cove]] shore.",
       {{"At the ", "We reach "}, {" shore.", " at dawn."}},
       "We reach [[cove|cove]] at dawn."},
      // The bare link pairs by its own side; only links with words are left for the other.
      {"Sail [[cove|cove]] past [[cove]] now.",
       {{"Sail ", "We sail "}, {" past ", ", then past "}},
       "We sail [[cove|cove]], then past [[cove]] now."},
      // Both unpaired, one of each form left: nothing tells which is which, so both come back bare.
      {"Both [[cove]] and [[cove|cove]] sail.",
       {{"Both ", "Then "}, {" and ", " or "}, {" sail.", " row."}},
       "Then [[cove]] or [[cove]] row."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const fs::path coast = root() / "coast";
    fs::remove_all(coast);
    fs::create_directories(coast);
    write_text(
        coast / "world.json",
        world_text("w-coast", "Coast",
                   R"(,"entities":[{"id":"ada","kind":"person","name":"Ada","body":)" + quoted(c.stored) +
                       R"(},{"id":"cove","kind":"place","name":"Gull Cove","body":"Gulls."}])"));
    const fs::path zip = root() / "coast notes.zip", notes = root() / "coast notes";
    fs::remove(zip);
    fs::remove_all(notes);
    ok(call("world_markdown_export", R"({"worldFile":)" + quoted((coast / "world.json").string()) +
                                         R"(,"expected":)" + expected(coast / "world.json") + R"(,"path":)" +
                                         quoted(zip.string()) + "}"));
    test_support::run("/usr/bin/python3 -m zipfile -e '" + zip.string() + "' '" + notes.string() + "'");
    for (const auto& file : fs::recursive_directory_iterator(notes)) {
      std::string text = read_text(file.path());
      if (file.path().extension() != ".md" || text.find(c.edits.front().first) == std::string::npos) continue;
      for (const auto& [from, to] : c.edits) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
      }
      write_text(file.path(), text);
    }
    const auto first =
        ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), "[]")));
    std::string choices = "[";
    for (const auto& row : first["rows"].as_array())
      choices += (choices.size() > 1 ? "," : "") +
                 choice(row["path"].as_string(), "update", row["targetId"].as_string());
    choices += "]";
    auto plan =
        ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), choices)));
    ok(call("world_markdown_apply",
            import_args(coast / "world.json", notes.string(), choices, plan["revision"].as_string())));
    auto world = json::parse(read_text(coast / "world.json"));
    ASSERT_TRUE(world);
    EXPECT_EQ((*world)["entities"][0]["body"].as_string(), c.comes_back);
  }
}

// A Markdown link the author typed in a note with the entry's id as its words keeps them: the
// export writes no such links, so the words are the author's and the entry's name never takes
// their place.
TEST_F(MarkdownRoundTripTest, AMarkdownLinkWhoseWordsAreTheIdKeepsTheAuthorsWords) {
  const std::string body = ada_after_note_edit(
      "Sails away.", [](const fs::path& ada_note, const fs::path& cove_note, std::string& text) {
        std::string destination = fs::relative(cove_note, ada_note.parent_path()).string();
        destination.replace(destination.find(' '), 1, "%20");
        text.replace(text.find("Sails away."), 11, "Sails to [cove](" + destination + ").");
      });
  EXPECT_EQ(body, "Sails to [[cove|cove]].");
}

// Links that read alike in the note are paired with their stored links by a diff of the two
// sequences: a link dropped early leaves every later link with its own form, not the form of the
// link that stood that many places from the start.
TEST_F(MarkdownRoundTripTest, ALinkDroppedEarlyLeavesEveryLaterLinkItsOwnForm) {
  const std::string body = ada_after_note_edit(
      "- [[cove|cove]]\n- [[cove|cove]]\n- [[cove|cove]]\nRain.\n- [[cove]]\n- [[cove]]\n- [[cove]]\n",
      [](const fs::path&, const fs::path&, std::string& text) {
        const std::size_t first = text.find("- [[");
        text.erase(first, text.find('\n', first) + 1 - first);
      });
  EXPECT_EQ(body, "- [[cove|cove]]\n- [[cove|cove]]\nRain.\n- [[cove]]\n- [[cove]]\n- [[cove]]\n");
}

// The names of the files opened in `folder` while `run` runs, as the kernel saw them.
template <typename Run>
std::multiset<std::string> files_opened_in(const fs::path& folder, Run run) {
  const int watcher = inotify_init1(IN_NONBLOCK);
  EXPECT_GE(watcher, 0);
  EXPECT_GE(inotify_add_watch(watcher, folder.c_str(), IN_OPEN), 0);
  run();
  std::multiset<std::string> names;
  alignas(inotify_event) char buffer[65'536];
  for (ssize_t got; (got = read(watcher, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len) names.insert(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  close(watcher);
  return names;
}

// Of a World full of pictures, an import reads only those its notes bring back, and of those only
// the ones of the same size; a picture brought back with other bytes under the same name is a new
// picture, never taken for the one the World has.
TEST_F(MarkdownRoundTripTest, AnImportReadsOnlyThePicturesItsNotesBringBackAndKeepsNoChangedOneByName) {
  const fs::path coast = root() / "coast";
  fs::create_directories(coast / "world");
  std::string entities;
  for (const std::string id : {"ada", "bo", "cy", "dee", "eve"}) {
    write_text(coast / "world" / (id + ".png"), "\x89PNG " + id + " as the World has it");
    entities += std::string(entities.empty() ? "" : ",") + R"({"id":")" + id +
                R"(","kind":"person","name":")" + id + R"(","image":")" + id + R"(.png"})";
  }
  write_text(coast / "world.json", world_text("w-coast", "Coast", R"(,"entities":[)" + entities + "]"));
  const fs::path notes = root() / "notes";
  fs::create_directories(notes);
  const auto note = [&](const std::string& id, const std::string& bytes) {
    write_text(notes / (id + ".md"), "---\nid: \"" + id + "\"\nkind: \"person\"\nname: \"" + id +
                                         "\"\nimage: \"" + id + ".png\"\n---\n");
    write_text(notes / (id + ".png"), bytes);
  };
  note("ada", "\x89PNG ada as the World has it");  // untouched
  note("bo", "\x89PNG bo AS the World has it");    // redrawn, same size
  note("cy", "\x89PNG cy redrawn larger than the World has it");
  write_text(notes / "fay.md", "---\nkind: \"person\"\nname: \"fay\"\n---\nNew here.\n");
  const std::string choices = "[" + choice("ada.md", "update", "ada") + "," +
                              choice("bo.md", "update", "bo") + "," + choice("cy.md", "update", "cy") + "," +
                              choice("fay.md", "add", "") + "]";
  json::Value plan;
  const auto opened = files_opened_in(coast / "world", [&] {
    plan = ok(call("world_markdown_prepare", import_args(coast / "world.json", notes.string(), choices)));
  });
  EXPECT_EQ(opened, (std::multiset<std::string>{"ada.png", "bo.png"}));
  std::map<std::string, std::string> images;
  for (const auto& row : plan["rows"].as_array())
    if (const json::Value* image = row["after"].find("image"))
      images[row["targetId"].as_string()] = image->as_string();
  EXPECT_EQ(images["ada"], "ada.png");
  EXPECT_TRUE(images["bo"].starts_with("markdown-")) << images["bo"];
  EXPECT_TRUE(images["cy"].starts_with("markdown-")) << images["cy"];
}

TEST_F(MarkdownRoundTripTest, AWorldWithAnEntryWithoutIdIsRefusedBeforeAnyReview) {
  const fs::path world_file = saga(true);
  write_text(root() / "a.md", "# A\n");
  EXPECT_EQ(error(call("world_markdown_prepare", import_args(world_file, (root() / "a.md").string(), "[]"))),
            "Resolve the World's duplicate or missing IDs first.");
}

}  // namespace
}  // namespace sorvel::commands::testing
