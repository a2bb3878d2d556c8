/*
 * Reads the list of files to bind, from a file or from standard input, and checks each entry
 * before the run starts. read_entry_list takes in all the bytes, has listed_paths split them, and
 * then returns either every path in the order listed, duplicates included, or none with the reason
 * in error.
 */
#include "cli/entry_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace quirefold {

namespace {

// Compared with the whole source, so a file of that name can still be given as ./-.
constexpr char standard_input[] = "-";

}  // namespace

QStringList listed_paths(const QByteArray& list, bool null_separated) {
  QStringList paths;
  for (QByteArray line : list.split(null_separated ? '\0' : '\n')) {
    // Lets a list with Windows line ends work; between NULs a carriage return is part of the name.
    if (!null_separated && line.endsWith('\r')) {
      line.chop(1);
    }
    // The terminator after the last path leaves an empty piece, which is dropped, as blank lines
    // are.
    if (!line.isEmpty()) {
      paths << QString::fromUtf8(line);
    }
  }
  return paths;
}

std::optional<QStringList> read_entry_list(const QString& source, bool null_separated,
                                           QString& error) {
  QFile file;
  const bool from_input = source == QLatin1String(standard_input);
  const bool opened = from_input ? file.open(stdin, QIODevice::ReadOnly)
                                 : (file.setFileName(source), file.open(QIODevice::ReadOnly));
  const QString shown = from_input ? QCoreApplication::translate("cli", "standard input")
                                   : QDir::toNativeSeparators(source);
  QByteArray bytes;
  if (opened) {
    bytes = file.readAll();
  }
  // Checked after readAll, which returns what it got even if reading failed midway.
  if (!opened || file.error() != QFileDevice::NoError) {
    error = QCoreApplication::translate("cli", "--files-from: cannot read %1: %2")
                .arg(shown, file.errorString());
    return std::nullopt;
  }
  const QStringList paths = listed_paths(bytes, null_separated);
  if (paths.isEmpty()) {
    error = QCoreApplication::translate("cli", "--files-from: %1 lists no file").arg(shown);
    return std::nullopt;
  }
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QFileInfo entry(paths[i]);
    QString why;
    if (!entry.exists()) {
      why = QCoreApplication::translate("cli", "it does not exist");
    } else if (entry.isDir()) {
      why = QCoreApplication::translate("cli", "it is a folder, not a file");
    } else if (!entry.isReadable()) {
      why = QCoreApplication::translate("cli", "it cannot be read");
    }
    if (!why.isEmpty()) {
      error = QCoreApplication::translate("cli", "--files-from: \"%1\" (entry %2 of %3): %4")
                  .arg(QDir::toNativeSeparators(paths[i]))
                  .arg(i + 1)
                  .arg(shown, why);
      return std::nullopt;
    }
  }
  return paths;
}

}  // namespace quirefold
