// The World's reviewed import of sources from other tools, driven through the storage layer's
// import request (the commands take Markdown notes alone): a World with no entries, a review, an
// apply checked against the review, an undo checked byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "src/persistence/world/markdown/markdown_import.hpp"
#include "tests/world/markdown/outside_notes_request.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {

class OutsideImportTest : public WorldCommandTest {
 protected:
  fs::path world() {
    const fs::path folder = root() / "saga";
    fs::create_directories(folder);
    write_text(
        folder / "world.json",
        json::write_pretty(*json::parse(world_text("w-saga", "Saga", R"(,"entities":[],"relations":[])"))));
    return folder / "world.json";
  }
  std::string expected(const fs::path& world_file) {
    auto world = json::read_record<model::World>(read_text(world_file));
    EXPECT_TRUE(world) << world.error();
    std::string out;
    model::world_to_json_writer(*world, out);
    return out;
  }
  std::string args(const fs::path& world_file, const fs::path& source, const std::string& format,
                   const std::string& revision = "") {
    return R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" + expected(world_file) +
           R"(,"sources":[)" + quoted(source.string()) + R"(],"choices":[],"format":)" + quoted(format) +
           (revision.empty() ? "" : R"(,"revision":)" + quoted(revision)) + "}";
  }
  // Reviews, applies, checks the World holds exactly the reviewed entries, undoes, and checks the
  // World is back byte for byte but for the time the undo stamps.
  struct Imported {
    json::Value plan;
    json::Value saved;  // the World as the apply wrote it
  };
  Imported import_and_undo(const fs::path& world_file, const fs::path& source, const std::string& format) {
    const std::string original = read_text(world_file);
    auto plan = ok(outside_notes_call("world_markdown_prepare", args(world_file, source, format)));
    EXPECT_TRUE(plan["canImport"].as_bool()) << json::write_pretty(plan);
    EXPECT_EQ(read_text(world_file), original);
    auto applied =
        ok(outside_notes_call("world_markdown_apply", args(world_file, source, format, plan["revision"].as_string())));
    auto saved = json::parse(read_text(world_file));
    EXPECT_TRUE(saved);
    std::map<std::string, json::Value> planned, written;
    for (const auto& row : plan["rows"].as_array()) planned[row["targetId"].as_string()] = row["after"];
    for (const auto& entity : (*saved)["entities"].as_array()) written[entity["id"].as_string()] = entity;
    EXPECT_EQ(written.size(), planned.size());
    for (const auto& [id, after] : planned)
      EXPECT_EQ(persistence::normalize_entry_json(written[id]), persistence::normalize_entry_json(after))
          << id;
    ok(call("world_markdown_undo", R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" +
                                       expected(world_file) + R"(,"batchId":)" +
                                       quoted(applied["batchId"].as_string()) + "}"));
    auto stamp_free = [](std::string text) {
      const std::size_t at = text.find("\"updatedAt\":");
      const std::size_t end = text.find_first_of(",\n", at);
      return text.erase(at, end - at);
    };
    EXPECT_EQ(stamp_free(read_text(world_file)), stamp_free(original));
    return {plan, *saved};
  }
};

}  // namespace sorvel::commands::testing
