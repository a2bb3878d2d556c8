#include "assembly/base/command_report.h"

#include "assembly/base/interruption.h"
#include "platform/standard_output.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace quirefold {

namespace {

// The line names the tool and says why, in the user's words: the
// command's name is the code's and no user's.
void report(const char* name, const QString& reason, const failure_display& display) noexcept {
  write_text(stderr, QStringLiteral("quirefold: ") + reason + u'\n');
  if (!display) {
    return;
  }
  try {
    display(name, reason);
  } catch (...) {
    // The report on standard error stands.
  }
}

}  // namespace

bool run_reported(const char* name, const std::function<void()>& command,
                  const failure_display& display) noexcept {
  try {
    command();
    return true;
  } catch (const run_interrupted& stop) {
    // Asked for by the user (the window closed, Ctrl-C): nothing to show.
    report(name, QString::fromStdString(stop.what()), {});
  } catch (const std::exception& failure) {
    report(name, QString::fromStdString(failure.what()), display);
  } catch (...) {
    report(name, QCoreApplication::translate("failure", "unknown error"), display);
  }
  return false;
}

}  // namespace quirefold
