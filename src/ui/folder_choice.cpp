/*
 * Runs the folder button's command: the chooser starts at the last folder, or at the working
 * directory when there is none, and its answer replaces dirname.
 */
#include "ui/folder_choice.h"

#include "ui/log_panel.h"
#include "ui/main_window.h"

#include <QDir>
#include <QFileDialog>

namespace quirefold {

folder_chooser choose_folder = platform_folder_chooser;

QString platform_folder_chooser(QWidget* parent, const QString& title,
                                const QString& start_folder) {
  return QFileDialog::getExistingDirectory(parent, title, start_folder, QFileDialog::ShowDirsOnly);
}

void open_file() {
  clear_log_if_not_blank();
  if (dirname.isEmpty()) {
    dirname = QDir::toNativeSeparators(QDir::currentPath());
  }
  dirname = choose_folder(window, QStringLiteral("打开图片文件夹"), dirname);
  // Pictures chosen earlier do not carry over.
  chosen_pictures.clear();
  write_log(dirname);
}

}  // namespace quirefold
