// What an import from a Notion export tells the author before anything changes; the records are
// the World import reports of the model.
#pragma once

#include "model/world/results/import_reports.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"

namespace sorvel::persistence::notion {

using model::NotionImportReport;
using model::NotionPage;
using model::NotionTable;

}  // namespace sorvel::persistence::notion
