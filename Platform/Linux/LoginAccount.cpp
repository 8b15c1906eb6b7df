/*
 * Finds the running user's login name through getpwuid_r; an error, a missing entry or one larger
 * than the 16384-byte buffer gives empty.
 */
#include "Platform/Linux/LoginAccount.h"

#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace vesperline::platform::LoginAccount {

std::string name() {
    std::vector<char> storage(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, storage.data(), storage.size(), &found) != 0 || !found) {
        return {};
    }
    return found->pw_name;
}

} // namespace vesperline::platform::LoginAccount
