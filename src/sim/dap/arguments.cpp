/*
 * Takes one integer from a JSON object, with the fallback returned unchecked when it is absent.
 */
#include "sim/dap/arguments.h"

int64_t integer_argument(const nlohmann::json& object, const char* name, int64_t min, int64_t max,
                         int64_t fallback) {
  if (!object.is_object() || !object.contains(name)) return fallback;
  const nlohmann::json& value = object[name];
  bool fits = false;
  int64_t n = 0;
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    // Compared unsigned, so 2^63 against a max of 100 fails before the cast could turn it
    // negative.
    fits = u <= static_cast<uint64_t>(max);
    n = fits ? static_cast<int64_t>(u) : 0;
  } else if (value.is_number_integer()) {
    n = value.get<int64_t>();
    fits = n >= min && n <= max;
  }
  // The unsigned branch checked only max; a string, fraction or null left fits false.
  if (!fits || n < min)
    throw BadArgument{std::string(name) + " must be an integer from " + std::to_string(min) + " to " +
                      std::to_string(max)};
  return n;
}
