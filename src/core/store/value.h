#pragma once
// How a field value maps between JSON (how it travels) and SQL (how it is stored), and its
// normal form: the JSON the stored value reads back as, with whole reals below 9e15 in
// magnitude as integers. Field writes compare, store and log values in normal form.

#include "core/base/json.h"
#include "core/store/sqlite.h"

namespace brindo {

// null -> NULL; true/false -> 1/0; an integer in the signed 64-bit range -> INTEGER; a larger
// non-negative integer -> REAL (nearest double); any other number -> REAL; text -> TEXT; an
// array or object -> TEXT holding its compact JSON.
SqlValue json_to_sql(const Json& value);

// NULL -> null; INTEGER -> integer; REAL -> number (null when not finite); TEXT -> text with
// invalid UTF-8 replaced by U+FFFD; BLOB -> null.
Json sql_to_json(const SqlValue& value);

// As sql_to_json, but a REAL without fractional part and below 9e15 in magnitude becomes an
// integer.
Json sql_to_normal_json(const SqlValue& value);

// The normal form of a JSON value: sql_to_normal_json(json_to_sql(value)). So true -> 1,
// 3.0 -> 3, 2.5 -> 2.5, [1] -> "[1]".
Json normal_form(const Json& value);

}  // namespace brindo
