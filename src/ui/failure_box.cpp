#include "ui/failure_box.h"

#include "assembly/run/pdf_assembly.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace quirefold {

namespace {

// The box on screen; cleared by Qt when the box goes.
QPointer<QMessageBox> shown;

QString title_for(const char* command) {
  if (std::strcmp(command, "open_file") == 0) {
    return QCoreApplication::translate("failure", "Quirefold: the folder was not opened");
  }
  return QCoreApplication::translate("failure", "Quirefold: the PDF was not made");
}

}  // namespace

void close_failure() {
  if (shown) {
    shown->close();
  }
}

void show_failure(const char* command, const QString& reason,
                  const std::function<void()>& bind_by_name) {
  close_failure();
  QString text = reason;
  if (std::strcmp(command, "create_pdf") == 0) {
    // What users fear most after a failure: that the PDF they had is gone.
    // The folder by its path: "the working folder" tells most users nothing.
    // A failed run changes nothing, so what is there now was there before.
    const bool earlier = QFileInfo::exists(default_output());
    text +=
        QStringLiteral("\n\n") +
        (earlier ? QCoreApplication::translate("failure", "%1 in the folder %2 was not changed.")
                 : QCoreApplication::translate(
                       "failure", "There was no %1 in the folder %2, and none was made."))
            .arg(QString::fromLatin1(output_file_name),
                 QDir::toNativeSeparators(QDir::currentPath()));
  }
  if (bind_by_name) {
    text += QStringLiteral("\n\n") +
            QCoreApplication::translate(
                "failure",
                "By name, the entries go in the order a file manager shows them (IMG_2 before "
                "IMG_10, 第2话 before 第10话), each sub-folder as a chapter, and hidden files, "
                "videos and other files that are no pictures or documents are left out.");
  }
  // The main window is the parent, so that closing it still ends the tool;
  // non-modal, so that the window stays usable beside it.
  auto* box =
      new QMessageBox(QMessageBox::Warning, title_for(command), text, QMessageBox::Ok, window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setObjectName(QStringLiteral("failure_box"));
  if (bind_by_name) {
    QPushButton* by_name = box->addButton(QCoreApplication::translate("failure", "Bind by &name"),
                                          QMessageBox::AcceptRole);
    by_name->setObjectName(QStringLiteral("bind_by_name"));
    // Closing the box (Esc, its title bar) is still "OK".
    box->setEscapeButton(QMessageBox::Ok);
    // After the box has gone: the run is a command of the window's own.
    QObject::connect(by_name, &QPushButton::clicked, window,
                     [bind_by_name] { QTimer::singleShot(0, window, bind_by_name); });
  }
  box->show();
  shown = box;
}

}  // namespace quirefold
