// Pretty text of a book or World document that may carry a branch identity.
//
// A parsed JSON value keeps object keys in byte order, which would show the identity as
// baseBookId, baseWorldId, id, name. The identity record has an order of its own (id, name,
// baseBookId, baseWorldId), and every document that carries it is written in that order: the
// World at its top level, a book (or draft) under "metadata".
#pragma once

#include <string>

#include "json/value.hpp"

namespace sorvel::model {

// The pretty text of `document` with each "experimentalBranch" identity (top level, and under
// "metadata") in record order. The identity members are reordered only while the text is
// written; `document` is left as it was given.
std::string write_branch_document_json(json::Value& document);

}  // namespace sorvel::model
