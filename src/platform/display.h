#pragma once

namespace quirefold {

// Whether a window can be shown at all: on X11 and Wayland systems a
// display must be named in the environment; elsewhere there always is one.
bool display_available();

}  // namespace quirefold
