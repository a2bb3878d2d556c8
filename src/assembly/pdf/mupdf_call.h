#pragma once

// The one place that knows MuPDF's setjmp/longjmp error handling. Every
// MuPDF call of the tool goes through mupdf_call(), which runs it inside its
// own fz_try and turns a caught error into a C++ exception after the
// fz_catch block, so that no longjmp ever skips a C++ destructor.

#include <mupdf/fitz.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace quirefold {

// An error that MuPDF reported, with its own message.
class mupdf_error : public std::runtime_error {
 public:
  mupdf_error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// The process's MuPDF context, with the document handlers registered.
fz_context* mupdf_context();

// Runs `call(ctx)` on `ctx` and returns its result, a plain value.
// `call` must be a plain MuPDF call: it must create no C++ object with a
// destructor and must not call back into Qt.
template <typename Call>
auto mupdf_call_on(fz_context* ctx, Call&& call) {
  using result_t = std::invoke_result_t<Call&, fz_context*>;
  static_assert(std::is_void_v<result_t> || std::is_trivially_copyable_v<result_t>,
                "a value that a longjmp may skip must be trivial");
  // volatile: set in fz_catch, after the longjmp, and read after it.
  volatile bool failed = false;
  volatile int code = 0;
  // Filled in fz_catch, once fz_try has been left for good.
  std::string message;
  if constexpr (std::is_void_v<result_t>) {
    fz_try(ctx) { call(ctx); }
    fz_catch(ctx) {
      failed = true;
      code = fz_caught(ctx);
      message = fz_caught_message(ctx);
    }
    if (failed) {
      throw mupdf_error(code, message);
    }
  } else {
    // Written through a pointer, so that it lives in memory that the
    // longjmp does not roll back; read only when nothing was thrown.
    result_t result{};
    result_t* const out = &result;
    fz_try(ctx) { *out = call(ctx); }
    fz_catch(ctx) {
      failed = true;
      code = fz_caught(ctx);
      message = fz_caught_message(ctx);
    }
    if (failed) {
      throw mupdf_error(code, message);
    }
    return result;
  }
}

// mupdf_call_on() with the process's context.
template <typename Call>
auto mupdf_call(Call&& call) {
  return mupdf_call_on(mupdf_context(), std::forward<Call>(call));
}

}  // namespace quirefold
