/*
 * Turns the paths the tool was started with into a choice in its window. folder_of_arguments
 * reduces them to one folder or gives a reason for the failure box; choose_started_with then moves
 * the working directory to the folder's parent, has the folder chosen as a drop would be and sets
 * the picture list after it. start_with adds the run, queued on the event loop.
 */
#include "ui/start_arguments.h"

#include "assembly/order/name_order.h"
#include "ui/failure_box.h"
#include "ui/folder_drop.h"
#include "ui/generate_command.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace quirefold {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

bool asks_for_window(int argc, char* argv[]) {
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], window_option) == 0) {
      return true;
    }
  }
  return false;
}

QStringList paths_to_choose(const QStringList& arguments) {
  QStringList paths = arguments.mid(1);
  paths.removeAll(QLatin1String(window_option));
  return paths;
}

QString folder_of_arguments(const QStringList& paths, QString& reason) {
  if (paths.isEmpty()) {
    reason = QCoreApplication::translate("start", "no folder or pictures were given");
    return {};
  }
  QString folder;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.exists()) {
      reason = QCoreApplication::translate("start", "\"%1\" does not exist").arg(shown(path));
      return {};
    }
    if (info.isDir()) {
      if (paths.size() > 1) {
        reason = QCoreApplication::translate(
                     "start", "\"%1\" is a folder: give one folder, or pictures of one folder")
                     .arg(shown(path));
        return {};
      }
      return shown(QDir::cleanPath(info.absoluteFilePath()));
    }
    const QString holder = QDir::cleanPath(info.absolutePath());
    // The first file's folder is the measure for the rest. QFileInfo compares locations rather
    // than spelling, so two ways of writing one folder agree.
    if (folder.isEmpty()) {
      folder = holder;
    } else if (QFileInfo(holder) != QFileInfo(folder)) {
      reason = QCoreApplication::translate("start",
                                           "\"%1\" is in another folder than \"%2\": the pictures "
                                           "of one folder are bound together")
                   .arg(shown(path), shown(paths.front()));
      return {};
    }
  }
  return shown(folder);
}

QStringList pictures_of_arguments(const QStringList& paths, const QString& folder) {
  QStringList names;
  for (const QString& path : paths) {
    if (const QFileInfo info(path); !info.isDir()) {
      names.append(info.fileName());
    }
  }
  // Stable, so names that compare equal keep the order they were given in.
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return compare_names(a, b) < 0; });
  // Named as the entries of a folder's run are, so that the panel shows
  // the same lines.
  QStringList pictures;
  for (const QString& name : names) {
    pictures.append(shown(QDir(folder).filePath(name)));
  }
  return pictures;
}

bool choose_started_with(const QStringList& paths) {
  QString reason;
  const QString folder = folder_of_arguments(paths, reason);
  if (folder.isEmpty()) {
    show_failure("open_file", reason);
    return false;
  }
  // Its PDF beside it, where the user looks for it; the folder itself would
  // hold the PDF among its pictures.
  if (const QFileInfo chosen(folder); !chosen.isRoot()) {
    // The folder is absolute by now, so the change of directory does not alter what it names: for
    // /a/pics a run writes into /a.
    QDir::setCurrent(chosen.absolutePath());
  }
  choose_dropped_folder(folder);
  chosen_pictures = pictures_of_arguments(paths, folder);
  return true;
}

void start_with(const QStringList& paths) {
  if (choose_started_with(paths)) {
    // The zero delay lets the caller return to the event loop, and so show the window, before the
    // run starts; with `window` as context the call is dropped if the window goes first.
    QTimer::singleShot(0, window, [] { run_command("create_pdf", create_pdf); });
  }
}

}  // namespace quirefold
