// A long list of records is written as JSON text, or turned into a parsed value, in one pass on
// the caller's thread: every element is written once, the text into the one growing buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "json/record.hpp"

namespace sorvel::testrec {

// A record whose one field notes each time it is looked at for writing, and from which thread.
struct Watched {
  int n = 0;
};
SORVEL_JSON_RECORD(Watched);

namespace {

std::atomic<std::size_t> g_looks{0};
std::atomic<std::size_t> g_looks_elsewhere{0};
std::thread::id g_writer;

bool noted(const int&) {
  ++g_looks;
  if (std::this_thread::get_id() != g_writer) ++g_looks_elsewhere;
  return false;
}

}  // namespace

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(Watched, "Watched", j::RecordOptions{},
                         j::field<&Watched::n>("n", j::defaulted, j::omit_if<int, &noted>()));

namespace {

TEST(TextWriting, ALongListIsWrittenInOnePassOnTheCallersThread) {
  const std::vector<Watched> list(5000);
  for (const bool pretty : {false, true}) {
    g_writer = std::this_thread::get_id();
    g_looks = 0;
    g_looks_elsewhere = 0;
    const std::string text = pretty ? j::write_pretty(list) : j::write_compact(list);
    EXPECT_EQ(g_looks.load(), list.size()) << "pretty " << pretty;
    EXPECT_EQ(g_looks_elsewhere.load(), 0u) << "pretty " << pretty;
    EXPECT_EQ(text.substr(0, pretty ? 10 : 8), pretty ? "[\n  {\n    " : "[{\"n\":0}");
  }
}

TEST(ValueWriting, ALongListBecomesItsValueOnTheCallersThread) {
  const std::vector<Watched> list(5000);
  g_writer = std::this_thread::get_id();
  g_looks = 0;
  g_looks_elsewhere = 0;
  const j::Value value = j::to_value(list);
  EXPECT_EQ(g_looks.load(), list.size());
  EXPECT_EQ(g_looks_elsewhere.load(), 0u);
  ASSERT_TRUE(value.is_array());
  EXPECT_EQ(value.size(), list.size());
}

}  // namespace
}  // namespace sorvel::testrec
