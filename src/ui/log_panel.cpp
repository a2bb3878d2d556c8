#include "ui/log_panel.h"

#include "ui/main_window.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace quirefold {

void clear_log_if_not_blank() {
  if (!text1->toPlainText().trimmed().isEmpty()) {
    text1->clear();
  }
}

void write_log(const QString& text) {
  // Inserting through a copy of the cursor moves the panel's own cursor
  // past the text too, and keeps QPlainTextEdit from scrolling to it.
  QTextCursor cursor = text1->textCursor();
  cursor.insertText(text);
}

void refresh_log() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void scroll_log_to_end() {
  QScrollBar* bar = text1->verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace quirefold
