#pragma once

// The line of a terminal that the command line writes over (text
// recognition's progress): how many columns a text takes there, and what to
// write to put a text on it or take it away without its ever wrapping onto
// a second line, which a carriage return could not go back over.

#include <QString>
#include <QStringView>

namespace quirefold {

// The columns `text` takes on a terminal: two for a wide East Asian
// character (Chinese, Japanese, Korean, fullwidth forms), none for a
// combining mark, a control or a format character, one for the rest.
int terminal_columns(QStringView text);

// The longest start of `text` that takes at most `columns` columns; a
// character is never cut in two.
QString fitted_to_columns(const QString& text, int columns);

class terminal_line {
 public:
  // What puts `text` on the line in place of what is there, on a terminal
  // `width` columns wide: as much of `text` as fits in one column less, as
  // a line that fills the last column wraps on some terminals.
  QString show(const QString& text, int width);
  // What takes the line away, leaving the cursor at its start; empty when
  // nothing is shown.
  QString clear();
  bool shown() const { return columns_ > 0; }

 private:
  int columns_ = 0;  // of the text on the line now
};

}  // namespace quirefold
