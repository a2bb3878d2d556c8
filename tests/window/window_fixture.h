#pragma once

#include "ui/folder_choice.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quirefold::testing {

// The failure boxes the window shows.
inline QList<QMessageBox*> failure_boxes() {
  QList<QMessageBox*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->objectName() == QLatin1String("failure_box") && box->isVisible()) {
      shown.push_back(box);
    }
  }
  return shown;
}

// A home of its own while it lives, so that what the window's runs move to
// the trash goes to a trash of the test's ($HOME/.local/share/Trash
// follows XDG_DATA_HOME; a home on the disk of the test's folders keeps
// Qt from a trash at the top of that disk instead).
class trash_home {
 public:
  trash_home() : home_(qgetenv("HOME")), data_(qgetenv("XDG_DATA_HOME")) {
    qputenv("HOME", QFile::encodeName(dir_.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
  }
  ~trash_home() {
    qputenv("HOME", home_);
    if (data_.isEmpty()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", data_);
    }
  }
  trash_home(const trash_home&) = delete;
  trash_home& operator=(const trash_home&) = delete;

  // The names of the files in the trash, sorted.
  QStringList trashed() const {
    QStringList names = QDir(dir_.filePath(QStringLiteral("data/Trash/files")))
                            .entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }
  QString trashed_file(const QString& name) const {
    return dir_.filePath(QStringLiteral("data/Trash/files/") + name);
  }

 private:
  QTemporaryDir dir_;
  QByteArray home_;
  QByteArray data_;
};

// A fresh main window for each test, with the real folder chooser restored
// afterwards, and a trash of its own.
class window_test : public ::testing::Test {
 protected:
  void SetUp() override { owner_ = build_main_window(); }
  void TearDown() override {
    choose_folder = platform_folder_chooser;
    owner_.reset();
  }

  const trash_home& trash() const { return trash_; }

 private:
  trash_home trash_;
  std::unique_ptr<QWidget> owner_;
};

}  // namespace quirefold::testing
