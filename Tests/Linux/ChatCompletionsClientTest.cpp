/*
 * Runs ChatCompletionsClient against FakeModelServer instances and checks the HTTP requests those
 * servers record. Availability comes from one GET of /v1/models, and a reply comes from a POST to
 * /v1/chat/completions whose JSON body carries the model, the system instructions with any schema,
 * the prompt and an optional token bound. The tests fix which addresses count as this computer,
 * how errors and busy servers become LanguageModelError or LanguageModelBusy without a second try,
 * that proxy variables are bypassed, and that a stop token ends a waiting request. They also fix
 * how an environment address, a user-named one and one found on a usual port rank against each
 * other.
 */
#include "Platform/Linux/ChatCompletionsClient.h"

#include "Platform/LanguageModelError.h"
#include "Support/FakeModelServer.h"

#include <QDateTime>
#include <QNetworkInterface>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

using namespace vesperline::platform;
using testsupport::FakeModelServer;
using Unavailability = LanguageModel::Unavailability;
using namespace std::chrono_literals;

namespace {

// There are two ids so that the first-listed model and a named second one can be told apart.
const QByteArray twoModels = R"({"object":"list","data":[{"id":"first-model"},{"id":"second-model"}]})";

// Short timeouts keep failing cases quick: half a second for the model list and one second for a
// reply.
ChatCompletionsClient::Settings settings(std::string address, std::string modelName = {}) {
    ChatCompletionsClient::Settings settings;
    settings.address = std::move(address);
    settings.modelName = std::move(modelName);
    settings.availabilityTimeout = 500ms;
    settings.responseTimeout = 1s;
    // Never the usual ports of this machine: the tests name the ports their own servers listen on.
    settings.discoveryPorts = {};
    return settings;
}

// A server that lists two models and answers every chat request with `reply`.
FakeModelServer::Handler serving(FakeModelServer::Response reply) {
    // reply is captured by value, so the handler stays valid after serving returns, and every path
    // other than /v1/models, the chat endpoint included, gets it.
    return [reply](const FakeModelServer::Request& request) {
        return request.path == "/v1/models" ? FakeModelServer::Response{200, twoModels} : reply;
    };
}

LanguageModel::Request plainRequest() {
    // The request has instructions and a prompt, with no schema and an empty schema name.
    return {"Be brief.", "What did I read?", std::nullopt, {}};
}

// `text` as it stands between the quotes of a JSON string.
std::string insideString(const std::string& text) {
    // Dumping adds the quotes and escapes the content, and dropping the first and last character
    // keeps only the escaped body; for example, {"a":1} dumps as "{\"a\":1}" and comes back as
    // {\"a\":1}.
    const std::string quoted = nlohmann::json(text).dump();
    return quoted.substr(1, quoted.size() - 2);
}

// What a client of `server` throws as `Error` for a plain request; nothing, and a failure named `name`,
// when it answers.
template <typename Error> std::optional<Error> thrownFor(const FakeModelServer& server, const char* name) {
    // The model name "m" is set, so respond sends only the chat request and asks for no model list
    // first, as the one-request count in the failure test confirms.
    ChatCompletionsClient client(settings(server.url(), "m"));
    try {
        client.respond(plainRequest(), {});
        // This is reached only when respond returned; an exception of any type other than Error
        // leaves this function and fails the test.
        ADD_FAILURE() << name << ": no failure";
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// A port on which nothing listens: one that a server just gave up.
quint16 closedPort() {
    // The temporary server is destroyed at the end of the full expression, which frees its port
    // before the number is used.
    return FakeModelServer([](const FakeModelServer::Request&) { return FakeModelServer::Response{}; })
        .port();
}

TEST(ChatCompletionsClient, AvailabilityFollowsTheServersModelList) {
    const struct {
        const char* name;
        FakeModelServer::Response response;
        std::string modelName;
        // nullopt means available. A 503 saying the model is loading gives loading, while a 500, a
        // body that is not JSON, data that is not an array and an entry without an id all give
        // other. The third Response field set to true makes the server never answer.
        std::optional<Unavailability> expected;
    } cases[] = {
        {"models listed", {200, twoModels}, "", std::nullopt},
        {"the named model listed", {200, twoModels}, "second-model", std::nullopt},
        {"the named model missing", {200, twoModels}, "third-model", Unavailability::noModel},
        {"no models", {200, R"({"data":[]})"}, "", Unavailability::noModel},
        {"loading",
         {503, R"({"error":{"message":"Loading model","code":503}})"},
         "",
         Unavailability::loading},
        {"server error", {500, R"({"error":"boom"})"}, "", Unavailability::other},
        {"garbage", {200, "<html>It works!</html>"}, "", Unavailability::other},
        {"not a list", {200, R"({"data":{"id":"first-model"}})"}, "", Unavailability::other},
        {"a model without id", {200, R"({"data":[{"name":"first-model"}]})"}, "", Unavailability::other},
        {"no answer", {200, {}, true}, "", Unavailability::other},
    };
    for (const auto& c : cases) {
        // Each case has its own server, so the count shows that one availability check makes
        // exactly one GET of /v1/models, whatever the answer.
        FakeModelServer server([&](const FakeModelServer::Request&) { return c.response; });
        ChatCompletionsClient client(settings(server.url(), c.modelName));
        EXPECT_EQ(client.checkAvailability({}), c.expected) << c.name;
        ASSERT_EQ(server.requests().size(), 1u) << c.name;
        EXPECT_EQ(server.requests()[0].method, "GET") << c.name;
        EXPECT_EQ(server.requests()[0].path, "/v1/models") << c.name;
    }

    // A refused connection is the case reported as notRunning, whereas a server that answers badly
    // gives other.
    ChatCompletionsClient nobodyThere(settings("http://127.0.0.1:" + std::to_string(closedPort())));
    EXPECT_EQ(nobodyThere.checkAvailability({}), Unavailability::notRunning);
}

TEST(ChatCompletionsClient, OnlyAddressesOfThisComputerAreContacted) {
    // The server answers on every address of this machine, so a client that tried another one
    // would reach it.
    FakeModelServer server(serving({200, FakeModelServer::completion("Hi.")}),
                           QHostAddress(QHostAddress::Any));
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string address;
        std::optional<Unavailability> expected;
    };
    // An empty address, a missing or non-http scheme, or an empty host gives notConfigured. Hosts
    // that only look local, such as a trailing dot, a longer domain or userinfo before @, give
    // notLocal.
    std::vector<Case> refused = {
        {"", Unavailability::notConfigured},
        {"  ", Unavailability::notConfigured},
        {"127.0.0.1:" + port, Unavailability::notConfigured},
        {"https://127.0.0.1:" + port, Unavailability::notConfigured},
        {"ftp://127.0.0.1:" + port, Unavailability::notConfigured},
        {"http://", Unavailability::notConfigured},
        {"http://example.com:" + port, Unavailability::notLocal},
        {"http://127.0.0.1.example.com:" + port, Unavailability::notLocal},
        {"http://localhost.:" + port, Unavailability::notLocal},
        {"http://127.0.0.1@example.com:" + port, Unavailability::notLocal},
    };
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // The server, bound to every address, would answer on each of these non-loopback IPv4
        // addresses of this machine, yet they must still be refused as notLocal.
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            refused.push_back(
                {"http://" + address.toString().toStdString() + ":" + port, Unavailability::notLocal});
        }
    }
    for (const Case& c : refused) {
        ChatCompletionsClient client(settings(c.address));
        EXPECT_EQ(client.checkAvailability({}), c.expected) << c.address;
        EXPECT_THROW(client.respond(plainRequest(), {}), LanguageModelError) << c.address;
    }
    // Zero connections shows that every refusal was decided from the address text alone, without
    // trying it.
    EXPECT_EQ(server.connections(), 0);

    // Accepted forms include localhost in any case, a trailing slash or /v1 path, any 127.x.y.z
    // address, and 2130706433, which is 127 × 2^24 + 1, the integer form of 127.0.0.1.
    std::vector<std::string> accepted = {
        "http://127.0.0.1:" + port,          "http://localhost:" + port,
        "http://LOCALHOST:" + port + "/",    "http://127.0.0.1:" + port + "/v1",
        "http://127.3.2.1:" + port + "/v1/", "http://2130706433:" + port};
    // IPv6 loopback is tried only when this machine can listen on ::1.
    if (QTcpServer probe; probe.listen(QHostAddress::LocalHostIPv6)) {
        accepted.push_back("http://[::1]:" + port);
    }
    for (const std::string& address : accepted) {
        const std::size_t before = server.requests().size();
        ChatCompletionsClient client(settings(address));
        EXPECT_EQ(client.checkAvailability({}), std::nullopt) << address;
        EXPECT_EQ(client.respond(plainRequest(), {}).text, "Hi.") << address;
        const std::vector<FakeModelServer::Request> requests = server.requests();
        // Each accepted address costs exactly two requests, the model list and the completion, and
        // a /v1 already in the address is not doubled in the path.
        ASSERT_EQ(requests.size(), before + 2) << address;
        EXPECT_EQ(requests.back().path, "/v1/chat/completions") << address;
    }
}

TEST(ChatCompletionsClient, ARequestCarriesTheInstructionsPromptAndSchema) {
    FakeModelServer server(serving({200, FakeModelServer::completion(R"({"keywords":["x"],"days":0})")}));
    const nlohmann::ordered_json schema = {
        {"type", "object"}, {"properties", {{"days", {{"type", "integer"}, {"maximum", 365}}}}}};
    const std::string schemaText =
        R"({"type":"object","properties":{"days":{"type":"integer","maximum":365}}})";

    // Without a configured name the model the server listed first is asked for.
    ChatCompletionsClient client(settings(server.url()));
    ASSERT_EQ(client.checkAvailability({}), std::nullopt);
    // Valid UTF-8 such as é goes out unescaped, as the expected body shows.
    EXPECT_EQ(client.respond({"Make keywords.", "Where was the café?", schema, "Plan"}, {}).text,
              R"({"keywords":["x"],"days":0})");
    FakeModelServer::Request sent = server.requests().back();
    EXPECT_EQ(sent.method, "POST");
    // The expected body fixes the key order: model, then response_format with a json_schema named
    // by the request and strict set to true, then messages. The schema also goes into the system
    // message after the instructions, escaped as text inside the JSON string.
    EXPECT_EQ(
        sent.body.toStdString(),
        R"({"model":"first-model","response_format":{"type":"json_schema","json_schema":{"name":"Plan",)"
        R"("strict":true,"schema":)" +
            schemaText +
            R"(}},"messages":[{"role":"system","content":"Make keywords.\n\nReply with one JSON object )"
            R"(that follows this JSON schema:\n)" +
            insideString(schemaText) + R"("},{"role":"user","content":"Where was the café?"}]})");

    // A configured name is asked for by that name; text that is not UTF-8 is sent replaced.
    ChatCompletionsClient named(settings(server.url(), "second-model"));
    // A bounded request asks for at most that many tokens.
    named.respond({"Be brief.", "caf\xC3 and more", std::nullopt, {}, 64}, {});
    // The lone \xC3 byte arrives as the replacement character. With no schema there is no
    // response_format, and max_tokens comes right after the model.
    sent = server.requests().back();
    EXPECT_EQ(sent.body.toStdString(),
              R"({"model":"second-model","max_tokens":64,"messages":[{"role":"system",)"
              R"("content":)"
              R"("Be brief."},{"role":"user","content":"caf)"
              "\xEF\xBF\xBD"
              R"( and more"}]})");
}

TEST(ChatCompletionsClient, TheReplyComesWithoutTheModelsReasoningAndSaysWhenTheBoundCutIt) {
    // Builds a completion body with one choice; a null finish leaves finish_reason out, and a null
    // content makes the message content JSON null.
    const auto choice = [](nlohmann::json content, const char* finish) {
        nlohmann::json reply = {
            {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}};
        if (finish) {
            reply["choices"][0]["finish_reason"] = finish;
        }
        return QByteArray::fromStdString(reply.dump());
    };
    const struct {
        const char* name;
        QByteArray body;
        // A finish_reason of "length" sets the cut flag, while "stop" or no reason leaves it
        // clear. Each <think>…</think> block is removed with only its tags, so surrounding text
        // and newlines stay, and an unclosed block at the end removes everything from its tag on.
        LanguageModel::Reply expected;
    } cases[] = {
        {"whole", choice("It was ACME.", "stop"), {"It was ACME.", false}},
        {"no reason given", choice("It was ACME.", nullptr), {"It was ACME.", false}},
        {"cut at the bound", choice("It was AC", "length"), {"It was AC", true}},
        {"reasoning first",
         choice("<think>The user asks...</think>\n\nIt was ACME.", "stop"),
         {"\n\nIt was ACME.", false}},
        {"two reasoning blocks",
         choice("<think>a</think>One <think>b</think>two", "stop"),
         {"One two", false}},
        {"only reasoning, cut", choice("<think>The user asks about the invoice, so", "length"), {"", true}},
        {"no content at all", choice(nullptr, "length"), {"", true}},
    };
    for (const auto& c : cases) {
        FakeModelServer server(serving({200, c.body}));
        ChatCompletionsClient client(settings(server.url(), "m"));
        EXPECT_EQ(client.respond(plainRequest(), {}), c.expected) << c.name;
    }
}

TEST(ChatCompletionsClient, AFailedRequestThrowsAndIsNotRepeated) {
    const struct {
        const char* name;
        FakeModelServer::Response response;
        // A 500 gives its status with the server's error message, and a 503 that is loading is
        // reported as busy.
        const char* reason;
    } cases[] = {
        {"server error", {500, R"({"error":{"message":"out of memory"}})"}, "HTTP status 500: out of memory"},
        {"loading", {503, R"({"error":"Loading model"})"}, "busy"},
        {"garbage", {200, "Sure! Here you go"}, "could not be read"},
        {"no choices", {200, R"({"choices":[]})"}, "could not be read"},
        {"no message", {200, R"({"choices":[{"finish_reason":"stop"}]})"}, "could not be read"},
        {"no answer", {200, {}, true}, "did not answer"},
    };
    for (const auto& c : cases) {
        FakeModelServer server([&](const FakeModelServer::Request&) { return c.response; });
        // thrownFor returns nothing when respond succeeded, having already recorded that as a
        // failure; otherwise the message must contain the reason.
        if (const auto error = thrownFor<LanguageModelError>(server, c.name)) {
            EXPECT_NE(std::string(error->what()).find(c.reason), std::string::npos)
                << c.name << ": " << error->what();
        }
        // Exactly one request per case means that a failed request is not repeated.
        EXPECT_EQ(server.requests().size(), 1u) << c.name;
    }
    // A refused connection also makes respond throw.
    ChatCompletionsClient nobodyThere(settings("http://127.0.0.1:" + std::to_string(closedPort())));
    EXPECT_THROW(nobodyThere.respond(plainRequest(), {}), LanguageModelError);
}

// A busy server (429, or 503 while it loads) is told apart, with how long it asked to wait: in
// seconds or until a date.
TEST(ChatCompletionsClient, ABusyServerIsToldApartWithHowLongToWait) {
    // The date is two minutes ahead, and the expected range of 100 to 121 seconds allows for the
    // date's whole-second precision and the time that passes before it is read.
    const QByteArray inTwoMinutes =
        QDateTime::currentDateTimeUtc().addSecs(120).toString(Qt::RFC2822Date).toLatin1();
    const struct {
        const char* name;
        FakeModelServer::Response response;
        std::optional<std::int64_t> atLeast;
        // The fifth Response field is extra header text, with each line ending in CRLF.
        std::optional<std::int64_t> atMost;
    } cases[] = {
        {"seconds",
         {429, R"({"error":"slow down"})", false, "application/json", "Retry-After: 30\r\n"},
         30,
         30},
        {"date", {503, {}, false, "application/json", "Retry-After: " + inTwoMinutes + "\r\n"}, 100, 121},
        {"unsaid", {503, R"({"error":"Loading model"})"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeModelServer server([&](const FakeModelServer::Request&) { return c.response; });
        // 429 and 503 both throw LanguageModelBusy, and retryAfter is set only when a Retry-After
        // header came with the response.
        if (const auto busy = thrownFor<LanguageModelBusy>(server, c.name)) {
            ASSERT_EQ(busy->retryAfter.has_value(), c.atLeast.has_value()) << c.name;
            if (c.atLeast) {
                EXPECT_GE(busy->retryAfter->count(), *c.atLeast) << c.name;
                EXPECT_LE(busy->retryAfter->count(), *c.atMost) << c.name;
            }
        }
    }
}

TEST(ChatCompletionsClient, ProxySettingsAreIgnored) {
    FakeModelServer proxy([](const FakeModelServer::Request&) { return FakeModelServer::Response{502, {}}; });
    FakeModelServer server(serving({200, FakeModelServer::completion("Direct.")}));
    const std::string proxyURL = proxy.url();
    // Both spellings of the usual proxy variables point at a server that answers 502, so the
    // "Direct." reply and zero proxy connections show that they are not used.
    for (const char* variable : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::setenv(variable, proxyURL.c_str(), 1);
    }
    ChatCompletionsClient client(settings(server.url(), "m"));
    const std::string reply = client.respond(plainRequest(), {}).text;
    // The variables are unset before the checks, so later tests in this process run without them.
    for (const char* variable : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(variable);
    }
    EXPECT_EQ(reply, "Direct.");
    EXPECT_EQ(proxy.connections(), 0);
}

TEST(ChatCompletionsClient, AStopEndsARequestThatIsStillWaiting) {
    // The server never answers and the timeout is an hour, so only the stop can end the request.
    FakeModelServer server(serving({200, {}, true}));
    ChatCompletionsClient::Settings patient = settings(server.url(), "m");
    patient.responseTimeout = std::chrono::hours(1);
    ChatCompletionsClient client(patient);
    std::stop_source stop;
    auto request =
        std::async(std::launch::async, [&] { return client.respond(plainRequest(), stop.get_token()); });
    // The test waits until the server has recorded the request, so the stop hits a request that is
    // already waiting.
    const bool waiting = server.waitForRequests(1, 30s);
    // Stopped either way, so that the request ends and the test with it.
    stop.request_stop();
    ASSERT_TRUE(waiting) << "the request never reached the server";
    EXPECT_THROW(request.get(), LanguageModelError);
}

TEST(ChatCompletionsClient, WithNothingNamedAServerOnAUsualPortIsOnlyProposedUntilTheUserNamesIt) {
    using Source = LanguageModel::Location::Source;
    const QByteArray oneModel = R"({"data":[{"id":"found-model"}]})";
    FakeModelServer notAModelServer([](const FakeModelServer::Request&) {
        return FakeModelServer::Response{404, "<html>Not found</html>", false, "text/html"};
    });
    FakeModelServer stillLoading([](const FakeModelServer::Request&) {
        return FakeModelServer::Response{503, R"({"error":{"message":"Loading model"}})"};
    });
    FakeModelServer model([&](const FakeModelServer::Request& request) {
        return request.path == "/v1/models"
                   ? FakeModelServer::Response{200, oneModel}
                   : FakeModelServer::Response{200, FakeModelServer::completion("Found.")};
    });
    FakeModelServer later([](const FakeModelServer::Request&) {
        return FakeModelServer::Response{200, twoModels};
    });
    const auto port = [](const FakeModelServer& server) { return server.port(); };
    // What reached the server beyond the question whether it lists a model.
    const auto withContent = [](const FakeModelServer& server) {
        const auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [](const FakeModelServer::Request& request) {
            return request.path != "/v1/models";
        });
    };

    // The address is empty, so the client looks on discoveryPorts in order. The closed port, the
    // 404 server and the loading server are passed over, model is the first one found, and later,
    // listed after it, is never contacted.
    ChatCompletionsClient::Settings looking = settings("");
    looking.discoveryPorts = {closedPort(), port(notAModelServer), port(stillLoading), port(model),
                              port(later)};
    ChatCompletionsClient client(looking);
    EXPECT_EQ(client.location(), std::nullopt) << "not looked for yet";
    // The check finds model yet reports notConfigured, because a found server is only proposed and
    // respond sends it nothing.
    EXPECT_EQ(client.checkAvailability({}), Unavailability::notConfigured);
    const std::string address = "http://127.0.0.1:" + std::to_string(port(model));
    EXPECT_EQ(client.location(), (LanguageModel::Location{address, "found-model", Source::found}))
        << "the first one found is proposed";
    EXPECT_THROW(client.respond(plainRequest(), {}), LanguageModelError);
    EXPECT_EQ(withContent(model), 0);
    EXPECT_EQ(later.connections(), 0);

    // The user chooses it: now it is asked.
    client.setNamedLocation(address, "");
    EXPECT_EQ(client.checkAvailability({}), std::nullopt);
    EXPECT_EQ(client.location(), (LanguageModel::Location{address, "found-model", Source::settings}));
    EXPECT_EQ(client.respond(plainRequest(), {}).text, "Found.");
    EXPECT_EQ(withContent(model), 1);
    EXPECT_TRUE(model.requests().back().body.contains(R"("model":"found-model")"));

    // Named by the user: only that server is asked, and shown as named until a check reaches it.
    FakeModelServer named(serving({200, FakeModelServer::completion("Named.")}));
    // Spaces are trimmed, and location shows the address as given, with /v1, until a check reaches
    // the server; after that it shows the address without /v1.
    client.setNamedLocation(" " + named.url() + "/v1 ", "second-model");
    EXPECT_EQ(client.location(),
              (LanguageModel::Location{named.url() + "/v1", "second-model", Source::settings}));
    const std::size_t askedBefore = model.requests().size();
    EXPECT_EQ(client.checkAvailability({}), std::nullopt);
    EXPECT_EQ(client.location(), (LanguageModel::Location{named.url(), "second-model", Source::settings}));
    EXPECT_EQ(client.respond(plainRequest(), {}).text, "Named.");
    EXPECT_EQ(model.requests().size(), askedBefore) << "no looking around while one is named";

    // A named address off this computer is refused, and nothing is looked for instead.
    client.setNamedLocation("http://localhost.:8080", "");
    EXPECT_EQ(client.checkAvailability({}), Unavailability::notLocal);
    EXPECT_EQ(client.location(), (LanguageModel::Location{"http://localhost.:8080", "", Source::settings}));
    EXPECT_THROW(client.respond(plainRequest(), {}), LanguageModelError);
    EXPECT_EQ(model.requests().size(), askedBefore);

    // Named no more: proposed again, never asked; with nothing there (or only a server still
    // loading), nothing is proposed.
    client.setNamedLocation("", "");
    EXPECT_EQ(client.checkAvailability({}), Unavailability::notConfigured);
    EXPECT_EQ(client.location()->source, Source::found);
    EXPECT_THROW(client.respond(plainRequest(), {}), LanguageModelError);
    EXPECT_EQ(withContent(model), 1);
    looking.discoveryPorts = {closedPort(), port(notAModelServer), port(stillLoading)};
    ChatCompletionsClient nothingThere(looking);
    EXPECT_EQ(nothingThere.checkAvailability({}), Unavailability::notConfigured);
    EXPECT_EQ(nothingThere.location(), std::nullopt);
}

TEST(ChatCompletionsClient, AnAddressInTheEnvironmentWinsOverTheNamedOne) {
    using Source = LanguageModel::Location::Source;
    FakeModelServer environment(serving({200, FakeModelServer::completion("From the environment.")}));
    FakeModelServer named(serving({200, FakeModelServer::completion("Named.")}));
    // An address in Settings is reported as Source::environment and outranks a later
    // setNamedLocation, and the named server, though also on a discovery port, gets no connection.
    ChatCompletionsClient::Settings fromEnvironment = settings(environment.url(), "second-model");
    fromEnvironment.discoveryPorts = {named.port()};
    ChatCompletionsClient client(fromEnvironment);
    client.setNamedLocation(named.url(), "first-model");
    EXPECT_EQ(client.checkAvailability({}), std::nullopt);
    EXPECT_EQ(client.location(),
              (LanguageModel::Location{environment.url(), "second-model", Source::environment}));
    EXPECT_EQ(client.respond(plainRequest(), {}).text, "From the environment.");
    EXPECT_EQ(named.connections(), 0);
}

} // namespace
