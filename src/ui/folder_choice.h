#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quirefold {

// Shows a modal folder chooser over `parent` and returns the chosen folder,
// or an empty string when the user cancels. Tests replace it so that they
// never block on a real dialog.
using folder_chooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& start_folder)>;
extern folder_chooser choose_folder;

// The platform's own folder chooser: what choose_folder holds at start.
QString platform_folder_chooser(QWidget* parent, const QString& title, const QString& start_folder);

// The folder button's command: asks for the folder of images, keeps it in
// `dirname` and shows it in the log panel.
void open_file();

}  // namespace quirefold
