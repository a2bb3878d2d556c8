/*
 * Turns a stop request from the platform into request_interruption(), and ends the process once
 * the run has wound down. The POSIX handler records which signal came, so that
 * exit_as_interrupted() can raise the same one; Windows keeps no record and exits with a fixed
 * code.
 */
#include "cli/interrupt_signals.h"

#include "assembly/base/interruption.h"

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace quirefold {

namespace {

constexpr int interrupted_exit_code = 130;

#ifdef _WIN32

BOOL WINAPI on_console_control(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      request_interruption();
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
  request_interruption();
}

void handle(int number) {
  struct sigaction action {};
  action.sa_handler = on_interrupt_signal;
  sigemptyset(&action.sa_mask);
  // A system call the signal cuts into is resumed where it can be, instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

#endif

}  // namespace

void install_interrupt_handlers() {
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_control, TRUE);
#else
  handle(SIGINT);
  handle(SIGTERM);
#endif
}

void exit_as_interrupted() {
#ifndef _WIN32
  const int number = received_signal != 0 ? int(received_signal) : SIGINT;
  // With on_interrupt_signal still installed, the raise would only record the signal again and
  // SIGTERM would end as exit code 130.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  std::raise(number);
#endif
  std::_Exit(interrupted_exit_code);
}

}  // namespace quirefold
