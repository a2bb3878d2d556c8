#include "assembly/base/failure.h"

namespace quirefold {

// Keeps the throw behind one call that never returns.
void fail(const QString& message) { throw failure(message); }

}  // namespace quirefold
