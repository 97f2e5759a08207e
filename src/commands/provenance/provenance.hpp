// The authorship ledger of a book: status, chain check, export, recording, switches, merging
// other copies, and the certificate with its QR code.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_provenance_commands(app::AppContext& app);

}  // namespace sorvel::commands
