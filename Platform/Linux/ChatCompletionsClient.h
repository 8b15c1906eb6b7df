#pragma once

#include "Platform/LanguageModel.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vesperline::platform {

// The language model as a server on this computer that speaks the chat-completions protocol over
// HTTP (llama.cpp's server, Ollama and others do). Only loopback addresses are contacted: any other
// address is refused before a connection is tried, no proxy is used and no redirect is followed.
// The server is the one the environment names, else the one the user named; with neither, nothing
// is asked, and each availability check looks on 127.0.0.1 at the ports where the common local
// servers listen, only to propose the server found there.
class ChatCompletionsClient final : public LanguageModel {
  public:
    // llama.cpp's server, Ollama, LM Studio, Jan, vLLM, KoboldCpp and GPT4All, in that order.
    static constexpr std::array<std::uint16_t, 7> usualPorts = {8080, 11434, 1234, 1337, 8000, 5001, 4891};

    struct Settings {
        // The server's address as the environment names it, e.g. "http://127.0.0.1:8080" (see
        // ModelAddress); empty for none.
        std::string address;
        // The model to ask at that address; empty for the first one the server lists.
        std::string modelName;
        // Where a server to propose is looked for when none is named.
        std::vector<std::uint16_t> discoveryPorts{usualPorts.begin(), usualPorts.end()};
        // How long one of those ports may take to answer: a server that is there answers at once.
        std::chrono::milliseconds discoveryTimeout{std::chrono::milliseconds(700)};
        std::chrono::milliseconds availabilityTimeout{std::chrono::seconds(3)};
        // A request that gets no complete reply within this time fails, so a hung server never
        // keeps a question waiting for ever.
        std::chrono::milliseconds responseTimeout{std::chrono::minutes(2)};
    };

    // The address from VESPERLINE_MODEL_URL and the model from VESPERLINE_MODEL_NAME.
    static Settings settingsFromEnvironment();

    explicit ChatCompletionsClient(Settings settings);

    void setNamedLocation(std::string address, std::string modelName) override;
    std::optional<Location> location() const override;
    std::optional<Unavailability> checkAvailability(std::stop_token stop) override;
    Reply respond(const Request& request, std::stop_token stop) override;

  private:
    struct Exchange;
    // The server to ask: its base address (scheme, canonical host, port and path prefix, without a
    // trailing '/') or why there is none, and the model named for it.
    struct Target {
        std::string address; // as named
        std::variant<std::string, Unavailability> base;
        std::string modelName;
        std::optional<Location::Source> source; // none: nothing is named
    };

    // Where the model is, or why it cannot be used.
    using Outcome = std::variant<Location, Unavailability>;

    Exchange exchange(const std::string& baseURL, const std::string& path, const std::string* body,
                      std::chrono::milliseconds timeout, const std::stop_token& stop) const;
    Target named() const;
    Outcome checkServer(const std::string& base, const std::string& modelName, Location::Source source,
                        std::chrono::milliseconds timeout, const std::stop_token& stop) const;
    // The server on the first of the usual local ports where one lists a model.
    std::optional<Location> discover(const std::stop_token& stop) const;

    const Settings settings_;
    mutable std::mutex mutex_;
    std::string namedAddress_; // what the user named
    std::string namedModel_;
    // Where the model is, as the last check found it (with nothing named, the server proposed); the
    // address is the base address asked.
    std::optional<Location> found_;
};

} // namespace vesperline::platform
