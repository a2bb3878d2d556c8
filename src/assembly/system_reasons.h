#pragma once

// Why the system refused, as a report tells it: for the causes users meet
// most (a read-only or full disk, a right they lack, a file another program
// holds) the tool's own translated sentence leads, and the system's own
// words follow it in brackets; anything else keeps the system's words.

#include <QString>

#include <system_error>

namespace quirefold {

QString system_reason(const std::error_code& error);

// With the words the system or Qt gave for `error`, where they are at hand.
QString system_reason(const std::error_code& error, const QString& system_words);

}  // namespace quirefold
