// Framing of the server's standard input and output: lines, batches, the loop's own errors, and how
// the process ends.
#include "ServerProcess.h"

#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using mcptest::Json;
using mcptest::runSession;

namespace {

// Both replies carry a null id, because no request id could be read; the codes are the JSON-RPC
// ones for a parse error and an invalid request.
constexpr const char* parseError =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
constexpr const char* invalidRequest =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})";

// `name` becomes the suffix of the generated test's name, through the lambda at the end of the
// instantiation.
struct FramingCase {
    const char* name;
    std::string input;
    std::string output;
};

class Framing : public testing::TestWithParam<FramingCase> {};

// Each case runs a whole session over `input` and demands exactly `output` on standard output,
// nothing on standard error, and exit status 0.
TEST_P(Framing, AnswersEachLineExactly) {
    testsupport::ScopedDataDirectory data;
    const auto ending = runSession(GetParam().input);
    EXPECT_EQ(ending.output, GetParam().output);
    EXPECT_EQ(ending.errors, "");
    EXPECT_EQ(ending.exitStatus, 0);
}

std::string line(const std::string& text) {
    return text + "\n";
}

constexpr const char* pingReply = R"({"jsonrpc":"2.0","id":1,"result":{}})";
// The size refusal has a null id, because the line is not parsed at all.
constexpr const char* tooLong =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: message longer than 4 MB"}})";
// 4 << 20 is 4,194,304 bytes, the longest line accepted, not counting its line feed.
constexpr std::size_t maximumLine = 4 << 20;

// A ping whose line, without its line feed, is `bytes` long (padded with spaces inside the object).
std::string pingOfLength(std::size_t bytes) {
    // The ping is 24 bytes, so `bytes` must be at least 24; for example `pingOfLength(30)` is "{",
    // 6 spaces, then the other 23 bytes.
    const std::string ping = R"({"id":1,"method":"ping"})";
    return "{" + std::string(bytes - ping.size(), ' ') + ping.substr(1);
}

// A batch of `count` pings, and the replies to it.
std::string pings(int count) {
    // Every ping has id 1, so each reply in the batch is the same `pingReply`.
    std::string batch = "[";
    for (int i = 0; i < count; ++i) {
        batch += std::string(i ? "," : "") + R"({"id":1,"method":"ping"})";
    }
    return batch + "]";
}
std::string pingReplies(int count) {
    std::string replies = "[";
    for (int i = 0; i < count; ++i) {
        replies += std::string(i ? "," : "") + pingReply;
    }
    return replies + "]";
}

// The cases pin down these rules. Whitespace-only lines get no reply. A bare value gets a parse
// error, while a non-object inside a batch gets an invalid-request entry. Notifications get no
// reply, so a batch of only notifications writes nothing. A batch reply escapes "/" as "\/" and a
// single reply does not. Numeric ids are echoed digit for digit, and invalid UTF-8 becomes U+FFFD.
// A line of exactly the limit is served, one byte more is refused, and a batch may hold up to 100
// messages.
INSTANTIATE_TEST_SUITE_P(
    Lines, Framing,
    testing::Values(
        FramingCase{"NoInput", "", ""}, FramingCase{"BlankLines", "\n   \t \n\r\n", ""},
        FramingCase{"UnicodeSpaceOnly", "\u00a0\u3000\u2028\n", ""},
        FramingCase{
            "EmptyBatch", "[]\n",
            line(
                R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: empty batch"}})")},
        FramingCase{"BareNumber", "5\n", line(parseError)},
        FramingCase{"BareString", "\"ping\"\n", line(parseError)},
        FramingCase{"BareNull", "null\n", line(parseError)},
        FramingCase{"BareBoolean", "true\n", line(parseError)},
        FramingCase{"TruncatedObject", "{\"id\":1,\"method\":\"ping\"\n", line(parseError)},
        FramingCase{"TwoObjects", "{\"id\":1,\"method\":\"ping\"}{\"id\":2,\"method\":\"ping\"}\n",
                    line(parseError)},
        FramingCase{"NestedTooDeep",
                    "{\"id\":" + std::string(100000, '[') + std::string(100000, ']') +
                        ",\"method\":\"ping\"}\n",
                    line(parseError)},
        FramingCase{"NestedModerately",
                    "{\"id\":1,\"params\":{\"deep\":" + std::string(100, '[') + std::string(100, ']') +
                        "},\"method\":\"ping\"}\n",
                    line(pingReply)},
        FramingCase{
            "NotificationsOnlyBatch",
            "[{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"},{\"method\":\"ping\"}]\n", ""},
        FramingCase{"MixedBatch",
                    "[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"},5,{\"method\":\"notifications/"
                    "initialized\"}]\n",
                    line(std::string(R"([{"jsonrpc":"2.0","id":1,"result":{}},)") + invalidRequest + "]")},
        FramingCase{"SlashInSingleReply", "{\"id\":\"a/b\",\"method\":\"ping\"}\n",
                    line(R"({"jsonrpc":"2.0","id":"a/b","result":{}})")},
        FramingCase{"SlashInBatchReply", "[{\"id\":\"a/b\",\"method\":\"ping\"}]\n",
                    line(R"([{"jsonrpc":"2.0","id":"a\/b","result":{}}])")},
        // An id that is no string or number names no request: refused, with a null id.
        FramingCase{"IdNull", "{\"id\":null,\"method\":\"ping\"}\n", line(invalidRequest)},
        FramingCase{"IdTrue", "{\"id\":true,\"method\":\"ping\"}\n", line(invalidRequest)},
        FramingCase{"IdArray", "{\"id\":[],\"method\":\"ping\"}\n", line(invalidRequest)},
        FramingCase{"IdObject", "{\"id\":{\"b\":[1,2],\"a\":true},\"method\":\"ping\"}\n",
                    line(invalidRequest)},
        FramingCase{"IdNullWithoutMethod", "{\"id\":null}\n", line(invalidRequest)},
        FramingCase{"IdOddInBatch", "[{\"id\":{},\"method\":\"ping\"},{\"id\":2,\"method\":\"ping\"}]\n",
                    line(std::string("[") + invalidRequest + R"(,{"jsonrpc":"2.0","id":2,"result":{}}])")},
        // Numbers are echoed exactly as sent, beyond 64 bits too.
        FramingCase{"IdBeyond64Bits", "{\"id\":123456789012345678901234567890,\"method\":\"ping\"}\n",
                    line(R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"result":{}})")},
        FramingCase{"IdLargestUnsigned", "{\"id\":18446744073709551615,\"method\":\"ping\"}\n",
                    line(R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{}})")},
        FramingCase{
            "IdWithExponentAndFraction", "{\"id\":1.50e3,\"method\":\"nothing\"}\n",
            line(
                R"({"jsonrpc":"2.0","id":1.50e3,"error":{"code":-32601,"message":"Method not found: nothing"}})")},
        FramingCase{
            "IdBeyond64BitsInBatch",
            "[{\"method\":\"ping\"},{\"id\":-98765432109876543210,\"method\":\"ping\"},{\"id\":1,\"method\":"
            "\"ping\"}]\n",
            line(
                R"([{"jsonrpc":"2.0","id":-98765432109876543210,"result":{}},{"jsonrpc":"2.0","id":1,"result":{}}])")},
        FramingCase{"IdString", "{\"id\":\"abc\",\"method\":\"ping\"}\n",
                    line(R"({"jsonrpc":"2.0","id":"abc","result":{}})")},
        FramingCase{"IdNumber", "{\"id\":7,\"method\":\"ping\"}\n",
                    line(R"({"jsonrpc":"2.0","id":7,"result":{}})")},
        FramingCase{"CarriageReturnAndSpaces", "  {\"id\":1,\"method\":\"ping\"}\t\r\n",
                    line(R"({"jsonrpc":"2.0","id":1,"result":{}})")},
        FramingCase{"LastLineWithoutLineFeed", "{\"id\":1,\"method\":\"ping\"}",
                    line(R"({"jsonrpc":"2.0","id":1,"result":{}})")},
        FramingCase{"InvalidUTF8InRequest", "{\"id\":\"a\xff\xfe\",\"method\":\"ping\"}\n",
                    line("{\"jsonrpc\":\"2.0\",\"id\":\"a\xef\xbf\xbd\xef\xbf\xbd\",\"result\":{}}")},
        FramingCase{"NonASCIIWrittenAsUTF8", "{\"id\":\"\\u2014\",\"method\":\"ping\"}\n",
                    line("{\"jsonrpc\":\"2.0\",\"id\":\"\u2014\",\"result\":{}}")},
        FramingCase{"LineOfTheLongestLength", line(pingOfLength(maximumLine)), line(pingReply)},
        FramingCase{"LineOneByteTooLongIsRefusedAndTheNextServed",
                    line(pingOfLength(maximumLine + 1)) + line(R"({"id":1,"method":"ping"})"),
                    line(tooLong) + line(pingReply)},
        FramingCase{"LineFarTooLongAcrossManyReads",
                    line(R"({"id":1,"method":"ping"})") + std::string(3 * maximumLine, '[') + "\n" +
                        line(R"({"id":1,"method":"ping"})"),
                    line(pingReply) + line(tooLong) + line(pingReply)},
        FramingCase{"LineTooLongWithoutLineFeed", std::string(maximumLine + 1, 'x'), line(tooLong)},
        FramingCase{"BatchOfTheLongestLength", line(pings(100)), line(pingReplies(100))},
        FramingCase{
            "BatchOneTooLongIsRefusedWhole", line(pings(101)) + line(R"({"id":1,"method":"ping"})"),
            line(
                R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: batch of more than 100 messages"}})") +
                line(pingReply)},
        FramingCase{"RepliesInInputOrder",
                    "{\"id\":1,\"method\":\"ping\"}\n5\n{\"id\":2,\"method\":\"ping\"}\n",
                    line(R"({"jsonrpc":"2.0","id":1,"result":{}})") + line(parseError) +
                        line(R"({"jsonrpc":"2.0","id":2,"result":{}})")}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

// A 3,000,000-character id, below the 4 MB limit, must come back unchanged in the reply.
TEST(MessageLoop, LongLineIsReadWhole) {
    testsupport::ScopedDataDirectory data;
    const std::string id(3'000'000, 'x');
    const auto ending = runSession("{\"id\":\"" + id + "\",\"method\":\"ping\"}\n");
    EXPECT_EQ(ending.output, "{\"jsonrpc\":\"2.0\",\"id\":\"" + id + "\",\"result\":{}}\n");
    EXPECT_EQ(ending.exitStatus, 0);
}

// The process keeps running between calls, and each `call` gets its reply before sending the next
// request. So replies are written as each line is answered, and `finish` finds no output left
// over.
TEST(MessageLoop, EachReplyLeavesBeforeTheNextLineIsRead) {
    testsupport::ScopedDataDirectory data;
    mcptest::ServerProcess server;
    EXPECT_EQ(server.call(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}})["id"], 1);
    EXPECT_EQ(server.call(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}})["id"], 2);
    const auto ending = server.finish();
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(ending.exitStatus, 0);
}

TEST(MessageLoop, ClosedOutputEndsTheProcessQuietly) {
    testsupport::ScopedDataDirectory data;
    mcptest::ServerProcess server;
    // With the server's output closed before any request, its replies cannot be delivered. It must
    // still end with status 0 and write nothing to standard error.
    server.closeOutput();
    std::string pings;
    // The 1000 requests all ask for the tool list, so the server keeps trying to write many
    // replies after its output has closed.
    for (int i = 0; i < 1000; ++i) {
        pings += "{\"id\":" + std::to_string(i) + ",\"method\":\"tools/list\"}\n";
    }
    server.send(pings);
    const auto ending = server.finish();
    EXPECT_EQ(ending.errors, "");
    EXPECT_EQ(ending.exitStatus, 0);
}

} // namespace
