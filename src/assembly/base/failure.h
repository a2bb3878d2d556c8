#pragma once

// The one kind of failure the engine reports: input that is damaged or
// cannot be read, or a run that cannot go on. Its message is written for
// the user, in the language the texts are loaded in, and names what was
// wrong; whoever catches it shows the message as it stands.

#include <QString>

#include <stdexcept>

namespace quirefold {

class failure : public std::runtime_error {
 public:
  explicit failure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Throws a failure with `message`, already translated.
[[noreturn]] void fail(const QString& message);

}  // namespace quirefold
