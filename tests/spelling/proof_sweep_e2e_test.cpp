// The proofing sweep through `sorvel invoke` on a chapter that repeats one fault millions of
// times: it answers under a memory limit, with the findings it lists bounded and the rest counted.
#include <gtest/gtest.h>

#include <string>

#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

class ProofSweepInvoke : public InvokeTest {};

TEST_F(ProofSweepInvoke, AChapterOfFiveMegabytesOfApostrophesIsProofedWithinAGigabyte) {
  ASSERT_EQ(invoke("create_sample_project", "{}").status, 0);
  std::filesystem::path project;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "home"))
    if (entry.path().extension() == ".bookproj") project = entry.path();
  std::string book = slurp(project / "book.json");
  const auto text = book.find("\"text\": \"");
  ASSERT_NE(text, std::string::npos);
  book.insert(text + 9, std::string(5'000'000, '\''));

  address_space_limit_ = 1ull << 30;
  auto swept = invoke("proof_sweep", "{\"book\":" + book + "}");
  ASSERT_EQ(swept.status, 0) << swept.err;
  EXPECT_LT(swept.out.size(), 2'000'000u);
  const json::Value findings = swept.value();
  std::size_t quotes = 0;
  std::string counted;
  for (const auto& f : findings.as_array()) {
    if (f["ruleId"].as_string() != "straight_quotes") continue;
    ++quotes;
    if (!f.find("replacement")) counted = f["message"].as_string();
  }
  EXPECT_EQ(quotes, 1001u);
  EXPECT_EQ(counted.rfind("4,999,", 0), 0u) << counted;
}

}  // namespace
}  // namespace sorvel::test_support
