#include "platform/stop_requests.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace quirefold {

namespace {

constexpr int interrupted_exit_code = 130;

stop_request requested = nullptr;

// Set once the run has unwound; a closing console's handler waits for it
// on a thread of its own, never in a signal handler.
std::mutex unwinding;
std::condition_variable unwinding_done;
bool unwound = false;

#ifdef _WIN32

BOOL WINAPI on_console_control(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      requested();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning lets Windows end the process, before the run has
      // removed its named spool file (Windows has no unnamed one).
      requested();
      wait_until_unwound(close_grace);
      return TRUE;
    default:
      return FALSE;
  }
}

#else

// The signal that asked for the stop; SIGINT when none was received.
volatile std::sig_atomic_t received_signal = 0;

extern "C" void on_interrupt_signal(int number) {
  received_signal = number;
  requested();
}

void handle(int number) {
  struct sigaction action {};
  action.sa_handler = on_interrupt_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

#endif

}  // namespace

void install_stop_requests(stop_request request) {
  requested = request;
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_control, TRUE);
#else
  handle(SIGINT);
  handle(SIGTERM);
#endif
}

void run_unwound() noexcept {
  {
    const std::lock_guard lock(unwinding);
    unwound = true;
  }
  unwinding_done.notify_all();
}

bool wait_until_unwound(std::chrono::milliseconds timeout) {
  std::unique_lock lock(unwinding);
  return unwinding_done.wait_for(lock, timeout, [] { return unwound; });
}

void exit_as_stop_requested() {
#ifndef _WIN32
  const int number = received_signal != 0 ? int(received_signal) : SIGINT;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  std::raise(number);
#endif
  std::_Exit(interrupted_exit_code);
}

}  // namespace quirefold
