// `narration.json` of a book project: loading never fails (no file, or a damaged one, gives the
// default record; a damaged file is first moved aside), and every change rereads the file under
// the storage lock, so two changes to one book never interleave.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/narration/narration_record.hpp"

namespace sorvel::persistence {

inline constexpr const char* kNarrationFileName = "narration.json";

model::NarrationFile load_narration_record(const std::filesystem::path& project);

// "Your narration record could not be saved: IO error: …" on failure; the old file stays whole.
Result<void> save_narration_record(const std::filesystem::path& project, const model::NarrationFile& record);

// Replaces the take of the same script (at its position) or appends one; answers the saved record.
Result<model::NarrationFile> put_narration_take(const std::filesystem::path& project,
                                                model::NarrationTake take);

// Replaces the take of the same id; "That recording is no longer in this book." when it is gone.
Result<model::NarrationFile> replace_narration_take(const std::filesystem::path& project,
                                                    model::NarrationTake take);

// Stores new settings; version and takes stay. Answers the record reread from disk.
Result<model::NarrationFile> set_narration_settings(const std::filesystem::path& project,
                                                    const model::NarrationSettings& settings);

// <project>/exports/narration; only the path, nothing is created.
std::filesystem::path narration_exports_folder(const std::filesystem::path& project);

// The record as the commands answer it: compact JSON text with the file's keys and order.
std::string narration_record_result(const model::NarrationFile& record);

}  // namespace sorvel::persistence
