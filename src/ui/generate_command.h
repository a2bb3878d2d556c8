#pragma once

// The window's generate command: a run of the engine, followed in the log
// panel.

#include <QString>
#include <QStringList>

namespace quirefold {

// The generate button's command: asks for a folder when none is selected,
// then runs pic2pdf on the selected folder, or pic2pdf_pictures on its
// chosen pictures.
void create_pdf();

// Binds every entry of `img_dir` (empty: the working directory), in page
// order, into one PDF and puts it in place of the output file, the earlier
// one to the system's trash where it has one, logging each step. Every
// failure passes out to the caller; the output file then stays as it was.
void pic2pdf(const QString& img_dir);

// As pic2pdf, for exactly `pictures`, by their paths, in this order.
void pic2pdf_pictures(const QStringList& pictures);

// As pic2pdf, in the order a file manager shows the names (IMG_2 before
// IMG_10), each sub-folder a chapter, what file managers hide and what is
// no picture or document left out: the way out of a folder whose names are
// not page numbers.
void pic2pdf_by_name(const QString& img_dir);

// The folder of the last run, where it stopped because names in it are not
// page numbers (a hidden system file's among them), once; empty otherwise.
QString take_folder_refused_for_names();

// Whether a pic2pdf is running, perhaps below a nested command.
bool run_in_progress();

}  // namespace quirefold
