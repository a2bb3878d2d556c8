#pragma once

class QWidget;

namespace quirefold {

// Makes a close of `window` also stop a run in progress: a person who
// closes the window means stop. The run notices it at its next refresh of
// the panel and ends as a run stopped by Ctrl-C does, the earlier output
// untouched.
void stop_runs_on_close(QWidget* window);

}  // namespace quirefold
