#include "IdLiterals.h"

namespace vesperline::mcp::IdLiterals {

namespace {

// Walks the message as SAX events and notes, for each object at the depth of the messages, the text
// of an "id" member that the parser could only read as a floating-point number.
class Collector final : public nlohmann::json_sax<Json> {
  public:
    std::vector<std::optional<std::string>> literals;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t& text) override {
        if (idNext_ && depth_ == messageDepth()) {
            literals.back() = text;
        }
        return value();
    }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        opened(true);
        return true;
    }
    bool key(string_t& name) override {
        idNext_ = depth_ == messageDepth() && name == "id";
        return true;
    }
    bool end_object() override { return closed(); }
    bool start_array(std::size_t) override {
        opened(false);
        return true;
    }
    bool end_array() override { return closed(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // A batch's messages lie one level deeper than a single message.
    int messageDepth() const { return batch_ ? 2 : 1; }
    void opened(bool object) {
        if (depth_ == 0) {
            batch_ = !object;
        }
        ++depth_;
        if (depth_ == messageDepth()) {
            // Every element of a batch has its entry, objects or not; a single message has one.
            literals.emplace_back();
        }
        idNext_ = false;
    }
    bool closed() {
        --depth_;
        idNext_ = false;
        return true;
    }
    bool value() {
        if (batch_ && depth_ == 1) {
            literals.emplace_back(); // a batch element that is no object
        }
        idNext_ = false;
        return true;
    }

    int depth_ = 0;
    bool batch_ = false;
    bool idNext_ = false;
};

} // namespace

std::vector<std::optional<std::string>> of(std::string_view message) {
    Collector collector;
    Json::sax_parse(message, &collector);
    return collector.literals;
}

std::string compact(const Json& reply, const std::optional<std::string>& literal) {
    const auto dump = [](const Json& value) {
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    if (!literal || !reply.contains("id")) {
        return dump(reply);
    }
    // Every reply begins with its version and its id; the id is written in place of a null.
    Json withoutID = reply;
    withoutID["id"] = nullptr;
    std::string text = dump(withoutID);
    const std::string head = R"({"jsonrpc":"2.0","id":null)";
    if (!text.starts_with(head)) {
        return dump(reply);
    }
    text.replace(head.size() - 4, 4, *literal);
    return text;
}

} // namespace vesperline::mcp::IdLiterals
