// A locale of the C library for one test, compiled from the locales package into a folder of the
// test's own, so that a test can run under a user's locale the machine may not have installed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace sorvel::test_support {

// Sets the locale `name` ("tr_TR") in UTF-8 while it lives, then puts the "C" locale back.
// `error` says what went wrong, and is empty once the locale is set.
class CompiledLocale {
 public:
  explicit CompiledLocale(const std::string& name) {
    const std::string folder = ::testing::TempDir() + "/" + name + "-locales";
    const std::string compile = "mkdir -p '" + folder + "' && localedef -i " + name + " -f UTF-8 '" + folder +
                                "/" + name + ".UTF-8' 2>/dev/null";
    if (std::system(compile.c_str()) != 0) {
      error_ = "localedef could not compile " + name;
      return;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, (name + ".UTF-8").c_str()) == nullptr) error_ = "no locale " + name + ".UTF-8";
  }
  ~CompiledLocale() {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
  CompiledLocale(const CompiledLocale&) = delete;
  CompiledLocale& operator=(const CompiledLocale&) = delete;

  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

}  // namespace sorvel::test_support
