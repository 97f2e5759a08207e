// Identity repair through `sorvel invoke`, as the window calls it: a World whose identities clash
// in several collections is read, a draft with new identifiers and reference choices is reviewed,
// then applied. An outside walk of the file (Python, with the namespaces table the program
// carries) judges the result: no identifier missing or repeated, and every reference location
// naming exactly one entry, the repaired one where the draft chose it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/text.hpp"
#include "json/value.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using sorvel::json::Value;
using sorvel::test_support::slurp;

std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class IdentityRepairInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/identity-repair-XXXXXX";
    home_ = ::mkdtemp(pattern.data());
    folder_ = home_ / "Coast";
    fs::create_directories(folder_);
    fs::copy_file(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/clashing_identities/world.json",
                  world_file());
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path world_file() const { return folder_ / "world.json"; }

  // Runs one command with its arguments from a file; the answer's text, or the error's.
  std::string run(const std::string& command, const Value& args, bool& ok) {
    const fs::path in = home_ / "args.json", out = home_ / "out", err = home_ / "err";
    std::ofstream(in, std::ios::binary) << sorvel::json::write_compact(args);
    const std::string h = home_.string();
    const std::string line = "HOME=" + quote(h) + " XDG_CONFIG_HOME=" + quote(h + "/config") +
                             " XDG_DATA_HOME=" + quote(h + "/data") +
                             " XDG_CACHE_HOME=" + quote(h + "/cache") + " " + quote(SORVEL_PROGRAM) +
                             " invoke " + command + " @" + quote(in.string()) + " >" + quote(out.string()) +
                             " 2>" + quote(err.string());
    const int raw = std::system(line.c_str());
    ok = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    return ok ? slurp(out) : slurp(err);
  }
  Value answer(const std::string& command, const Value& args) {
    bool ok = false;
    const std::string text = run(command, args, ok);
    EXPECT_TRUE(ok) << command << ": " << text;
    auto value = sorvel::json::parse(text);
    return value ? *value : Value();
  }
  std::string refusal(const std::string& command, const Value& args) {
    bool ok = false;
    std::string text = run(command, args, ok);
    EXPECT_FALSE(ok) << command << " answered " << text.substr(0, 200);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The outside walk of the World file as it is now.
  Value judge() {
    const fs::path out = home_ / "walk.json";
    const std::string line =
        "python3 " +
        quote(std::string(SORVEL_SOURCE_DIR) + "/tests/world/store/identities/identity_walk.py") + " " +
        quote(world_file().string()) + " " +
        quote(std::string(SORVEL_SOURCE_DIR) + "/resources/world/identity_namespaces.json") + " >" +
        quote(out.string());
    EXPECT_EQ(std::system(line.c_str()), 0);
    auto value = sorvel::json::parse(slurp(out));
    EXPECT_TRUE(value) << slurp(out);
    return value ? *value : Value();
  }
  Value saved_world() {
    auto value = sorvel::json::parse(slurp(world_file()));
    EXPECT_TRUE(value);
    return value ? *value : Value();
  }
  Value args(const Value& expected) {
    Value a(sorvel::json::Object{});
    a.as_object().insert_or_assign("worldFile", Value(world_file().string()));
    a.as_object().insert_or_assign("expected", expected);
    return a;
  }

  fs::path home_, folder_;
};

Value& at(Value& v, std::initializer_list<std::string_view> keys) {
  Value* here = &v;
  for (std::string_view key : keys) {
    if (here->is_array())
      here = &here->as_array()[std::stoul(std::string(key))];
    else
      here = here->as_object().find(key);
  }
  return *here;
}

std::vector<std::string> texts(const Value& list) {
  std::vector<std::string> out;
  for (const Value& v : list.as_array()) out.push_back(v.as_string());
  return out;
}

TEST_F(IdentityRepairInvoke, RepairsClashesInSeveralCollectionsAndEveryReferenceFollows) {
  Value before = judge();
  EXPECT_EQ(texts(before["missing"]), std::vector<std::string>{"/entities/3/id"});
  EXPECT_EQ(texts(before["duplicates"]),
            (std::vector<std::string>{"/boards/0/nodes: n1", "/entities: ann", "/maps/0/pins: p1",
                                      "/maps: coast", "/relations: r1"}));
  const std::string saved_bytes = slurp(world_file());
  const Value expected = saved_world();

  // Saving the World as it is is refused with the first problem.
  Value save(sorvel::json::Object{});
  save.as_object().insert_or_assign("worldFile", Value(world_file().string()));
  save.as_object().insert_or_assign("world", expected);
  EXPECT_EQ(refusal("world_save", save), "World identities need repair before writing: \"/entities/3/id\"");

  // Read: the saved text exactly, its revision, and the references that cannot be told apart.
  Value source = answer("world_read_identity_repair", args(expected));
  EXPECT_EQ(source["json"].as_string(), saved_bytes);
  const std::string source_revision = source["revision"].as_string();
  EXPECT_EQ(source_revision.size(), 64u);
  const Value& refs = source["entryReferences"];
  EXPECT_EQ(refs["ambiguous"].as_uint(), 7u);  // every "ann": parent, 3 in relations, event, pin, node
  EXPECT_EQ(refs["total"].as_uint(), 10u);
  EXPECT_EQ(refs["rows"][0]["path"].as_string(), "/entities/2/parentId");
  EXPECT_EQ(refs["rows"][0]["targetCount"].as_uint(), 2u);
  EXPECT_EQ(refs["rows"][0]["targets"][1]["name"].as_string(), "Anna Quill");

  // The draft: new identifiers for the second of each pair and the blank one; Ann's sibling and
  // the second note now name Anna.
  auto draft_of = [](Value world) {
    at(world, {"entities", "1", "id"}) = Value(std::string("ann-2"));
    at(world, {"entities", "3", "id"}) = Value(std::string("brass-lamp"));
    at(world, {"relations", "1", "id"}) = Value(std::string("r2"));
    at(world, {"relations", "1", "to"}) = Value(std::string("ann-2"));
    at(world, {"maps", "1", "id"}) = Value(std::string("coast-night"));
    at(world, {"maps", "0", "pins", "1", "id"}) = Value(std::string("p2"));
    at(world, {"boards", "0", "nodes", "1", "id"}) = Value(std::string("n2"));
    at(world, {"boards", "0", "nodes", "1"})
        .as_object()
        .insert_or_assign("entityId", Value(std::string("ann-2")));
    return sorvel::json::write_pretty(world);
  };
  const std::string draft = draft_of(*sorvel::json::parse(source["json"].as_string()));

  Value prepare = args(expected);
  prepare.as_object().insert_or_assign("sourceRevision", Value(source_revision));
  prepare.as_object().insert_or_assign("draft", Value(draft));
  Value review = answer("world_prepare_identity_repair", prepare);
  std::vector<std::string> changed;
  for (const Value& change : review["changes"].as_array()) changed.push_back(change["path"].as_string());
  EXPECT_EQ(changed, (std::vector<std::string>{"/boards/0/nodes/1/entityId", "/boards/0/nodes/1/id",
                                               "/entities/1/id", "/entities/3/id", "/maps/0/pins/1/id",
                                               "/maps/1/id", "/relations/1/id", "/relations/1/to"}));
  EXPECT_TRUE(review["changes"][0]["before"].is_null());
  EXPECT_EQ(review["changes"][0]["after"].as_string(), "\"ann-2\"");
  EXPECT_EQ(review["changes"][2]["before"].as_string(), "\"ann\"");
  EXPECT_EQ(review["entryReferences"]["ambiguous"].as_uint(), 0u);
  EXPECT_EQ(review["entryReferences"]["missing"].as_uint(), 0u);
  EXPECT_EQ(review["entryReferences"]["total"].as_uint(), 11u);
  const std::string revision = review["revision"].as_string();

  // A revision from another draft is refused and nothing is written.
  Value stale = prepare;
  stale.as_object().insert_or_assign("revision", Value(std::string(64, '0')));
  EXPECT_EQ(refusal("world_apply_identity_repair", stale),
            "The repair changed after review. Review it again before saving.");
  EXPECT_EQ(slurp(world_file()), saved_bytes);

  Value apply = prepare;
  apply.as_object().insert_or_assign("revision", Value(revision));
  Value repaired = answer("world_apply_identity_repair", apply);
  EXPECT_EQ(repaired["entities"][1]["id"].as_string(), "ann-2");

  // The outside walk: nothing missing or repeated, every reference names exactly one entry.
  Value after = judge();
  EXPECT_TRUE(after["missing"].as_array().empty()) << sorvel::json::write_compact(after);
  EXPECT_TRUE(after["duplicates"].as_array().empty()) << sorvel::json::write_compact(after);
  EXPECT_TRUE(after["unresolved"].as_array().empty()) << sorvel::json::write_compact(after);
  const Value& where = after["references"];
  EXPECT_EQ(where["/relations/1/to"].as_string(), "ann-2");
  EXPECT_EQ(where["/boards/0/nodes/1/entityId"].as_string(), "ann-2");
  EXPECT_EQ(where["/relations/1/from"].as_string(), "ann");
  EXPECT_EQ(where["/maps/0/pins/1/entity"].as_string(), "ann");
  EXPECT_EQ(where["/entities/2/parentId"].as_string(), "ann");
  EXPECT_EQ(where.size(), 11u);

  // The saved World before the repair is kept as a snapshot; no journal is left behind.
  EXPECT_TRUE(fs::exists(folder_ / "world-snapshots" / "index.json"));
  EXPECT_FALSE(fs::exists(folder_ / ".world-import-transaction"));
  // Applying again: the World shown before is not the saved one any more; with the repaired World
  // shown, it no longer needs a repair. The repaired World saves as any other.
  EXPECT_EQ(refusal("world_apply_identity_repair", apply),
            "The World changed. Reopen the repair before continuing.");
  apply.as_object().insert_or_assign("expected", repaired);
  EXPECT_EQ(refusal("world_apply_identity_repair", apply),
            "This World no longer needs identity repair. Reopen it to continue editing.");
  save.as_object().insert_or_assign("world", repaired);
  answer("world_save", save);
}

TEST_F(IdentityRepairInvoke, RefusesTheWrongFileAChangedWorldAndADraftThatStillClashes) {
  const Value expected = saved_world();
  Value wrong = args(expected);
  wrong.as_object().insert_or_assign("worldFile", Value((folder_ / "World.json").string()));
  EXPECT_EQ(refusal("world_read_identity_repair", wrong), "Choose this World's world.json file.");

  Value changed = expected;
  at(changed, {"name"}) = Value(std::string("Another name"));
  EXPECT_EQ(refusal("world_read_identity_repair", args(changed)),
            "The World changed. Reopen the repair before continuing.");
  Value later = expected;
  at(later, {"updatedAt"}) = Value(std::string("2027-01-01T00:00:00Z"));
  Value source = answer("world_read_identity_repair", args(later));

  // The saved text unchanged as the draft: still broken, so the write gate refuses it.
  Value prepare = args(expected);
  prepare.as_object().insert_or_assign("sourceRevision", source["revision"]);
  prepare.as_object().insert_or_assign("draft", source["json"]);
  EXPECT_EQ(refusal("world_prepare_identity_repair", prepare),
            "World identities need repair before writing: \"/entities/3/id\"");
  prepare.as_object().insert_or_assign("sourceRevision", Value(std::string(64, 'a')));
  EXPECT_EQ(refusal("world_prepare_identity_repair", prepare),
            "The saved World changed. Reopen the repair before continuing.");
}

}  // namespace
