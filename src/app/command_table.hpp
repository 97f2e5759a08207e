// The command table: every name the front end may call, with its kind. Fixed at build
// time; nothing is added or removed at run time. Handlers are attached separately
// (see src/app/command_registry.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace sorvel::app {

enum class CommandKind {
  Asynchronous,  // runs as a detached task on the runtime; the dispatcher returns at once
  Synchronous,   // runs to completion on the thread that delivered the call
  Inline,        // answered by the dispatcher itself, on the delivering thread
};

struct CommandInfo {
  std::string_view name;
  CommandKind kind;
  std::string_view owner;  // the feature that answers it
  // The answer is raw bytes, not JSON text: the window hands them to the page as bytes.
  bool answers_bytes = false;
};

// True for a known command whose answer is raw bytes.
bool answers_bytes(std::string_view name);

inline constexpr std::size_t command_count = 406;

// All commands, sorted by name (byte order).
std::span<const CommandInfo, command_count> command_table();

// The index of `name` in command_table(), compared as bytes: no trimming, no case
// folding, no prefixes. Absent for an unknown name.
std::optional<std::size_t> find_command(std::string_view name);

}  // namespace sorvel::app
