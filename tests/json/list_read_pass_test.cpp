// A list of records is read element by element on the caller's thread, each element once, from
// JSON text and from a parsed value alike, also when a late element fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::testrec {

// A record that notes each time one of it has been read, and on which thread.
struct Counted {
  std::string id;
  std::string pad;
};
SORVEL_JSON_RECORD(Counted);

namespace {

std::atomic<std::size_t> g_reads{0};
std::atomic<std::size_t> g_reads_elsewhere{0};
std::thread::id g_reader;

Result<void> noted(Counted&) {
  ++g_reads;
  if (std::this_thread::get_id() != g_reader) ++g_reads_elsewhere;
  return {};
}

constexpr json::RecordOptions counted_options() {
  json::RecordOptions o;
  o.check = json::check<&noted>();
  return o;
}

}  // namespace

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(Counted, "Counted", counted_options(), j::field<&Counted::id>("id"),
                         j::field<&Counted::pad>("pad", j::defaulted));

namespace {

// Over a mebibyte of text in some thousands of elements; the last one, when `failing`, has no id.
std::string long_list(bool failing) {
  const std::string pad(200, 'x');
  std::string text = "[";
  for (int i = 0; i < 6000; ++i) {
    if (i) text += ',';
    const bool last = i == 5999;
    text += (failing && last) ? R"({"pad":")" + pad + "\"}"
                              : R"({"id":"e)" + std::to_string(i) + R"(","pad":")" + pad + "\"}";
  }
  return text + "]";
}

void start() {
  g_reader = std::this_thread::get_id();
  g_reads = 0;
  g_reads_elsewhere = 0;
}

TEST(ListReading, ReadsEachElementOnceOnTheCallersThread) {
  const std::string good = long_list(false), bad = long_list(true);
  ASSERT_GT(good.size(), std::size_t{1} << 20);

  start();
  auto from_text = j::read_text<std::vector<Counted>>(good);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(g_reads.load(), 6000u);
  EXPECT_EQ(g_reads_elsewhere.load(), 0u);

  start();
  auto failed_text = j::read_text<std::vector<Counted>>(bad);
  ASSERT_FALSE(failed_text);
  EXPECT_EQ(failed_text.error().rfind("missing field `id` at line 1 column ", 0), 0u) << failed_text.error();
  EXPECT_EQ(g_reads.load(), 5999u);
  EXPECT_EQ(g_reads_elsewhere.load(), 0u);

  const j::Value parsed = *j::parse(good);
  start();
  auto from_value = j::read_value<std::vector<Counted>>(parsed);
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(g_reads.load(), 6000u);
  EXPECT_EQ(g_reads_elsewhere.load(), 0u);

  start();
  auto taken = j::take_value<std::vector<Counted>>(j::Value(*j::parse(bad)));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "missing field `id`");
  EXPECT_EQ(g_reads.load(), 5999u);
  EXPECT_EQ(g_reads_elsewhere.load(), 0u);
}

}  // namespace
}  // namespace sorvel::testrec
