#pragma once
// The values that dispatch calls and events carry: nothing, a truth value, a 32-bit integer, a
// 64-bit integer (window handles), a 4-byte float or a string (UTF-8; where the classic interface
// passes wide strings, the port passes UTF-8 and the conversion is the identity).
//
// Plain values only: no state, no threading rule.

#include <cstdint>
#include <string>
#include <variant>

namespace platform {

using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, std::string>;

// Conversions that the dispatch drivers use on results; a value of another type gives the
// type's zero (callers of a misbehaving object get a harmless value, never undefined behaviour).
bool VariantToBool(const Variant& value);
std::int32_t VariantToInt(const Variant& value);
std::int64_t VariantToInt64(const Variant& value);
float VariantToFloat(const Variant& value);
std::string VariantToString(const Variant& value);

}  // namespace platform
