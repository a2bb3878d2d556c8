/*
 * Watches a window for its close event and passes the event on, so the window still closes.
 */
#include "ui/close_request.h"

#include "assembly/base/interruption.h"
#include "ui/generate_command.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace quirefold {

namespace {

class close_filter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Asked for only during a run, whose end clears the request; one made while idle could stop
    // the next run.
    if (event->type() == QEvent::Close && run_in_progress()) {
      request_interruption();
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void stop_runs_on_close(QWidget* window) { window->installEventFilter(new close_filter(window)); }

}  // namespace quirefold
