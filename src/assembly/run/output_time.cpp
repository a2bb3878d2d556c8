#include "assembly/run/output_time.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace quirefold {

namespace {

// 9999-12-31T23:59:59Z, the last time a PDF date holds.
constexpr qint64 last_second = 253402300799;

}  // namespace

QDateTime output_time(const QString& epoch, const QDateTime& now) {
  if (epoch.isEmpty()) {
    // To the second, as the dates are written.
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::OffsetFromUTC,
                                         now.offsetFromUtc());
  }
  // Digits alone: no sign, space or fraction, as reproducible builds ask.
  static const QRegularExpression digits(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,12}")));
  bool read = digits.match(epoch).hasMatch();
  const qint64 seconds = read ? epoch.toLongLong(&read) : 0;
  if (!read || seconds > last_second) {
    fail(QCoreApplication::translate("output_time",
                                     "SOURCE_DATE_EPOCH is \"%1\", which is not a count of "
                                     "seconds since 1970 up to the year 9999: unset it or give "
                                     "one, such as \"date +%s\" prints")
             .arg(epoch));
  }
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QDateTime output_time() {
  return output_time(qEnvironmentVariable("SOURCE_DATE_EPOCH"), QDateTime::currentDateTime());
}

}  // namespace quirefold
