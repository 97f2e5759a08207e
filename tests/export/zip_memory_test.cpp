// The archive's side-by-side compression while memory runs out on the calling thread: whichever
// of its allocations fails, the failure comes out of the call, or every entry is packed as one
// at a time would pack it; the program goes on. (Before, memory running out on the caller while
// helper threads ran, in starting one or in its own share of the work, ended it.)
// Its own program, with the failing allocator of tests/support.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/archive/zip_writer.hpp"
#include "tests/support/failing_allocation.hpp"

namespace sorvel::archive {
namespace {

using test_support::call_with_allocation_failing;

TEST(ZipMemory, EntriesPackWholeOrTheFailureComesOut) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i)
    texts.push_back(std::string(static_cast<std::size_t>(500 + 37 * i), 'a' + i % 26));
  std::vector<std::pair<std::string, std::string_view>> entries;
  for (std::size_t i = 0; i < texts.size(); ++i) entries.emplace_back("c" + std::to_string(i), texts[i]);
  const std::vector<Result<std::string>> expected = ZipWriter::deflate_all(entries);
  bool failed_past_the_first = false;  // a failure after the first few allocations came out
  // Allocation k fails, for every k until a call makes k allocations or fewer.
  for (long k = 0;; ++k) {
    std::vector<Result<std::string>> packed;
    const auto [threw, reached] =
        call_with_allocation_failing(k, [&] { packed = ZipWriter::deflate_all(entries); });
    if (!threw) {
      ASSERT_EQ(packed.size(), entries.size()) << "allocation " << k;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_TRUE(packed[i]) << "allocation " << k << ", entry " << i;
        ASSERT_EQ(*packed[i], *expected[i]) << "allocation " << k << ", entry " << i;
      }
    }
    failed_past_the_first = failed_past_the_first || (threw && k >= 3);
    if (!reached) break;
  }
  EXPECT_TRUE(failed_past_the_first);
}

}  // namespace
}  // namespace sorvel::archive
