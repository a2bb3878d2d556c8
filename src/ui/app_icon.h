#pragma once

class QIcon;

namespace quirefold {

// The tool's own icon (the SVG that the package installs for the menu),
// drawn at the sizes a window system asks for.
QIcon app_icon();

}  // namespace quirefold
