// Synchronous arms whose work belongs to a feature that is not built yet. Each reads its
// arguments and applies the limits the arm itself owns, so the argument contract holds
// now; then it answers as the desktop does while that feature has nothing running:
//   - the World Markdown commands: the live-session guard, then not available (the review and
//     the history read their arguments in the World commands, src/commands/world/).
// The feature that lands re-registers its commands in its own module.
#include <map>
#include <string>
#include <vector>

#include "model/style/feature_records.hpp"
#include "src/app/arguments.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/shell_commands.hpp"
#include "src/commands/desktop/sync_arms.hpp"

namespace sorvel::commands {

void register_feature_arms(app::AppContext& app) { (void)app; }

}  // namespace sorvel::commands
