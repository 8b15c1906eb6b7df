#pragma once

#include "Platform/LanguageModel.h"
#include "Platform/LanguageModelError.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vesperline::platform {

// A model whose availability and replies the test decides, and which records every request. The
// behaviours may block (to hold a call in flight) and run on the caller's worker thread.
class FakeLanguageModel final : public LanguageModel {
  public:
    using Check = std::function<std::optional<Unavailability>()>;
    // Returns the reply (a text stands for a whole reply) or throws (LanguageModelError for a
    // failing model).
    using ReplyMaker = std::function<LanguageModel::Reply(const Request&)>;

    void setCheck(Check check) {
        std::lock_guard lock(mutex_);
        check_ = std::move(check);
    }
    void setUnavailability(std::optional<Unavailability> unavailability) {
        setCheck([unavailability] { return unavailability; });
    }
    void setReply(ReplyMaker reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    // Answers the requests in turn with these texts; a request beyond them fails.
    void setReplies(std::vector<std::string> replies) {
        auto next = std::make_shared<std::size_t>(0);
        setReply([replies = std::move(replies), next](const Request&) {
            if (*next >= replies.size()) {
                throw LanguageModelError("the fake model has no more replies");
            }
            return replies[(*next)++];
        });
    }

    // Where the model is said to be.
    void setLocation(std::optional<Location> location) {
        std::lock_guard lock(mutex_);
        location_ = std::move(location);
    }
    // Every address and model named so far, in order.
    std::vector<std::pair<std::string, std::string>> namedLocations() const {
        std::lock_guard lock(mutex_);
        return named_;
    }

    void setNamedLocation(std::string address, std::string modelName) override {
        std::lock_guard lock(mutex_);
        named_.emplace_back(std::move(address), std::move(modelName));
    }
    std::optional<Location> location() const override {
        std::lock_guard lock(mutex_);
        return location_;
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int checks() const {
        std::lock_guard lock(mutex_);
        return checks_;
    }

    std::optional<Unavailability> checkAvailability(std::stop_token) override {
        Check check;
        {
            std::lock_guard lock(mutex_);
            ++checks_;
            check = check_;
        }
        return check ? check() : std::nullopt;
    }

    Reply respond(const Request& request, std::stop_token stop) override {
        ReplyMaker reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            reply = reply_;
        }
        if (stop.stop_requested()) {
            throw LanguageModelError("cancelled");
        }
        if (!reply) {
            throw LanguageModelError("the fake model was given no reply");
        }
        return reply(request);
    }

  private:
    mutable std::mutex mutex_;
    Check check_;
    ReplyMaker reply_;
    std::vector<Request> requests_;
    int checks_ = 0;
    std::optional<Location> location_;
    std::vector<std::pair<std::string, std::string>> named_;
};

} // namespace vesperline::platform
