#include "ReplyWriter.h"

#include "IdLiterals.h"

#include <cerrno>
#include <unistd.h>

namespace vesperline::mcp {

void ReplyWriter::writeMessage(const Json& reply, const std::optional<std::string>& idLiteral) {
    writeLine(IdLiterals::compact(reply, idLiteral));
}

void ReplyWriter::writeBatch(const std::vector<Json>& replies,
                             const std::vector<std::optional<std::string>>& idLiterals) {
    std::string plain = "[";
    for (std::size_t index = 0; index < replies.size(); ++index) {
        plain +=
            (index > 0 ? "," : "") +
            IdLiterals::compact(replies[index], index < idLiterals.size() ? idLiterals[index] : std::nullopt);
    }
    plain += "]";
    // Batch replies have always been written with forward slashes escaped; a slash can only occur
    // inside a string (or an id literal, which holds none), so escaping every one keeps the value.
    std::string escaped;
    escaped.reserve(plain.size());
    for (const char c : plain) {
        if (c == '/') {
            escaped += '\\';
        }
        escaped += c;
    }
    writeLine(std::move(escaped));
}

void ReplyWriter::writeLine(std::string line) {
    if (closed_) {
        return;
    }
    line += '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(fd_, line.data() + written, line.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            closed_ = true;
            return;
        }
    }
}

} // namespace vesperline::mcp
