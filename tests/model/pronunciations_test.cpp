/*
 * Reads pronunciation lists from JSON text and compares either the compact form written back or
 * the refusal with its column, then pins the indented form of a list built in memory.
 */
#include "model/book/pronunciations.hpp"

#include <gtest/gtest.h>

namespace sorvel::model {
namespace {

// Folds success and failure into one string so that a single table can hold both outcomes.
std::string read_and_write(std::string_view text) {
  auto r = json::read_record<PronunciationFile>(text);
  return r ? json::write_compact(*r) : "error: " + r.error();
}

TEST(PronunciationFile, ReadAsStoredAndWrittenBack) {
  // Columns count from 1 and mark where reading stopped. The second `version` key ends at column
  // 22, so a duplicate is refused at its key, before its value; a missing field shows at the
  // closing brace, column 14.
  const std::pair<std::string_view, std::string> cases[] = {
      // Order, duplicates, blank texts and any version survive; null and absent ipa are left out.
      {R"({"version":7,"entries":[{"term":"b","phonetic":" ","ipa":null},{"term":"a","phonetic":"ay","ipa":""},{"term":"a ","phonetic":"x","note":1}]})",
       R"({"version":7,"entries":[{"term":"b","phonetic":" "},{"term":"a","phonetic":"ay","ipa":""},{"term":"a ","phonetic":"x"}]})"},
      {R"([1,[["Ann","ahn",null],["Zoe","zo-ee","z\u0259\u028ai"]]])",
       R"({"version":1,"entries":[{"term":"Ann","phonetic":"ahn"},{"term":"Zoe","phonetic":"zo-ee","ipa":"zəʊi"}]})"},
      {R"({"entries":[]})", "error: missing field `version` at line 1 column 14"},
      {R"({"version":1,"entries":[["Ann","ahn"]]})",
       "error: invalid length 2, expected struct PronunciationEntry with 3 elements at line 1 column 37"},
      {R"({"version":1,"version":2,"entries":[]})", "error: duplicate field `version` at line 1 column 22"},
      {R"({"version":-1,"entries":[]})",
       "error: invalid value: integer `-1`, expected u32 at line 1 column 13"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_and_write(text), expected) << text;
}

TEST(PronunciationFile, StoredFormIsIndentedWithoutFinalNewline) {
  // The version is not set here, so the 1 in the output is the default of a fresh file.
  PronunciationFile file;
  file.entries.push_back({"Ann", "ahn", std::nullopt});
  EXPECT_EQ(json::write_pretty(file),
            "{\n  \"version\": 1,\n  \"entries\": [\n    {\n      \"term\": \"Ann\",\n"
            "      \"phonetic\": \"ahn\"\n    }\n  ]\n}");
}

}  // namespace
}  // namespace sorvel::model
