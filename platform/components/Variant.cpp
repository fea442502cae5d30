/*
 * Each conversion accepts its own type and a few related ones; anything else, monostate included,
 * gives zero, false or an empty string.
 */
#include "platform/components/Variant.h"

namespace platform {

bool VariantToBool(const Variant& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i = std::get_if<std::int32_t>(&value)) return *i != 0;
  return false;
}

std::int32_t VariantToInt(const Variant& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
  // static_cast narrows a 64-bit value outside the 32-bit range rather than clamping it.
  if (const auto* l = std::get_if<std::int64_t>(&value)) return static_cast<std::int32_t>(*l);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}

std::int64_t VariantToInt64(const Variant& value) {
  if (const auto* l = std::get_if<std::int64_t>(&value)) return *l;
  // Falls back to VariantToInt, so a bool gives 0 or 1.
  return VariantToInt(value);
}

float VariantToFloat(const Variant& value) {
  if (const auto* f = std::get_if<float>(&value)) return *f;
  // A bool or a 64-bit integer gives 0.0f here.
  if (const auto* i = std::get_if<std::int32_t>(&value)) return static_cast<float>(*i);
  return 0.0f;
}

std::string VariantToString(const Variant& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return {};
}

}  // namespace platform
