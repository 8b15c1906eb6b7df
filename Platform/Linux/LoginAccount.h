#pragma once

#include <string>

namespace vesperline::platform::LoginAccount {

// The login name of the account this process runs as, or empty where the system does not know it.
std::string name();

} // namespace vesperline::platform::LoginAccount
