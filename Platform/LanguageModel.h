#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stop_token>
#include <string>

namespace vesperline::platform {

// The language model that runs on this computer. Implementations are safe to call from several
// threads at once; both operations block the calling thread, so callers run them on a worker queue.
class LanguageModel {
  public:
    // Why the model cannot be used right now.
    enum class Unavailability {
        notConfigured, // no model has been set up
        notLocal,      // the configured model does not run on this computer, so it is never contacted
        notRunning,    // nothing answers at the configured address
        loading,       // the model is still being loaded
        noModel,       // the server answers but has no model to offer
        other,         // anything else: an error, an answer that makes no sense, no answer in time
    };

    // One exchange: the instructions (system message) and the prompt (user message). With a schema,
    // the reply is one JSON value that follows it, and the schema is also stated in the instructions.
    struct Request {
        std::string instructions;
        std::string prompt;
        std::optional<nlohmann::ordered_json> schema;
        std::string schemaName; // letters, digits, '_' and '-' only; used with a schema
        // The longest reply wanted, in the model's tokens; absent leaves it to the server. A model
        // that runs away without a bound can write megabytes before it stops.
        std::optional<int> maxTokens;
        bool operator==(const Request&) const = default;
    };

    // What the model wrote.
    struct Reply {
        Reply(std::string text = {}, bool cut = false) : text(std::move(text)), cut(cut) {}
        // Without the model's reasoning, when it wrote one apart from its answer.
        std::string text;
        // The model stopped at the token bound, so the text is cut short.
        bool cut = false;
        bool operator==(const Reply&) const = default;
    };

    // Where the model is asked, and who named it.
    struct Location {
        enum class Source {
            environment, // VESPERLINE_MODEL_URL (and VESPERLINE_MODEL_NAME), which wins over the settings
            settings,    // the address the user entered
            found,       // nothing was named: a server found on one of the usual local ports, only
                         // proposed, never asked a question
        };
        std::string address;   // as named, or the found server's "http://127.0.0.1:<port>"
        std::string modelName; // as named, else the first the server listed; empty while not known
        Source source = Source::settings;
        bool operator==(const Location&) const = default;
    };

    virtual ~LanguageModel() = default;

    // The address and model the user named (an empty address names none: the model cannot be used,
    // and a server found on the usual local ports is proposed); an address in the environment wins
    // over them. Never blocks: the next check or request uses them.
    virtual void setNamedLocation(std::string address, std::string modelName) = 0;
    // Where the model is asked, as the last check found it; with nothing named, the server found to
    // propose, or none.
    virtual std::optional<Location> location() const = 0;

    // Checks whether the model can be used now; absent when it can. Never throws; waits a few seconds
    // at most, less when `stop` is requested.
    virtual std::optional<Unavailability> checkAvailability(std::stop_token stop) = 0;

    // Sends one request, without retrying, and returns the reply. Throws
    // LanguageModelError when the model cannot be reached, fails, gives an unreadable reply, does not
    // answer in time or when `stop` is requested meanwhile.
    virtual Reply respond(const Request& request, std::stop_token stop) = 0;
};

} // namespace vesperline::platform
