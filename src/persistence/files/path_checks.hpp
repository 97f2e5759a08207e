// Paths and names that come from outside (arguments, stored files) may hold a NUL byte. The
// system calls would cut them there and act on another file, so they are refused where they
// enter and again by every function of the file layer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

bool holds_nul(std::string_view text);

// "The path “a.png\0.jpg” holds a NUL byte, which no file or folder name may contain."
// `what` names the text ("path", "file name", "folder name").
std::string nul_refusal_text(std::string_view what, std::string_view text);

// Nothing when the text holds no NUL byte; else the refusal sentence above.
Result<void> refuse_nul(std::string_view what, std::string_view text);
Result<void> refuse_nul(const std::filesystem::path& path);

// Two paths compared as paths, component by component: "/" and "\" both separate, repeated
// separators, a trailing separator and "." in the middle do not count, ".." is an ordinary
// component, a drive letter is compared without regard to case and everything else exactly.
bool same_path_by_components(std::string_view a, std::string_view b);

}  // namespace sorvel::persistence
