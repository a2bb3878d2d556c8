#pragma once

#include "ui/folder_choice.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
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

// A fresh main window for each test, with the real folder chooser restored
// afterwards.
class window_test : public ::testing::Test {
 protected:
  void SetUp() override { owner_ = build_main_window(); }
  void TearDown() override {
    choose_folder = platform_folder_chooser;
    owner_.reset();
  }

 private:
  std::unique_ptr<QWidget> owner_;
};

}  // namespace quirefold::testing
