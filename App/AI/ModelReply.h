#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesperline::ModelReply {

// How long a reply of the model may be asked to be, in its tokens: a few sentences fit with room to
// spare, and a model that runs away stops there instead of writing megabytes.
constexpr int searchPlanTokens = 512;
constexpr int answerTokens = 1024;
constexpr int summaryTokens = 1024;

// The most of a reply that is kept, stored and shown, in characters. Far more than a few sentences,
// and short enough that laying it out in a label takes no noticeable time.
constexpr std::size_t maxCharacters = 4000;

// `reply` cut to `maxCharacters`, with an ellipsis where it was cut. Servers that ignore the token
// bound, and summaries stored before it, still come back to a sane length.
std::string bounded(std::string_view reply);

} // namespace vesperline::ModelReply
