#include "ui/folder_drop.h"

#include "ui/failure_box.h"
#include "ui/log_panel.h"
#include "ui/main_window.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

namespace quirefold {

namespace {

// Sees drag and drop events before the window and the panel do. Drags
// without URLs (text moved inside the panel) pass on untouched.
class folder_drop_filter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        break;
      default:
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls()) {
      return false;
    }
    const QString folder = dropped_folder(drop->mimeData());
    if (folder.isEmpty()) {
      drop->ignore();
      return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
      choose_dropped_folder(folder);
    }
    return true;
  }
};

}  // namespace

QString dropped_folder(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) {
    return {};
  }
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) {
    return {};
  }
  const QString path = urls.front().toLocalFile();
  if (!QFileInfo(path).isDir()) {
    return {};
  }
  return QDir::toNativeSeparators(QDir::cleanPath(path));
}

void choose_dropped_folder(const QString& folder) {
  close_failure();  // it was about the folder chosen before
  clear_log_if_not_blank();
  dirname = folder;
  chosen_pictures.clear();
  write_log(dirname);
}

void accept_folder_drops(QWidget* window) {
  auto* filter = new folder_drop_filter(window);
  window->setAcceptDrops(true);
  window->installEventFilter(filter);
  // A drop over the panel goes to the panel or to its viewport.
  for (auto* panel : window->findChildren<QPlainTextEdit*>()) {
    panel->installEventFilter(filter);
    panel->viewport()->installEventFilter(filter);
  }
}

}  // namespace quirefold
