// A World of tens of megabytes opened and saved through the commands: the answer is the World as
// the ordinary reading of its file gives it, and saving that answer back stores the same bytes,
// whatever the shape of the call.
#include <gtest/gtest.h>

#include "bench/generated_world.hpp"
#include "json/records/member_texts.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_text_read.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

std::string member_text(const std::string& object, std::string_view key) {
  auto members = json::object_member_texts(object);
  EXPECT_TRUE(members);
  if (!members) return {};
  for (const auto& [name, text] : *members) {
    if (name == key) return std::string(text);
  }
  ADD_FAILURE() << "no " << key;
  return {};
}

TEST_F(WorldCommandTest, ALargeWorldOpensAsItsFileReadsAndSavesBackToTheSameBytes) {
  const fs::path book = this->book("Marsh", "Marsh");
  const fs::path world_file = book / "world.json";
  model::World generated = bench::generated_world();
  ASSERT_TRUE(persistence::world_lock_guard(world_file, generated));
  const std::string stored = read_text(world_file);
  ASSERT_GT(stored.size(), std::size_t{16} << 20);  // read in pieces, into large pages

  // The World as the ordinary reading of the file gives it, written as the answer writes it.
  auto bytes = persistence::read_file(world_file, persistence::FileKind::Record);
  ASSERT_TRUE(bytes);
  auto ordinary = model::world_from_json_text(*bytes);
  ASSERT_TRUE(ordinary) << ordinary.error();
  std::string expected;
  model::world_to_json_writer(*ordinary, expected);

  auto answer = call("world_for_book", R"({"projectPath":)" + quoted(book.string()) + "}");
  ASSERT_TRUE(answer) << answer.error();
  const std::string world = member_text(*answer, "world");
  EXPECT_TRUE(world == expected) << "the opened World differs from the file's";

  // The call as the front end writes it, with another key after the World, and in the other
  // order: each stores the bytes that were there.
  const std::string file = quoted(world_file.string());
  for (const std::string& args : {R"({"worldFile":)" + file + R"(,"world":)" + world + "}",
                                  R"({ "worldFile" : )" + file + R"( , "world" : )" + world + "\n}\n",
                                  R"({"worldFile":)" + file + R"(,"world":)" + world + R"(,"note":1})",
                                  R"({"world":)" + world + R"(,"worldFile":)" + file + "}"}) {
    std::filesystem::remove(world_file);
    auto saved = call("world_save", args);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(read_text(world_file) == stored) << args.substr(0, 80);
  }
}

// A World that does not read, or a call cut short, is refused as it always was.
TEST_F(WorldCommandTest, AWorldSaveCallOfAnotherShapeGetsTheOrdinaryRefusal) {
  const fs::path book = this->book("Marsh", "Marsh");
  const std::string file = quoted((book / "world.json").string());
  const std::string one = world_text("w-1", "One");
  struct Case {
    std::string args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"worldFile":)" + file + R"(,"world":{"id":1}})", "`world`"},
           {R"({"worldFile":)" + file + R"(,"world":)" + one, ""},
       }) {
    const std::string said = error(call("world_save", c.args));
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(book / "world.json")) << c.args;
  }
}

// A World the text road refuses is refused as the parsed value refuses it, as every command
// that takes a World argument does: the first fault in byte order of the keys, a repeated key
// held once, a long array by its length, and no line or column.
TEST_F(WorldCommandTest, AWorldSaveIsRefusedAsTheParsedWorldIsRefused) {
  const fs::path book = this->book("Fen", "Fen");
  const std::string file = quoted((book / "world.json").string());
  // A whole World in the positional form, and one element more.
  const std::string long_array =
      R"([null,null,[],[],null,null,[],[],[],[],"w","W","2026-01-02T03:04:05Z","2026-01-02T03:04:05Z",)"
      R"("","",[],[],{},null,[],[],[],[],[],[],null,null])";
  const struct {
    std::string world;
    std::string says;
  } cases[] = {
      {R"({"name":1,"description":2})", "invalid type: integer `2`, expected a string"},
      {R"({"id":"w","id":"w"})", "missing field `name`"},
      {long_array, "invalid length 28, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    for (const std::string& args : {R"({"worldFile":)" + file + R"(,"world":)" + c.world + "}",
                                    R"({"world":)" + c.world + R"(,"worldFile":)" + file + "}"}) {
      EXPECT_EQ(error(call("world_save", args)), "invalid args `world` for command `world_save`: " + c.says)
          << args;
    }
    EXPECT_EQ(error(call("snapshot_world_value",
                         R"({"worldFile":)" + file + R"(,"world":)" + c.world + R"(,"reason":"r"})")),
              "invalid args `world` for command `snapshot_world_value`: " + c.says);
  }
  EXPECT_FALSE(fs::exists(book / "world.json"));
}

// Arguments the shell cannot parse are refused as they are for every command, even where the
// fault lies in a key of the World that its reader skips: a lone surrogate, a number beyond any
// double, nesting past the parser's budget. The refusal names the argument holding the fault.
TEST_F(WorldCommandTest, AWorldSaveWhoseArgumentsDoNotParseIsRefusedLikeAnyCall) {
  const fs::path book = this->book("Fen", "Fen");
  const std::string file = quoted((book / "world.json").string());
  const std::string head = R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","later":)";
  for (const std::string& skipped :
       {std::string(R"("\ud800")"), std::string("1e400"), std::string(200, '[') + std::string(200, ']')}) {
    const std::string world = head + skipped + "}";
    const auto said = [&](std::string_view command) {
      std::string text = error(call(std::string(command), R"({"worldFile":)" + file + R"(,"world":)" + world +
                                                              R"(,"reason":"r"})"));
      const std::string name = "`" + std::string(command) + "`";
      if (const auto at = text.find(name); at != std::string::npos) text.replace(at, name.size(), "`C`");
      return text;
    };
    const std::string refused = said("snapshot_world_value");
    EXPECT_NE(refused.find(" at line 1 column "), std::string::npos) << refused;
    EXPECT_EQ(refused.rfind("invalid args `world` for command `C`: ", 0), 0u) << refused;
    EXPECT_EQ(said("world_save"), refused) << skipped.substr(0, 12);
    for (const std::string& args : {R"({"worldFile":)" + file + R"(,"world":)" + world + "}",
                                    R"({"world":)" + world + R"(,"worldFile":)" + file + "}"})
      EXPECT_EQ(error(call("world_save", args)).rfind("invalid args `world` for command `world_save`: ", 0),
                0u)
          << args.substr(0, 90);
  }
  EXPECT_FALSE(fs::exists(book / "world.json"));
}

}  // namespace
}  // namespace sorvel::commands::testing
