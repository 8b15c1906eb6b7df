#include "AI/ModelReply.h"

#include "Support/Graphemes.h"

namespace vesperline::ModelReply {

std::string bounded(std::string_view reply) {
    // A character is at most a few bytes, so a reply this short in bytes needs no counting.
    if (reply.size() <= maxCharacters) {
        return std::string(reply);
    }
    std::string kept = ostrel::Graphemes::prefix(reply, maxCharacters);
    if (kept.size() < reply.size()) {
        kept += "\u2026";
    }
    return kept;
}

} // namespace vesperline::ModelReply
