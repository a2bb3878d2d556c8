// Binds a folder into the output file of the working directory as a run
// does, without the window: a process for tests to kill mid-save.

#include "assembly/run/pdf_assembly.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quirefold_bind_helper FOLDER\n");
    return 2;
  }
  try {
    quirefold::run_progress progress;
    quirefold::bind_folder(
        QString::fromLocal8Bit(argv[1]),
        QDir::current().filePath(QString::fromLatin1(quirefold::output_file_name)), progress);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
