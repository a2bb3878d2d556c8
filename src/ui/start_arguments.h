#pragma once

#include <QString>
#include <QStringList>

namespace quirefold {

// The option that opens the window with what follows it chosen, as
// Explorer's verb on a folder starts the tool.
inline constexpr char window_option[] = "--window";

// Whether the arguments `argv` ask for the window.
bool asks_for_window(int argc, char* argv[]);

// The paths among the program's `arguments` (its name first): all after
// the name but the window option.
QStringList paths_to_choose(const QStringList& arguments);

// The folder that the paths the tool was started with stand for: one
// folder, or files (pictures dropped onto the program) all directly inside
// one folder; as a path in its normal, native form. Empty, with `reason`
// saying which path and why, for anything else.
QString folder_of_arguments(const QStringList& paths, QString& reason);

// The pictures among `paths`, files of `folder` (as folder_of_arguments
// gives it), as entries of it in the order of their names (IMG_2 before
// IMG_10); empty where a folder was given.
QStringList pictures_of_arguments(const QStringList& paths, const QString& folder);

// Chooses the folder of `paths` in the window, as a folder dropped onto it
// is chosen, with its pictures among them where files were given, and
// makes its parent the working directory, so that a run writes its PDF
// beside the folder. What cannot be used is said in the window's failure
// box: started from Explorer, the tool has no standard error anybody sees.
// False then.
bool choose_started_with(const QStringList& paths);

// As choose_started_with, and then, from the event loop, the run of what
// was chosen, as a press of the generate button starts it: a verb or a drop
// says what to bind.
void start_with(const QStringList& paths);

}  // namespace quirefold
