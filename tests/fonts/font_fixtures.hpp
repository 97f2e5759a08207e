// Faces the font tests use: Debian's DejaVu and Noto files (scripts/deps/fonts.txt).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts::test {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline const std::string kNotoNaskhArabic = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
inline const std::string kNotoDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
inline const std::string kNotoHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";

inline FacePtr load_face(const std::string& path) {
  auto face = LoadedFace::from_file(path);
  EXPECT_TRUE(face.ok()) << (face.ok() ? "" : face.error());
  return face.ok() ? face.value() : nullptr;
}

// The standard output of a shell command (the outside tools the oracle tests consult).
inline std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace sorvel::fonts::test
