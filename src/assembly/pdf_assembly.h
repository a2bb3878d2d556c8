#pragma once

#include "assembly/bookmarks.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace quirefold {

// The name of the output file, in the working directory.
inline constexpr char output_file_name[] = "vellumjoin..pdf";

// The generate button's command: asks for a folder when none is selected,
// then runs pic2pdf on the selected folder.
void create_pdf();

// Entry bytes a run holds in memory, at most, before the output built so far
// is written out: memory stays bounded whatever the size of the folder.
inline constexpr size_t default_memory_budget = size_t{64} << 20;

// The work of a run without its log: binds every entry of `img_dir`, in
// page order, into one PDF and puts it in place of `output`. `before_entry`
// is called with each entry before it is converted. `marks` says which
// entries get a top-level outline item named after their file.
void bind_folder(const QString& img_dir, const QString& output,
                 const std::function<void(const QString& entry)>& before_entry,
                 size_t memory_budget = default_memory_budget,
                 bookmarks marks = bookmarks::of_documents);

// Binds every entry of `img_dir` (empty: the working directory), in page
// order, into one PDF and puts it in place of the output file, logging each
// step. Every failure passes out to the caller; the output file then stays
// as it was.
void pic2pdf(const QString& img_dir);

// Whether a pic2pdf is running, perhaps below a nested command.
bool run_in_progress();

}  // namespace quirefold
