#pragma once
// The numbers in a request's arguments, as the handlers take them: a number
// out of its range, of another type or with a fraction is refused with an
// error response, never converted into something the client did not ask for.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

struct BadArgument {
  std::string message;
};

// The integer named in object, or fallback when it is absent; throws
// BadArgument when it is there but no integer from min to max.
int64_t integer_argument(const nlohmann::json& object, const char* name, int64_t min, int64_t max,
                         int64_t fallback = 0);
