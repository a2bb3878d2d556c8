#pragma once

#include <QString>

// The only ways the commands write to the log panel `text1`.
namespace quirefold {

// Deletes the panel's text unless it is empty or only white space.
void clear_log_if_not_blank();

// Inserts `text` at the panel's text cursor and leaves the cursor after it.
// Adds no line break, does not repaint and does not scroll.
void write_log(const QString& text);

// Handles every pending window-system event, input included, then returns.
// A button press handled here runs its command at once, nested.
void refresh_log();

// Makes the end of the text visible without moving the text cursor.
void scroll_log_to_end();

}  // namespace quirefold
