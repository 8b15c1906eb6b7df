/*
 * Checks the user's password with PAM: check starts a transaction with the first installed
 * service, and converse answers PAM's prompts from a Conversation holding the password. available
 * says whether a check could work, using the account state that readAccountState reads on a
 * detached thread into a shared future; each call waits for the pending read and starts the next.
 * The test constructor points both the service search and pam_start_confdir at one folder.
 */
#include "Platform/Linux/PamPasswordCheck.h"

#include "Platform/Linux/LoginAccount.h"

#include <security/pam_appl.h>

#include <filesystem>
#include <memory>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <string.h>

namespace vesperline::platform {

namespace {

// Lets converse give the password to the first hidden prompt only; answered records that it was
// given.
struct Conversation {
    const SecretBuffer* password = nullptr;
    bool answered = false;
};

// Used on failure paths, where PAM does not take the replies: each answer is wiped before it is
// freed.
void dropResponses(pam_response* responses, int count) {
    for (int i = 0; i < count; ++i) {
        if (responses[i].resp) {
            explicit_bzero(responses[i].resp, std::strlen(responses[i].resp));
            std::free(responses[i].resp);
        }
    }
    std::free(responses);
}

// PAM frees the responses (and the modules wipe the password they were given).
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    auto* conversation = static_cast<Conversation*>(data);
    // PAM_MAX_NUM_MSG bounds the allocation below; a zero or negative count has nothing to answer.
    if (count <= 0 || count > PAM_MAX_NUM_MSG) {
        return PAM_CONV_ERR;
    }
    // Zeroed, so replies to messages that need none keep a null resp, which dropResponses skips.
    auto* replies = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (!replies) {
        return PAM_BUF_ERR;
    }
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF: {
            // A second hidden prompt would need a second secret, so the whole conversation fails.
            if (conversation->answered) {
                dropResponses(replies, count);
                return PAM_CONV_ERR;
            }
            const SecretBuffer& password = *conversation->password;
            replies[i].resp = static_cast<char*>(std::malloc(password.size() + 1));
            if (!replies[i].resp) {
                dropResponses(replies, count);
                return PAM_BUF_ERR;
            }
            std::memcpy(replies[i].resp, password.data(), password.size() + 1);
            conversation->answered = true;
            break;
        }
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        // Visible prompts (PAM_PROMPT_ECHO_ON) and unknown styles cannot be answered and fail the
        // conversation.
        default:
            dropResponses(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

} // namespace

PamPasswordCheck::PamPasswordCheck()
    // Where Linux-PAM looks for service files, in its order.
    : searchedDirectories_{"/etc/pam.d", "/usr/lib/pam.d"}, account_(&AccountPassword::of),
      user_(LoginAccount::name()) {
    readAccountState();
}

PamPasswordCheck::PamPasswordCheck(std::string configDirectory, AccountReader account)
    : configDirectory_(configDirectory), searchedDirectories_{std::move(configDirectory)},
      account_(std::move(account)), user_(LoginAccount::name()) {
    readAccountState();
}

void PamPasswordCheck::readAccountState() {
    auto state = std::make_shared<std::promise<AccountPassword::State>>();
    accountState_ = state->get_future().share();
    if (user_.empty()) {
        state->set_value(AccountPassword::State::unknown);
        return;
    }
    // Detached: a program that ends meanwhile does not wait for the account to be read.
    std::thread([state, account = account_, user = user_] {
        try {
            state->set_value(account(user));
        } catch (...) {
            state->set_value(AccountPassword::State::unknown);
        }
    }).detach();
}

std::optional<std::string> PamPasswordCheck::service() const {
    for (const char* name : {ownService, defaultService}) {
        for (const std::string& directory : searchedDirectories_) {
            std::error_code error;
            // The error_code overload makes an unreadable path count as absent instead of
            // throwing. Example: with no vesperline file in either folder but /usr/lib/pam.d/other
            // present, the result is other.
            if (std::filesystem::is_regular_file(std::filesystem::path(directory) / name, error)) {
                return name;
            }
        }
    }
    return std::nullopt;
}

bool PamPasswordCheck::available() {
    if (user_.empty() || !service()) {
        return false;
    }
    // Blocks until the read started earlier is done, then starts a fresh one for the next call;
    // unknown counts as available.
    const AccountPassword::State state = accountState_.get();
    readAccountState();
    return state != AccountPassword::State::locked && state != AccountPassword::State::empty;
}

PasswordCheck::Verdict PamPasswordCheck::check(const SecretBuffer& password) {
    const std::optional<std::string> name = service();
    if (user_.empty() || !name) {
        return {Verdict::Kind::failed, "Password check failed: no PAM service and user"};
    }
    Conversation conversation{&password};
    const pam_conv conv{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    int status = configDirectory_ ? pam_start_confdir(name->c_str(), user_.c_str(), &conv,
                                                      configDirectory_->c_str(), &handle)
                                  : pam_start(name->c_str(), user_.c_str(), &conv, &handle);
    if (status != PAM_SUCCESS) {
        return {Verdict::Kind::failed, std::string("PAM start failed: ") + pam_strerror(handle, status)};
    }
    status = pam_authenticate(handle, 0);
    Verdict verdict;
    switch (status) {
    case PAM_SUCCESS:
        verdict.kind = Verdict::Kind::accepted;
        break;
    case PAM_AUTH_ERR:
    case PAM_CRED_INSUFFICIENT:
    case PAM_MAXTRIES:
        verdict.kind = Verdict::Kind::refused;
        break;
    case PAM_AUTHINFO_UNAVAIL:
    case PAM_USER_UNKNOWN:
        verdict.kind = Verdict::Kind::unavailable;
        verdict.failure =
            std::string("Password check found nothing to check against: ") + pam_strerror(handle, status);
        break;
    // Other statuses keep the kind a default Verdict has and carry PAM's message.
    default:
        verdict.failure = std::string("Password check failed: ") + pam_strerror(handle, status);
        break;
    }
    // pam_end gets the last status so the modules' cleanup sees how the transaction ended.
    pam_end(handle, status);
    return verdict;
}

} // namespace vesperline::platform
