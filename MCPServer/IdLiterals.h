#pragma once

#include "Server.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperline::mcp {

// The ids of requests exactly as the client wrote them, where a parsed number would not give them
// back: an integer beyond 64 bits, or any number with a fraction or an exponent.
namespace IdLiterals {

// For a message that is one object, one entry; for a batch, one entry per element in order. An entry
// holds the text of the element's "id" member when it is such a number, else none.
std::vector<std::optional<std::string>> of(std::string_view message);

// The reply as compact JSON, with its "id" written as `literal` when one is given.
std::string compact(const Json& reply, const std::optional<std::string>& literal);

} // namespace IdLiterals

} // namespace vesperline::mcp
