// What a shell command prints on its standard output, for the tests that ask outside tools
// (pdftotext, qpdf, pdftoppm) to judge a file, and a page rendered by pdftoppm.
#pragma once

#include <cstdio>
#include <string>

namespace sorvel::test_support {

// The command's standard output; its errors are dropped, and "" when it cannot be started.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// A script of the tests' own oracles, run by Debian's python3 with its arguments: what it prints,
// or "" when it cannot be started or exits with an error (a half-written answer is never judged).
inline std::string run_python_script(const std::string& script, const std::string& arguments) {
  std::string out;
  FILE* pipe = ::popen(("/usr/bin/python3 '" + script + "' " + arguments).c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (::pclose(pipe) != 0) return {};
  return out;
}

// One page of a PDF as pdftoppm renders it: 8-bit RGB rows, top to bottom.
struct RenderedPage {
  std::size_t width = 0, height = 0;
  std::string pixels;
  const unsigned char* at(std::size_t x, std::size_t y) const {
    return reinterpret_cast<const unsigned char*>(pixels.data()) + (y * width + x) * 3;
  }
};

// The page (from 1) at the resolution; empty when it cannot be rendered.
inline RenderedPage rendered_page(const std::string& pdf, int page, int dpi) {
  const std::string p = std::to_string(page);
  const std::string ppm =
      run("pdftoppm -r " + std::to_string(dpi) + " -f " + p + " -l " + p + " '" + pdf + "'");
  RenderedPage out;
  std::size_t max = 0;
  int header = 0;
  if (std::sscanf(ppm.c_str(), "P6 %zu %zu %zu%n", &out.width, &out.height, &max, &header) != 3) return {};
  out.pixels = ppm.substr(static_cast<std::size_t>(header) + 1);
  if (out.pixels.size() < out.width * out.height * 3) return {};
  return out;
}

}  // namespace sorvel::test_support
