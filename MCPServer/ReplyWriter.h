#pragma once

#include "Server.h"

#include <optional>
#include <string>
#include <vector>

namespace vesperline::mcp {

// Writes replies as single lines of compact JSON to a file descriptor, each in one piece.
class ReplyWriter final {
  public:
    explicit ReplyWriter(int fd) : fd_(fd) {}

    // Writes one reply object, its id as `idLiteral` when one is given (IdLiterals). Bytes that are
    // not UTF-8 in its strings become U+FFFD, so every request still gets its answer.
    void writeMessage(const Json& reply, const std::optional<std::string>& idLiteral = std::nullopt);
    // Writes an array of replies, each with its id literal, if any.
    void writeBatch(const std::vector<Json>& replies,
                    const std::vector<std::optional<std::string>>& idLiterals);

    // Whether the reader has gone away (a write failed); nothing more can be delivered.
    bool isClosed() const { return closed_; }

  private:
    void writeLine(std::string line);

    int fd_;
    bool closed_ = false;
};

} // namespace vesperline::mcp
