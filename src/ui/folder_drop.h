#pragma once

#include <QString>

class QMimeData;
class QWidget;

namespace quirefold {

// The folder that `data` carries when it carries exactly one local folder,
// in its native form; empty for anything else (a file, several items, a
// non-local URL, plain text).
QString dropped_folder(const QMimeData* data);

// Chooses `folder` as the folder button's chooser would: the panel is
// cleared unless blank, `dirname` takes the folder and the panel shows it.
void choose_dropped_folder(const QString& folder);

// Lets `window` take a folder dropped anywhere on it, the log panel
// included. Drags of URLs that are not one local folder are refused there,
// so that the panel does not take them as text either.
void accept_folder_drops(QWidget* window);

}  // namespace quirefold
