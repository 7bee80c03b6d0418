// A record's decoded fields as dump and diff write them: as text, and as
// JSON; and the record callback of the walks that only pass pages back.
#pragma once

#include <string>

#include "pnmodel/read/model_file.h"
#include "pnmodel/read/passed.h"
#include "pnmodel/write/json.h"

namespace pngen::pnmodel {

/// "1.5", "(0, 1, 2)", "[3, 4]", a title as a JSON string, raw bytes in hex.
std::string text_value(const FieldValue& f);
/// The field as a JSON value: integers whole, floats as the file's floats, points as {x, y, z}.
void json_value(JsonWriter& w, const FieldValue& f);
/// The record callback that only tells `passed` where the walk stands.
RecordFn walk_hook(const PassedFn& passed);

}  // namespace pngen::pnmodel
