#pragma once

#include <QString>

#include <exception>

namespace vesperline {

class Format;

// What the user is told when the language model on this computer brought no usable reply, in the
// same words wherever it was asked: in Ask and in the journal's summary.
namespace ModelFailureText {

// Why the request that failed with `failure` brought nothing: a busy server (HTTP 429 or 503), with
// the wait it asked for when it said one, or any other failure (no answer in time, a page that is no
// reply, an error status); none counts as any other failure.
QString describe(const std::exception_ptr& failure, const Format& format);

// The model's reply held nothing but its reasoning, or was cut short, so none of it is kept.
QString unusable();

} // namespace ModelFailureText

} // namespace vesperline
