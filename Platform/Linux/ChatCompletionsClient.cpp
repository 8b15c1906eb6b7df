/*
 * Talks to a chat completions server over plain HTTP with libcurl. named() picks the server: the
 * address in the environment wins over the one given to setNamedLocation, and with neither nothing
 * is configured. checkAvailability asks that server's /v1/models and keeps the confirmed Location
 * in found_; with nothing named, it probes the discovery ports and keeps what it finds only as a
 * proposal. respond then posts to /v1/chat/completions, taking found_'s model name when none was
 * named. found_ and the named fields are shared across threads under mutex_, and each transfer is
 * one blocking libcurl call that the stop token can end early.
 */
#include "Platform/Linux/ChatCompletionsClient.h"

#include "Platform/LanguageModelError.h"
#include "Platform/ModelAddress.h"
#include "Support/Graphemes.h"

#include <QString>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace vesperline::platform {

namespace {

using Json = nlohmann::json;

// Replies larger than this are not what a chat model sends; the transfer is cut off.
constexpr std::size_t maxReplyBytes = 8 * 1024 * 1024;
// exchange connects within the smaller of this and the call's whole time-out: a 500 ms call keeps
// 500 ms for connecting, and a 60 s call gets 3 s.
constexpr std::chrono::milliseconds connectTimeout{std::chrono::seconds(3)};
// Errors quote the server or the reply; a quote longer than this is cut, so that a runaway reply
// never becomes a message of megabytes in a log line or on screen.
constexpr std::size_t maxQuotedCharacters = 300;

// Only the first 2400 bytes (8 per kept character) go to the grapheme cut, so a huge text is never
// scanned whole. The ellipsis is added only when the kept part is shorter than the input, so a
// 1000-byte explanation ends with one and a 40-byte one does not.
std::string cutForMessage(std::string_view text) {
    std::string kept =
        ostrel::Graphemes::prefix(text.substr(0, maxQuotedCharacters * 8), maxQuotedCharacters);
    return kept.size() < text.size() ? kept + "\u2026" : kept;
}

// An unset variable and an empty one read the same: as an empty string.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The static is initialised once per process, even with several threads. A failed start is
// remembered, and every later call throws again without retrying.
void ensureTransferLibrary() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        throw LanguageModelError("The HTTP library could not be started.");
    }
}

// This is libcurl's write callback. Returning fewer bytes than it was given makes libcurl stop
// with a write error. The check comes before the append, so the body never passes 8 MiB: with 10
// bytes of room left, a 16-byte chunk is refused.
size_t collect(char* data, size_t size, size_t count, void* target) {
    auto& body = *static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (body.size() + bytes > maxReplyBytes) {
        return 0; // ends the transfer with a write error
    }
    body.append(data, bytes);
    return bytes;
}

// This is libcurl's progress callback. A non-zero return aborts the transfer, so a stop request
// ends it even while it waits for the server.
int checkStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

// The ids of a model listing ({"data": [{"id": ...}, ...]}); absent when the reply is not one.
std::optional<std::vector<std::string>> listedModels(const std::string& body) {
    // Parsing here throws nothing. Text that is not JSON gives a value that is not an object,
    // which ends as absent.
    const Json reply = Json::parse(body, nullptr, false);
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    for (const Json& model : reply["data"]) {
        // A single malformed entry voids the whole listing rather than being skipped.
        if (!model.is_object() || !model.contains("id") || !model["id"].is_string()) {
            return std::nullopt;
        }
        ids.push_back(model["id"].get<std::string>());
    }
    return ids;
}

// The server's own explanation in an error reply ({"error": {"message": ...}} or {"error": "..."}).
std::string serverMessage(const std::string& body) {
    // An unreadable body or one with no error key gives an empty string, and the caller then
    // quotes nothing.
    const Json reply = Json::parse(body, nullptr, false);
    if (!reply.is_object() || !reply.contains("error")) {
        return {};
    }
    const Json& error = reply["error"];
    if (error.is_string()) {
        return error.get<std::string>();
    }
    if (error.is_object() && error.contains("message") && error["message"].is_string()) {
        return error["message"].get<std::string>();
    }
    return {};
}

// `text` without the reasoning that models write ahead of their answer between <think> and
// </think>; a block that the token bound cut before its end takes the rest of the text with it.
std::string withoutReasoning(std::string_view text) {
    static constexpr std::string_view open = "<think>";
    static constexpr std::string_view close = "</think>";
    std::string kept;
    std::size_t at = 0;
    // For "a<think>x</think>b<think>y" the loop keeps "a", jumps past the first close, keeps "b",
    // finds no close for the second block and stops: the result is "ab".
    while (at < text.size()) {
        const std::size_t start = text.find(open, at);
        if (start == std::string_view::npos) {
            kept += text.substr(at);
            break;
        }
        kept += text.substr(at, start - at);
        const std::size_t end = text.find(close, start + open.size());
        if (end == std::string_view::npos) {
            break;
        }
        at = end + close.size();
    }
    return kept;
}

} // namespace

struct ChatCompletionsClient::Exchange {
    CURLcode result = CURLE_OK;
    std::string error; // the transfer library's description when `result` is not CURLE_OK
    // This stays 0 when no response arrived, since libcurl reports 0 then.
    long status = 0;
    std::string body;
    // How long a busy server asks to wait (its Retry-After, in seconds or as a date).
    std::optional<std::chrono::seconds> retryAfter;
};

ChatCompletionsClient::Settings ChatCompletionsClient::settingsFromEnvironment() {
    Settings settings;
    settings.address = environment("VESPERLINE_MODEL_URL");
    // Only the model name is trimmed here; named() trims the address each time it reads it.
    settings.modelName = QString::fromStdString(environment("VESPERLINE_MODEL_NAME")).trimmed().toStdString();
    return settings;
}

ChatCompletionsClient::ChatCompletionsClient(Settings settings) : settings_(std::move(settings)) {}

void ChatCompletionsClient::setNamedLocation(std::string address, std::string modelName) {
    std::lock_guard lock(mutex_);
    // Trimmed, so an address of only spaces counts as not named in named().
    namedAddress_ = QString::fromStdString(address).trimmed().toStdString();
    namedModel_ = QString::fromStdString(modelName).trimmed().toStdString();
}

std::optional<LanguageModel::Location> ChatCompletionsClient::location() const {
    // named() takes mutex_ itself and std::mutex is not recursive, so it must run before the lock
    // below.
    const Target target = named();
    std::lock_guard lock(mutex_);
    if (!target.source) {
        return found_;
    }
    // A named server is shown as named until a check reached it.
    const auto* base = std::get_if<std::string>(&target.base);
    // found_ is shown only when the last successful check confirmed this very server from this
    // same source. Otherwise the named address and model name are shown as given.
    if (base && found_ && found_->source == *target.source && found_->address == *base) {
        return found_;
    }
    return Location{target.address, target.modelName, *target.source};
}

ChatCompletionsClient::Target ChatCompletionsClient::named() const {
    // settings_ never changes after construction, so the environment address is read without the
    // lock; only the fields set by setNamedLocation need it.
    if (const std::string address = QString::fromStdString(settings_.address).trimmed().toStdString();
        !address.empty()) {
        return {address, ModelAddress::parse(address), settings_.modelName, Location::Source::environment};
    }
    std::lock_guard lock(mutex_);
    if (!namedAddress_.empty()) {
        return {namedAddress_, ModelAddress::parse(namedAddress_), namedModel_, Location::Source::settings};
    }
    return {{}, Unavailability::notConfigured, {}, std::nullopt};
}

ChatCompletionsClient::Exchange
ChatCompletionsClient::exchange(const std::string& baseURL, const std::string& path, const std::string* body,
                                std::chrono::milliseconds timeout, const std::stop_token& stop) const {
    ensureTransferLibrary();
    // Each call makes its own easy handle, so concurrent calls from several threads share no
    // libcurl state.
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        throw LanguageModelError("The HTTP library could not start a request.");
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Expect:"); // send the body at once, without waiting for "100"
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                                 &curl_slist_free_all);

    Exchange result;
    char error[CURL_ERROR_SIZE] = {};
    const std::string url = baseURL + path;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Only plain http is allowed, and with redirects off a redirect reply comes back as its status
    // instead of being followed.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, ""); // never through a proxy, whatever the environment says
    // libcurl is kept from using signals, which a program with several threads needs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(timeout, connectTimeout).count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    // The progress callback is called only when progress is switched on, so this is needed for the
    // stop token to work.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    if (body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    result.result = curl_easy_perform(handle);
    if (result.result != CURLE_OK) {
        result.error = error[0] ? error : curl_easy_strerror(result.result);
    }
    // The status is read even after a failed transfer: a reply cut at 8 MiB still has its 200, and
    // with no reply at all the status is 0.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    curl_header* retryAfter = nullptr;
    if (curl_easy_header(handle, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK &&
        retryAfter) {
        const std::string value = QString::fromUtf8(retryAfter->value).trimmed().toStdString();
        if (!value.empty() &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // A value made only of digits is seconds: "120" gives 120 s. More than 9 digits is
            // capped before std::stoll, so a long number cannot overflow. Otherwise a date is read
            // and turned into seconds from now, never negative; any other text leaves retryAfter
            // unset.
            result.retryAfter = std::chrono::seconds(value.size() > 9 ? 999999999 : std::stoll(value));
        } else if (const time_t at = curl_getdate(value.c_str(), nullptr); at != -1) {
            result.retryAfter = std::chrono::seconds(std::max<std::int64_t>(0, at - std::time(nullptr)));
        }
    }
    return result;
}

ChatCompletionsClient::Outcome ChatCompletionsClient::checkServer(const std::string& base,
                                                                  const std::string& modelName,
                                                                  Location::Source source,
                                                                  std::chrono::milliseconds timeout,
                                                                  const std::stop_token& stop) const {
    Exchange reply;
    try {
        reply = exchange(base, "/v1/models", nullptr, timeout, stop);
    } catch (const LanguageModelError&) {
        return Unavailability::other;
    }
    // Only a refused connection means nothing is listening. Time-outs, cancellation and other
    // transfer errors count as other.
    if (reply.result == CURLE_COULDNT_CONNECT) {
        return Unavailability::notRunning;
    }
    if (reply.result != CURLE_OK) {
        return Unavailability::other;
    }
    if (reply.status == 503) {
        return Unavailability::loading;
    }
    if (reply.status != 200) {
        return Unavailability::other;
    }
    const std::optional<std::vector<std::string>> models = listedModels(reply.body);
    if (!models) {
        return Unavailability::other;
    }
    if (models->empty()) {
        return Unavailability::noModel;
    }
    // A named model missing from the listing counts like an empty listing. With no name, the first
    // listed model is taken: ["a", "b"] gives "a".
    if (!modelName.empty() && std::find(models->begin(), models->end(), modelName) == models->end()) {
        return Unavailability::noModel;
    }
    return Location{base, modelName.empty() ? models->front() : modelName, source};
}

std::optional<LanguageModel::Location> ChatCompletionsClient::discover(const std::stop_token& stop) const {
    // Ports are tried in order, and the first that answers with a usable listing wins. Stop is
    // checked between ports here, and within each probe by exchange.
    for (const std::uint16_t port : settings_.discoveryPorts) {
        if (stop.stop_requested()) {
            break;
        }
        Outcome outcome = checkServer("http://127.0.0.1:" + std::to_string(port), {}, Location::Source::found,
                                      settings_.discoveryTimeout, stop);
        if (auto* location = std::get_if<Location>(&outcome)) {
            return std::move(*location);
        }
    }
    return std::nullopt;
}

std::optional<LanguageModel::Unavailability> ChatCompletionsClient::checkAvailability(std::stop_token stop) {
    const Target target = named();
    Outcome outcome = Unavailability::notConfigured;
    if (!target.source) {
        // A server found is only proposed: loopback is shared by every account of the computer, so
        // nothing is sent to it until the user names it.
        std::optional<Location> proposal = discover(stop);
        std::lock_guard lock(mutex_);
        found_ = proposal;
        // The result is notConfigured even when a server was found, because a proposal is not
        // available until it is named.
        return Unavailability::notConfigured;
    }
    if (const auto* problem = std::get_if<Unavailability>(&target.base)) {
        // A named address that ModelAddress::parse rejected is reported without any request being
        // made.
        outcome = *problem;
    } else {
        outcome = checkServer(std::get<std::string>(target.base), target.modelName, *target.source,
                              settings_.availabilityTimeout, stop);
    }
    std::lock_guard lock(mutex_);
    if (const auto* location = std::get_if<Location>(&outcome)) {
        found_ = *location;
        return std::nullopt;
    }
    // On any failure found_ is cleared, so location() falls back to the named values and respond
    // stops borrowing its model name.
    found_.reset();
    return std::get<Unavailability>(outcome);
}

LanguageModel::Reply ChatCompletionsClient::respond(const Request& request, std::stop_token stop) {
    const Target target = named();
    if (const auto* problem = std::get_if<Unavailability>(&target.base)) {
        throw LanguageModelError(*problem == Unavailability::notLocal
                                     ? "The language model's address is not on this computer."
                                     : "No language model is set up.");
    }
    const std::string& base = std::get<std::string>(target.base);
    std::string model = target.modelName;
    if (model.empty()) {
        std::lock_guard lock(mutex_);
        // found_ lends its model only when it is for this same address. Otherwise the body has no
        // "model" key at all.
        if (found_ && found_->address == base) {
            model = found_->modelName;
        }
    }
    std::string instructions = request.instructions;
    nlohmann::ordered_json body;
    if (!model.empty()) {
        body["model"] = model;
    }
    if (request.maxTokens) {
        body["max_tokens"] = *request.maxTokens;
    }
    if (request.schema) {
        // Servers that cannot hold the reply to a schema still read it in the instructions.
        instructions += "\n\nReply with one JSON object that follows this JSON schema:\n" +
                        request.schema->dump(-1, ' ', false, Json::error_handler_t::replace);
        body["response_format"] = {
            {"type", "json_schema"},
            {"json_schema", {{"name", request.schemaName}, {"strict", true}, {"schema", *request.schema}}}};
    }
    body["messages"] = nlohmann::ordered_json::array(
        {{{"role", "system"}, {"content", instructions}}, {{"role", "user"}, {"content", request.prompt}}});
    // Text that is not valid UTF-8 is sent with replacement characters rather than refused.
    const std::string payload = body.dump(-1, ' ', false, Json::error_handler_t::replace);

    const Exchange reply = exchange(base, "/v1/chat/completions", &payload, settings_.responseTimeout, stop);
    // Cancellation is checked before the transfer result, so a stopped request reports that it was
    // cancelled rather than libcurl's abort error.
    if (stop.stop_requested()) {
        throw LanguageModelError("The request to the language model was cancelled.");
    }
    if (reply.result != CURLE_OK) {
        throw LanguageModelError("The language model did not answer: " + reply.error);
    }
    if (reply.status == 429 || reply.status == 503) {
        // Both 429 and 503 count as busy, and carry the server's Retry-After when it gave one.
        throw LanguageModelBusy(reply.retryAfter);
    }
    if (reply.status != 200) {
        const std::string explanation = serverMessage(reply.body);
        throw LanguageModelError("The language model answered with HTTP status " +
                                 std::to_string(reply.status) +
                                 (explanation.empty() ? "" : ": " + cutForMessage(explanation)));
    }
    try {
        // Here parsing throws, and at() throws on a missing key or index. Each such failure, and
        // each wrong type, is caught below as a reply that could not be read.
        const Json answer = Json::parse(reply.body);
        const Json& choice = answer.at("choices").at(0);
        const Json& content = choice.at("message").at("content");
        // A reasoning model that spent the whole bound thinking may send no content at all.
        const std::string text = content.is_null() ? std::string() : content.get<std::string>();
        // Only a finish_reason of exactly "length" marks the reply as cut by the token bound.
        const bool cut = choice.contains("finish_reason") && choice["finish_reason"] == "length";
        return Reply{withoutReasoning(text), cut};
    } catch (const Json::exception& error) {
        throw LanguageModelError(std::string("The language model's reply could not be read: ") +
                                 cutForMessage(error.what()));
    }
}

} // namespace vesperline::platform
