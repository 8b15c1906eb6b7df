/*
 * Keeps the service's view of whether the language model can be used, and turns a question into a
 * search plan. refreshAvailability and respond decide under availabilityLock_ whether a check is
 * due and post it through startCheck. check runs on the availability queue and asks the model
 * outside the lock. It then stores the outcome, the location and the next wait under the lock, and
 * posts availabilityChanged only when the outcome or the location differs. makeSearchPlan sends a
 * schema-bound request through respond and parses the reply's text with SearchPlan::fromJSON.
 */
#include "AI/AIService.h"

#include "AI/ModelReply.h"
#include "Platform/LanguageModelError.h"
#include "Runtime/MainThread.h"

#include <QUrl>

#include <algorithm>
#include <limits>
#include <sstream>

namespace vesperline {

namespace {

using Json = nlohmann::json;

const char* const searchPlanInstructions =
    "Turn the user's question about something they saw on their computer screen into search keywords.";

} // namespace

AIService::AIService(platform::LanguageModel& model, const ostrel::Clock& clock, const Format& format,
                     FirstCheck firstCheck)
    : model_(model), clock_(clock), format_(format), availabilityQueue_(QStringLiteral(".ai.availability")) {
    // No cap that could make a request wait: requests are few, and each one is a thread that mostly
    // waits for the model.
    requests_.setMaxThreadCount(std::numeric_limits<int>::max());
    requests_.setThreadPriority(QThread::LowPriority);
    requests_.setObjectName(QStringLiteral("ai"));
    // With onRefresh nothing is asked until refreshAvailability is first called; until then
    // availabilityMessage reports the initial Unavailability::other.
    if (firstCheck == FirstCheck::onCreation) {
        refreshAvailability();
    }
}

AIService::~AIService() {
    // Stop is requested before waiting so that model calls holding stop_'s token are asked to end,
    // rather than waitForDone waiting out each reply.
    stop_.request_stop();
    requests_.waitForDone();
}

std::optional<AIService::Unavailability> AIService::lastUnavailability() const {
    std::lock_guard lock(availabilityLock_);
    return unavailability_;
}

bool AIService::refreshAvailability() {
    std::lock_guard lock(availabilityLock_);
    // Before any check a refresh is always due; afterwards it is due only after a failure whose
    // quiet wait has elapsed, so while the model is usable a refresh asks nothing. checksStarted_
    // is set even when startCheck declines.
    const bool due = !checksStarted_ || (failing_ && clock_.uptime() >= quietUntil_);
    checksStarted_ = true;
    return due && startCheck();
}

bool AIService::startCheck() {
    // Only check(true) clears checking_, so checks posted by setNamedLocation neither block nor
    // release this guard.
    if (checking_) {
        return false;
    }
    checking_ = true;
    availabilityQueue_.async([this] { check(true); });
    return true;
}

void AIService::setNamedLocation(const QString& address, const QString& modelName) {
    model_.setNamedLocation(address.toStdString(), modelName.toStdString());
    std::lock_guard lock(availabilityLock_);
    // The failures so far were of the old location.
    recheckWait_ = firstRecheckWait;
    // Before the first check the first check uses it. After, it is checked even while another check
    // runs: that one may have begun with the old location.
    if (checksStarted_) {
        // check(false) leaves checking_ alone, so a refresh check already queued still clears it
        // when it ends.
        availabilityQueue_.async([this] { check(false); });
    }
}

void AIService::check(bool refresh) {
    // Asked outside the lock so readers of the state never wait on the model; the stop token lets
    // destruction cut the check short.
    const std::optional<Unavailability> checked = model_.checkAvailability(stop_.get_token());
    const std::optional<Location> location = model_.location();
    bool changed = false;
    {
        std::lock_guard lock(availabilityLock_);
        // A change of location alone also counts, so a newly found or named server is announced
        // even when the outcome is unchanged.
        changed = checked != unavailability_ || location != location_;
        unavailability_ = checked;
        location_ = location;
        failing_ = checked.has_value();
        // Failures at uptime 100, 106 and 117 set quietUntil_ to 105, 116 and 137 as the wait
        // grows 5, 10, 20; after that it becomes 40, then stays at 60.
        if (failing_) {
            quietUntil_ = clock_.uptime() + recheckWait_;
            recheckWait_ = std::min(recheckWait_ * 2, longestRecheckWait);
        } else {
            recheckWait_ = firstRecheckWait;
        }
        if (refresh) {
            checking_ = false;
        }
    }
    if (changed) {
        // Posted with this service as context so the signal is emitted on the main thread.
        MainThread::post(this, [this] { emit availabilityChanged(); });
    }
}

std::optional<AIService::Location> AIService::location() const {
    std::lock_guard lock(availabilityLock_);
    return location_;
}

std::optional<QString> AIService::availabilityMessage() const {
    std::optional<Unavailability> reason;
    std::optional<Location> location;
    {
        std::lock_guard lock(availabilityLock_);
        reason = unavailability_;
        location = location_;
    }
    if (!reason) {
        return std::nullopt;
    }
    if (*reason == Unavailability::notConfigured && location && location->source == Location::Source::found) {
        return tr("Found a model server at %1. Nothing is sent to it until you choose to use it.")
            .arg(QUrl(QString::fromStdString(location->address)).authority());
    }
    return message(*reason);
}

QString AIService::message(Unavailability reason) {
    switch (reason) {
    case Unavailability::notConfigured:
        return tr("Set up a local language model to use this. None was found on this computer: start a "
                  "local model server (llama.cpp's llama-server, Ollama or LM Studio), or enter its "
                  "address in Settings → AI.");
    case Unavailability::notLocal:
        return tr("The language model must run on this computer.");
    case Unavailability::notRunning:
        return tr("The local language model is not running.");
    case Unavailability::loading:
        return tr("The local language model is still loading. Try again later.");
    case Unavailability::noModel:
        return tr("The local language model server has no model loaded.");
    // other, like any value outside the listed cases, falls through to the general message after
    // the switch.
    case Unavailability::other:
        break;
    }
    return tr("The local language model is not available right now.");
}

const nlohmann::ordered_json& AIService::SearchPlan::schema() {
    static const nlohmann::ordered_json schema = {
        {"type", "object"},
        {"properties",
         {{"keywords",
           {{"description",
             "2 to 5 short search keywords or exact phrases likely to appear on screen, in the "
             "language they would be written in"},
            {"type", "array"},
            {"items", {{"type", "string"}}}}},
          {"days",
           {{"description", "How many days back to search; 0 if not specified"},
            {"type", "integer"},
            {"minimum", 0},
            {"maximum", 365}}}}},
        {"required", {"keywords", "days"}},
        {"additionalProperties", false}};
    return schema;
}

AIService::SearchPlan AIService::SearchPlan::fromJSON(std::string_view reply) {
    // Servers that ignore the requested response format wrap the object in a Markdown code block
    // or in a line of prose: the plan is the first JSON object of the reply, whatever surrounds it.
    const std::size_t start = reply.find('{');
    if (start == std::string_view::npos) {
        throw platform::LanguageModelError("The search plan is not a JSON object.");
    }
    Json content;
    std::istringstream object{std::string(reply.substr(start))};
    try {
        object >> content; // reads one JSON value and leaves what follows it
    } catch (const Json::exception&) {
        throw platform::LanguageModelError("The search plan is not a JSON object.");
    }
    SearchPlan plan;
    const auto keywords = content.find("keywords");
    // An empty keywords array passes here; answerNow then finds no keyword hits and falls back to
    // searching the question.
    if (keywords == content.end() || !keywords->is_array()) {
        throw platform::LanguageModelError("The search plan has no list of keywords.");
    }
    for (const Json& keyword : *keywords) {
        if (!keyword.is_string()) {
            throw platform::LanguageModelError("A keyword of the search plan is not a text.");
        }
        plan.keywords.push_back(keyword.get<std::string>());
    }
    const auto days = content.find("days");
    if (days == content.end() || !days->is_number_integer()) {
        throw platform::LanguageModelError("The search plan's days are not an integer.");
    }
    // An integer too large for 64 bits only means "as far back as allowed".
    plan.days = days->is_number_unsigned()
                    ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                          days->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                    : days->get<std::int64_t>();
    return plan;
}

platform::LanguageModel::Reply AIService::respond(const platform::LanguageModel::Request& request) {
    try {
        return model_.respond(request, stop_.get_token());
    } catch (const platform::LanguageModelError&) {
        // A failure that comes after destruction requested a stop does not count as the model's.
        if (!stop_.stop_requested()) {
            std::lock_guard lock(availabilityLock_);
            // Setting failing_ makes later refreshes due once the quiet wait has elapsed, even
            // when no check starts here.
            failing_ = true;
            const double now = clock_.uptime();
            // The model may have gone away: checked at once, and failures that follow within the wait
            // are not checked again.
            if (now >= quietUntil_ && startCheck()) {
                quietUntil_ = now + recheckWait_;
            }
        }
        // Rethrown unchanged, so callers still see the original error type, such as
        // LanguageModelBusy.
        throw;
    }
}

AIService::SearchPlan AIService::makeSearchPlan(const QString& question) {
    platform::LanguageModel::Request request;
    request.instructions = searchPlanInstructions;
    request.prompt = question.toStdString();
    request.schema = SearchPlan::schema();
    request.schemaName = "SearchPlan";
    request.maxTokens = ModelReply::searchPlanTokens;
    // Only the model call goes through respond: a reply that fromJSON rejects throws
    // LanguageModelError without counting as a model failure or starting a check.
    return SearchPlan::fromJSON(respond(request).text);
}

} // namespace vesperline
