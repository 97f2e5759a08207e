/*
 * Checks the command table and the lookup by name against each other. The first test walks the
 * whole table and looks each name up again, the second pins the kind of a few commands, and the
 * last shows that find_command wants the exact name, with no trimming or case folding. The totals
 * are fixed numbers, so adding or removing a command means changing them here.
 */
#include "src/app/command_table.hpp"

#include <gtest/gtest.h>

#include <set>

namespace sorvel::app {
namespace {

TEST(CommandTable, HoldsEveryCommandOnceWithItsKind) {
  std::size_t asynchronous = 0, synchronous = 0, inline_ = 0;
  std::set<std::string_view> names;
  for (const auto& entry : command_table()) {
    names.insert(entry.name);
    asynchronous += entry.kind == CommandKind::Asynchronous;
    synchronous += entry.kind == CommandKind::Synchronous;
    inline_ += entry.kind == CommandKind::Inline;
    EXPECT_GE(entry.name.size(), 8u) << entry.name;
    EXPECT_LE(entry.name.size(), 34u) << entry.name;
    for (char c : entry.name)
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << entry.name;
    auto found = find_command(entry.name);
    ASSERT_TRUE(found) << entry.name;
    EXPECT_EQ(command_table()[*found].name, entry.name);
  }
  // A name listed twice would leave this set smaller than the three totals together: 379 + 24 + 3
  // = 406.
  EXPECT_EQ(names.size(), 406u);
  EXPECT_EQ(asynchronous, 379u);
  EXPECT_FALSE(find_command("cloud_book_series"));
  EXPECT_FALSE(find_command("cloud_book_state"));
  EXPECT_EQ(synchronous, 24u);
  EXPECT_EQ(inline_, 3u);
}

TEST(CommandTable, KindsOfTheShellsOwnCommands) {
  // Only for names in the table, because the lookup's result is dereferenced without a check.
  auto kind = [](std::string_view name) { return command_table()[*find_command(name)].kind; };
  EXPECT_EQ(kind("desktop_update_supported"), CommandKind::Inline);
  EXPECT_EQ(kind("interface_zoom_supported"), CommandKind::Inline);
  EXPECT_EQ(kind("native_export_event"), CommandKind::Inline);
  EXPECT_EQ(kind("set_interface_zoom"), CommandKind::Synchronous);
  EXPECT_EQ(kind("world_speech_job_state"), CommandKind::Synchronous);
  EXPECT_EQ(kind("confirm_app_exit"), CommandKind::Asynchronous);
  EXPECT_EQ(kind("native_open_files"), CommandKind::Asynchronous);
}

TEST(CommandTable, NearMissesAreUnknown) {
  // The last name is given its length, 11, so that the NUL after the ten letters of export_pdf
  // stays part of it.
  for (std::string_view name : std::initializer_list<std::string_view>{
           "", "Desk_set", "DESK_SET", " desk_set", "desk_set ", "deskset", "desk__set", "_desk_set",
           "desk_set_", "desk_se", "desk_set_start", "desk_set_start_clean_", "backup_run_projects",
           "print_spec_liv", "shelf_statuse", "export_pdf\n", std::string_view("export_pdf\0", 11)}) {
    EXPECT_FALSE(find_command(name)) << '"' << name << '"';
  }
  for (std::string_view name : {"desk_set", "desk_set_start_clean", "backup_run", "backup_run_project",
                                "print_spec", "print_spec_live", "shelf_status", "shelf_statuses"}) {
    EXPECT_TRUE(find_command(name)) << name;
  }
}

}  // namespace
}  // namespace sorvel::app
