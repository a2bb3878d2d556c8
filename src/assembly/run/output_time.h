#pragma once

// The time an output is dated: the run's, or where SOURCE_DATE_EPOCH is
// set, that one, in UTC, so that the same folder makes the same bytes
// again.

#include <QDateTime>
#include <QString>

namespace quirefold {

// The time of `epoch`, SOURCE_DATE_EPOCH's value (a decimal count of
// seconds since 1970-01-01 UTC), in UTC; `now` where it is empty. Throws
// a failure for any other value: whoever set it asked for output made
// again byte for byte, which the clock would not give.
QDateTime output_time(const QString& epoch, const QDateTime& now);

// The same for this run: its environment and the clock.
QDateTime output_time();

}  // namespace quirefold
