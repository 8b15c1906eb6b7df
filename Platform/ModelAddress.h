#pragma once

#include "Platform/LanguageModel.h"

#include <string>
#include <variant>

// The address of a language model's server, as the environment or the user names it. Only this
// computer is ever contacted: "http://" with "localhost", an address of 127.0.0.0/8 or ::1, an optional
// port (80 without) and path; a trailing "/v1" is accepted.
namespace vesperline::platform::ModelAddress {

// The canonical base address ("http://127.0.0.1:8080", no trailing '/'), or why `address` cannot be
// used: `notConfigured` for blank text or one that is no such address, `notLocal` for a host that is
// not this computer. A host given as an IP address comes back in its canonical form, so whoever
// connects reads the same host as this check.
std::variant<std::string, LanguageModel::Unavailability> parse(const std::string& address);

} // namespace vesperline::platform::ModelAddress
