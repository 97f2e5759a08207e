// Opening libraries on first use: the first name of a list that loads, every function or none,
// the reason of a failure, and a table loaded once (tried again after a load that throws). The C
// maths library stands in for the real ones.
#include "src/platform/shared_libraries.hpp"

#include <gtest/gtest.h>

#include <new>

namespace sorvel::platform {
namespace {

using Maths = double (*)(double);

TEST(SharedLibraries, OpensTheFirstNameThatLoadsAndFillsEverySlot) {
  Maths cosine = nullptr;
  Maths square_root = nullptr;
  auto failure = load_functions({"libsorvel-missing.so.0", "libm.so.6"},
                                {function_slot("cos", cosine), function_slot("sqrt", square_root)});
  ASSERT_FALSE(failure) << failure->reason;
  ASSERT_TRUE(cosine && square_root);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(square_root(9.0), 3.0);
}

TEST(SharedLibraries, AMissingFunctionLeavesEverySlotEmptyAndIsNamed) {
  Maths cosine = nullptr;
  Maths missing = nullptr;
  Maths sine = nullptr;
  auto failure = load_functions(
      {"libm.so.6"},
      {function_slot("cos", cosine), function_slot("sorvel_missing", missing), function_slot("sin", sine)});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, LoadFailure::Step::Find);
  EXPECT_EQ(failure->reason, "sorvel_missing");
  EXPECT_EQ(cosine, nullptr);
  EXPECT_EQ(sine, nullptr);
}

TEST(SharedLibraries, ALibraryThatCannotBeOpenedGivesTheLoadersReasonForEachName) {
  Maths cosine = nullptr;
  auto failure =
      load_functions({"libsorvel-missing.so.0", "libsorvel-absent.so.1"}, {function_slot("cos", cosine)});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, LoadFailure::Step::Open);
  const auto first = failure->reason.find("libsorvel-missing.so.0");
  const auto separator = failure->reason.find("; ");
  const auto second = failure->reason.find("libsorvel-absent.so.1");
  EXPECT_TRUE(first < separator && separator < second) << failure->reason;
  EXPECT_EQ(cosine, nullptr);
}

struct Counted {
  Maths cosine = nullptr;
};
int loads = 0;

Result<void> load_missing(Counted& table) {
  ++loads;
  if (load_functions({"libsorvel-missing.so.0"}, {function_slot("cos", table.cosine)}))
    return make_error("The maths library could not be loaded.");
  return {};
}

constinit LazyLibrary<Counted> missing_library{load_missing};

TEST(SharedLibraries, ALazyTableLoadsOnceAndKeepsItsProblem) {
  EXPECT_EQ(missing_library.functions(), nullptr);
  EXPECT_EQ(missing_library.functions(), nullptr);
  EXPECT_EQ(missing_library.problem(), "The maths library could not be loaded.");
  EXPECT_EQ(loads, 1);
}

int throwing_loads = 0;

Result<void> load_after_a_throw(Counted&) {
  if (++throwing_loads == 1) throw std::bad_alloc();
  return {};
}

constinit LazyLibrary<Counted> throwing_library{load_after_a_throw};

// Memory running out in a load leaves the table unloaded, not failed: the next call loads it.
TEST(SharedLibraries, ALoadThatThrowsIsTriedAgainByTheNextCall) {
  EXPECT_THROW(throwing_library.functions(), std::bad_alloc);
  EXPECT_NE(throwing_library.functions(), nullptr);
  EXPECT_NE(throwing_library.functions(), nullptr);
  EXPECT_EQ(throwing_loads, 2);
}

}  // namespace
}  // namespace sorvel::platform
