// The fuzz targets write only into their own temporary folder, which no recovery can be pending
// on; the real gate would pull in the whole project store.
#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {
Result<void> ensure_output_outside_pending_recovery(const std::filesystem::path&) { return {}; }
}  // namespace sorvel::persistence
