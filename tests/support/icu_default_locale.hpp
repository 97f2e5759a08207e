// ICU's default locale for a stretch of a test, for code that must answer the same whatever the
// user's locale is.
#pragma once

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <utility>

namespace sorvel::test_support {

// Runs `f` with ICU's default locale set to `locale` and returns what it returns; the locale from
// before is back once `f` is done, so what the test then compares is read in the usual one.
template <class F>
decltype(auto) with_icu_default_locale(const icu::Locale& locale, F&& f) {
  struct Restore {
    icu::Locale before = icu::Locale::getDefault();
    ~Restore() {
      UErrorCode status = U_ZERO_ERROR;
      icu::Locale::setDefault(before, status);
    }
  } restore;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(locale, status);
  EXPECT_TRUE(U_SUCCESS(status)) << "ICU took no default locale " << locale.getName();
  return std::forward<F>(f)();
}

}  // namespace sorvel::test_support
