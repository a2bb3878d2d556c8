#pragma once

// Why the system refused, as a report tells it: for the causes users meet
// most (a read-only or full disk, a right they lack, a file another program
// holds) the tool's own translated sentence leads, and the system's own
// words follow it in brackets; anything else keeps the system's words.

#include <QFileDevice>
#include <QString>

#include <system_error>

namespace quirefold {

QString system_reason(const std::error_code& error);

// With the words the system or Qt gave for `error`, where they are at hand.
QString system_reason(const std::error_code& error, const QString& system_words);

// Why an operation on `file` has just failed. Call clear_system_error()
// before the operation and this right after it, before anything else can
// change the system's error, so that an older one is not taken for its cause.
QString file_reason(const QFileDevice& file);

}  // namespace quirefold
