#include "AI/AIService.h"
#include "AI/AIUnavailableError.h"
#include "AI/ModelFailureText.h"
#include "AI/ModelReply.h"
#include "Platform/LanguageModelError.h"
#include "Platform/Linux/ChatCompletionsClient.h"
#include "Store/StoreHub.h"
#include "Support/FakeModelServer.h"
#include "Support/ManualClock.h"
#include "Support/Moment.h"
#include "Support/TemporaryDirectory.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace vesperline;
using testsupport::FakeModelServer;
using namespace std::chrono_literals;

namespace {

// 2025-03-01 14:05:09 in Istanbul, where the tests run.
constexpr ostrel::Time now = 1740827109;
constexpr int patience = 30000; // ms

std::string insideString(const std::string& text) {
    const std::string quoted = nlohmann::json(text).dump();
    return quoted.substr(1, quoted.size() - 2);
}

ostrel::WorkLog hourOfWork() {
    ostrel::WorkLog log;
    log.totalSeconds = 3600;
    return log;
}

// The whole road of a question: the service, the HTTP client and a server on this computer.
class AIServiceOverHTTPTest : public testing::Test {
  protected:
    AIServiceOverHTTPTest() : clock_(now), hub_(data_.path(), clock_), format_("en_US", "Europe/Istanbul") {
        hub_.sync([](ostrel::MemoryStore& store) {
            return store.insertFrame(testsupport::Moment(now - 3600)
                                         .app("org.example.mail", "Mail")
                                         .title("Inbox")
                                         .lines({"Invoice from ACME"}));
        });
    }

    // A service on a client of `server`, once its first check has told the model's availability.
    AIService& start(const FakeModelServer& server, std::chrono::milliseconds responseTimeout = 2s) {
        platform::ChatCompletionsClient::Settings settings;
        settings.address = server.url();
        settings.responseTimeout = responseTimeout;
        // A service started before goes first: it uses its client until it is gone.
        service_.reset();
        client_ = std::make_unique<platform::ChatCompletionsClient>(settings);
        service_ = std::make_unique<AIService>(*client_, clock_, format_);
        QSignalSpy checked(service_.get(), &AIService::availabilityChanged);
        EXPECT_TRUE(QTest::qWaitFor([&] { return checked.count() == 1; }, patience));
        return *service_;
    }

    QFuture<AIService::Answer> ask(const QString& question) { return service_->answer(question, hub_); }

    testsupport::DataFolder data_;
    testsupport::ManualClock clock_;
    StoreHub hub_;
    Format format_;
    std::unique_ptr<platform::ChatCompletionsClient> client_;
    std::unique_ptr<AIService> service_;
};

TEST_F(AIServiceOverHTTPTest, AQuestionIsSentAsTheSearchPlanRequestAndThenTheAnswerRequest) {
    FakeModelServer server([](const FakeModelServer::Request& request) -> FakeModelServer::Response {
        if (request.path == "/v1/models") {
            return {200, R"({"data":[{"id":"local-model"}]})"};
        }
        return {200, FakeModelServer::completion(request.body.contains("response_format")
                                                     ? R"({"keywords":["invoice"],"days":0})"
                                                     : "\n It was ACME [1].\n")};
    });
    start(server);
    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_EQ(answer.result().text, QStringLiteral("It was ACME [1]."));
    ASSERT_EQ(answer.result().sources.size(), 1u);

    std::vector<FakeModelServer::Request> posts;
    for (const FakeModelServer::Request& request : server.requests()) {
        if (request.method == "POST") {
            posts.push_back(request);
        }
    }
    ASSERT_EQ(posts.size(), 2u);
    const std::string schema = AIService::SearchPlan::schema().dump();
    EXPECT_EQ(
        posts[0].body.toStdString(),
        R"({"model":"local-model","max_tokens":512,"response_format":{"type":"json_schema","json_schema":{)"
        R"("name":"SearchPlan",)"
        R"("strict":true,"schema":)" +
            schema +
            R"(}},"messages":[{"role":"system","content":"Turn the user's question about something they saw )"
            R"(on their computer screen into search keywords.\n\nReply with one JSON object that follows this )"
            R"(JSON schema:\n)" +
            insideString(schema) + R"("},{"role":"user","content":"Who sent the invoice?"}]})");
    const std::string prompt = "Excerpts:\n[1] Today 1:05\u202FPM \u2014 Mail \u2014 Inbox\n" +
                               answer.result().sources[0].snippet.text +
                               "\n\n\nQuestion: Who sent the invoice?";
    EXPECT_EQ(
        posts[1].body.toStdString(),
        R"({"model":"local-model","max_tokens":1024,"messages":[{"role":"system","content":"You answer )"
        R"(questions about what )"
        R"(the user saw on their screen, using ONLY the numbered excerpts. Cite sources like [1]. If the )"
        R"(excerpts don't contain the answer, say so briefly. Answer in English, in at most 4 sentences."},)"
        R"({"role":"user","content":")" +
            insideString(prompt) + R"("}]})");
}

TEST_F(AIServiceOverHTTPTest, APlanInACodeBlockFromAServerThatIgnoresTheResponseFormatIsRead) {
    FakeModelServer server([](const FakeModelServer::Request& request) -> FakeModelServer::Response {
        if (request.path == "/v1/models") {
            return {200, R"({"data":[{"id":"local-model"}]})"};
        }
        return {200,
                FakeModelServer::completion(request.body.contains("response_format")
                                                ? "```json\n{\"keywords\": [\"invoice\"], \"days\": 0}\n```"
                                                : "It was ACME [1].")};
    });
    start(server);
    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_EQ(answer.result().text, QStringLiteral("It was ACME [1]."));
    EXPECT_EQ(answer.result().sources.size(), 1u);
}

TEST_F(AIServiceOverHTTPTest, AServerFoundOnAUsualPortIsToldNothingUntilTheUserChoosesIt) {
    FakeModelServer server([](const FakeModelServer::Request& request) {
        if (request.path == "/v1/models") {
            return FakeModelServer::Response{200, R"({"data":[{"id":"found-model"}]})"};
        }
        return FakeModelServer::Response{
            200, FakeModelServer::completion(request.body.contains("json_schema")
                                                 ? R"({"keywords":["invoice"],"days":0})"
                                                 : "It was ACME [1].")};
    });
    const auto withContent = [&server] {
        const auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [](const FakeModelServer::Request& request) {
            return request.path != "/v1/models";
        });
    };
    platform::ChatCompletionsClient::Settings settings;
    settings.discoveryPorts = {server.port()};
    client_ = std::make_unique<platform::ChatCompletionsClient>(settings);
    service_ = std::make_unique<AIService>(*client_, clock_, format_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_->location().has_value(); }, patience));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(service_->availabilityMessage(),
              "Found a model server at " + address + ". Nothing is sent to it until you choose to use it.");

    QFuture<AIService::Answer> refused = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.isFinished(); }, patience));
    EXPECT_THROW(refused.result(), AIUnavailableError);
    QFuture<AIService::Summary> summary = service_->summarize(hourOfWork(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary.isFinished(); }, patience));
    EXPECT_EQ(summary.result().source, "template");
    EXPECT_EQ(withContent(), 0);

    QSignalSpy changes(service_.get(), &AIService::availabilityChanged);
    service_->setNamedLocation("http://" + address, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service_->availabilityMessage(); }, patience));
    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_EQ(answer.result().text, "It was ACME [1].");
    EXPECT_EQ(withContent(), 2) << "the search plan and the answer";
}

TEST_F(AIServiceOverHTTPTest, AReplyCutAtTheBoundIsNeverTakenAsWhole) {
    const auto cut = [](const char* content) {
        return QByteArray::fromStdString(nlohmann::json{
            {"choices",
             {{{"index", 0},
               {"message", {{"role", "assistant"}, {"content", content}}},
               {"finish_reason",
                "length"}}}}}.dump());
    };
    FakeModelServer server([&](const FakeModelServer::Request& request) {
        if (request.path == "/v1/models") {
            return FakeModelServer::Response{200, R"({"data":[{"id":"thinker"}]})"};
        }
        if (request.body.contains("json_schema")) {
            return FakeModelServer::Response{
                200, FakeModelServer::completion(R"({"keywords":["invoice"],"days":0})")};
        }
        if (request.body.contains("end-of-day summary")) {
            return FakeModelServer::Response{200,
                                             cut("<think>The user worked in Mail, so the summary should")};
        }
        return FakeModelServer::Response{200, cut("<think>Excerpt 1 says ACME.</think>It was AC")};
    });
    start(server);
    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_EQ(answer.result().text, "It was AC\n\n" + AIService::cutAnswerText());

    // A model that spent the whole bound thinking leaves no summary to keep.
    const ostrel::WorkLog day = hourOfWork();
    QFuture<AIService::Summary> summary = service_->summarize(day, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary.isFinished(); }, patience));
    EXPECT_EQ(summary.result(),
              (AIService::Summary{AIService::unusableSummaryText() + "\n\n" + service_->fallbackSummary(day),
                                  "template"}));
}

// The journal's summary tells what went wrong with the server in the words Ask uses for it, before
// the plain summary it shows instead.
TEST_F(AIServiceOverHTTPTest, ASummaryTheServerFailsToWriteSaysWhatAskSays) {
    struct Case {
        const char* name;
        FakeModelServer::Response response;
        QString told;
    };
    const std::vector<Case> cases{
        {"busy, with a wait",
         {429, R"({"error":"slow down"})", false, "application/json", "Retry-After: 120\r\n"},
         "The model is busy right now. Try again in " + format_.duration(120) + "."},
        {"a web page",
         {200, "<!doctype html><html><body>Sign in</body></html>", false, "text/html"},
         QStringLiteral("The model gave no usable reply right now. Try again later.")},
        {"a reply that never ends",
         {200, {}, true},
         QStringLiteral("The model gave no usable reply right now. Try again later.")},
    };
    for (const Case& c : cases) {
        FakeModelServer server([&](const FakeModelServer::Request& request) {
            if (request.path == "/v1/models") {
                return FakeModelServer::Response{200, R"({"data":[{"id":"local-model"}]})"};
            }
            return c.response;
        });
        start(server, 300ms);
        const ostrel::WorkLog day = hourOfWork();
        QFuture<AIService::Summary> summary = service_->summarize(day, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return summary.isFinished(); }, patience)) << c.name;
        EXPECT_EQ(summary.result(),
                  (AIService::Summary{c.told + "\n\n" + service_->fallbackSummary(day), "template"}))
            << c.name;

        // Ask says the same of the same server.
        QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience)) << c.name;
        try {
            answer.waitForFinished();
            ADD_FAILURE() << c.name << ": answered";
        } catch (...) {
            EXPECT_EQ(ModelFailureText::describe(std::current_exception(), format_), c.told) << c.name;
        }
    }
}

TEST_F(AIServiceOverHTTPTest, AServerStillLoadingIsNotAsked) {
    FakeModelServer server([](const FakeModelServer::Request&) {
        return FakeModelServer::Response{503, R"({"error":{"message":"Loading model"}})"};
    });
    AIService& ai = start(server);
    EXPECT_EQ(ai.availabilityMessage(),
              QStringLiteral("The local language model is still loading. Try again later."));
    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_THROW(answer.result(), AIUnavailableError);
    EXPECT_EQ(server.requests().size(), 1u); // the check only
}

TEST_F(AIServiceOverHTTPTest, AServerThatNeverAnswersEndsTheQuestionInTime) {
    FakeModelServer server([](const FakeModelServer::Request& request) -> FakeModelServer::Response {
        if (request.path == "/v1/models") {
            return {200, R"({"data":[{"id":"local-model"}]})"};
        }
        return {200, {}, true};
    });
    start(server, 300ms);
    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_THROW(answer.result(), platform::LanguageModelError);

    // With a patient client, closing the service ends the request it waits for.
    start(server, std::chrono::hours(1));
    const std::size_t sent = server.requests().size();
    answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > sent; }, patience));
    service_.reset();
    EXPECT_TRUE(answer.isFinished());
    EXPECT_THROW(answer.result(), platform::LanguageModelError);
}

TEST_F(AIServiceOverHTTPTest, ARunawayReplyOfMegabytesIsKeptAndToldAtASaneLength) {
    // A model without a token bound that writes 8 MB: as the answer, as an unfinished reply, and as
    // the server's explanation of a failure.
    const std::string runaway(8'000'000, 'a');
    FakeModelServer server([&](const FakeModelServer::Request& request) -> FakeModelServer::Response {
        if (request.path == "/v1/models") {
            return {200, R"({"data":[{"id":"local-model"}]})"};
        }
        if (request.body.contains("response_format")) {
            return {200, FakeModelServer::completion(R"({"keywords":["invoice"],"days":0})")};
        }
        if (request.body.contains("failure")) {
            return {500, QByteArray::fromStdString(nlohmann::json{{"error", runaway}}.dump())};
        }
        if (request.body.contains("unfinished")) {
            return {200, QByteArray::fromStdString(R"({"choices":[{"message":{"content":")" + runaway)};
        }
        return {200, FakeModelServer::completion(runaway)};
    });
    start(server);

    QFuture<AIService::Answer> answer = ask(QStringLiteral("Who sent the invoice?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, patience));
    EXPECT_EQ(answer.result().text,
              QString(static_cast<qsizetype>(ModelReply::maxCharacters), QLatin1Char('a')) + QChar(0x2026));
    for (const FakeModelServer::Request& request : server.requests()) {
        if (request.method == "POST") {
            EXPECT_TRUE(request.body.contains(R"("max_tokens":)")) << request.body.left(200).toStdString();
        }
    }

    for (const char* question : {"Which failure?", "Which unfinished invoice?"}) {
        QFuture<AIService::Answer> failed = ask(QString::fromLatin1(question));
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed.isFinished(); }, patience));
        try {
            failed.result();
            ADD_FAILURE() << question << " was answered";
        } catch (const platform::LanguageModelError& error) {
            EXPECT_LT(std::string(error.what()).size(), 2000u) << question;
        }
    }
}

} // namespace
