// What long World lists cost: a list that claims many elements of which each fails gets no more
// room before its first element is read than the same elements under a key the World skips, and
// many far eras are paired for a save in room that grows with them, not with every pair of them.
// Measured as the peak memory of a child process that does only that work; the pairing's time as
// the far days' decimals it works out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/text.hpp"
#include "model/world/far_days.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// The peak memory of `work` in a child, beyond what the child held when it began: the peak is
// set back to the present first, so what the parent once held does not count.
long peak_growth_kib(const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    long growth = -1;
    if (std::ofstream("/proc/self/clear_refs") << "5") {
      const long before = status_kib("VmHWM");
      work();
      growth = status_kib("VmHWM") - before;
    }
    [[maybe_unused]] auto written = write(fds[1], &growth, sizeof growth);
    _exit(0);
  }
  close(fds[1]);
  long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

std::string list_of(std::string_view key, std::string_view element, std::size_t count) {
  std::string text = "{\"" + std::string(key) + "\":[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += element;
  }
  text += "]";
  // Past the size from which the text reader shares a long list between threads.
  text.append(std::size_t{2} << 20, ' ');
  return text + "}";
}

json::Value parsed(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok());
  return v ? std::move(v).value() : json::Value();
}

TEST(WorldListMemory, AListOfFailingElementsCostsNoMoreThanTheSameUnderAnUnknownKey) {
  constexpr std::size_t kCount = 200000;
  constexpr long kSlackKib = 16 * 1024;
  // The value roads parse in the parent and measure only the conversion in the child.
  const auto measure = [&](const std::string& text, bool value_road, bool owned) {
    if (!value_road) return peak_growth_kib([&] { (void)world_from_json_text(text); });
    json::Value v = parsed(text);
    if (owned) return peak_growth_kib([&] { (void)deserialize_world_value(std::move(v)); });
    return peak_growth_kib([&] { (void)deserialize_world_value_ref(v); });
  };
  const struct {
    const char* road;
    const char* element;
    bool value_road;
    bool owned;
  } cases[] = {
      {"text", "{}", false, false},           {"text", "null", false, false},
      {"parsed value", "null", true, false},  {"parsed value", "{}", true, false},
      {"consumed value", "null", true, true},
  };
  for (const auto& c : cases) {
    const long listed = measure(list_of("entities", c.element, kCount), c.value_road, c.owned);
    const long skipped = measure(list_of("notAWorldKey", c.element, kCount), c.value_road, c.owned);
    std::printf("%s road, %zu x %s: peak +%ld KiB under entities, +%ld KiB under an unknown key\n", c.road,
                kCount, c.element, listed, skipped);
    ASSERT_GE(listed, 0) << "the peak memory could not be read";
    ASSERT_GE(skipped, 0);
    EXPECT_LT(listed, skipped + kSlackKib) << c.road << " road, " << c.element;
  }
}

// A calendar of many eras past 2^53 is saved from the window as often as the World: pairing the
// eras sent with the stored ones costs about the eras themselves, never a table of every pair.
TEST(WorldListMemory, PairingManyFarErasCostsAboutTheErasNotEveryPair) {
  constexpr long kMostKib = 64 * 1024;
  // Starts apart by more than a double's step there, each reaching the window as its own number;
  // or one start shared by all, which the window sends as one number for every era.
  for (const auto& [count, step] : {std::pair<std::size_t, std::int64_t>{12000, 512}, {4000, 0}}) {
    std::vector<Era> stored(count);
    for (std::size_t i = 0; i < count; ++i) {
      stored[i].name = "Age " + std::to_string(i);
      stored[i].starts_on_day = (std::int64_t{1} << 60) + static_cast<std::int64_t>(i) * step;
    }
    std::vector<SentEra> sent;
    for (const Era& era : stored)
      sent.push_back({era.name, static_cast<WindowNumber>(static_cast<double>(era.starts_on_day))});
    std::vector<std::optional<std::size_t>> matched;
    const long growth = peak_growth_kib([&] { matched = stored_eras_of(sent, stored); });
    std::printf("%zu far eras %s: peak +%ld KiB\n", count, step ? "apart" : "sharing one start", growth);
    ASSERT_GE(growth, 0) << "the peak memory could not be read";
    EXPECT_LT(growth, kMostKib) << count << " eras";
    matched = stored_eras_of(sent, stored);
    for (std::size_t i = 0; i < count; i += 997) EXPECT_EQ(matched[i], i) << count << " eras";
  }
}

// Far eras whose starts the window was never given, as when the World changed on disk after it
// was opened, are each looked up among the stored eras of their own double: trying each against
// every stored era held the storage lock for most of a minute on a save of thirty thousand.
TEST(WorldListMemory, FarErasChangedOnDiskAreNotEachTriedAgainstEveryStoredOne) {
  constexpr std::size_t kCount = 30000;
  std::vector<Era> stored(kCount);
  std::vector<SentEra> sent;
  for (std::size_t i = 0; i < kCount; ++i) {
    stored[i].name = "Age " + std::to_string(i);
    stored[i].starts_on_day = (std::int64_t{1} << 62) + static_cast<std::int64_t>(i << 20);
  }
  // Every third era as the window was given it, the others moved far from every stored start.
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::int64_t day = stored[i].starts_on_day + (i % 3 ? std::int64_t{1} << 40 : 0);
    sent.push_back({stored[i].name, static_cast<WindowNumber>(static_cast<double>(day))});
  }
  const std::uint64_t before = far_decimals_read();
  const auto matched = stored_eras_of(sent, stored);
  EXPECT_LE(far_decimals_read() - before, 2 * kCount);
  for (std::size_t i = 0; i < kCount; ++i)
    ASSERT_EQ(matched[i], i % 3 ? std::nullopt : std::optional(i)) << "era " << i;
}

}  // namespace
}  // namespace sorvel::model
