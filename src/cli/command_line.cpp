#include "cli/command_line.h"

#include "assembly/interruption.h"
#include "assembly/pdf_assembly.h"
#include "cli/interrupt_signals.h"
#include "ui/main_window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace quirefold {

namespace {

constexpr int exit_run_failed = 1;
constexpr int exit_usage = 2;

// Lines go out at once, so that a caller sees each entry as it is added.
void print(FILE* stream, const QString& text) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

int usage_error(const QString& reason) {
  print(stderr, QStringLiteral("quirefold: %1\n"
                               "Usage: quirefold [FOLDER [-o FILE]]\n"
                               "Run \"quirefold --help\" for more.\n")
                    .arg(reason));
  return exit_usage;
}

// The closing line names the output file only where it is not the one the
// window writes.
QString closing_line(const QString& output, const QString& default_output) {
  if (QFileInfo(output).absoluteFilePath() == QFileInfo(default_output).absoluteFilePath()) {
    return QStringLiteral("保存vellumjoin..PDF完毕！\n");
  }
  return QStringLiteral("保存%1完毕！\n").arg(QDir::toNativeSeparators(output));
}

}  // namespace

int run_command_line(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quirefold"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUIREFOLD_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Binds the numbered images of FOLDER (1.jpg, 2.png, 10.jpg ...), in the "
                     "order of their numbers, into one PDF.\nWithout arguments it opens the "
                     "window.\nExit status: 0 done, 1 the run failed (the earlier output stays "
                     "as it was), 2 a usage error; stopped with Ctrl-C, it ends as Ctrl-C "
                     "ends a program (130)."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption output_option(
      {QStringLiteral("o"), QStringLiteral("output")},
      QStringLiteral("Write the PDF to FILE (default: %1 in the working directory).")
          .arg(QString::fromLatin1(output_file_name)),
      QStringLiteral("FILE"));
  parser.addOption(output_option);
  parser.addPositionalArgument(QStringLiteral("FOLDER"),
                               QStringLiteral("The folder of numbered images."));

  if (!parser.parse(QCoreApplication::arguments())) {
    return usage_error(parser.errorText());
  }
  if (parser.isSet(help)) {
    print(stdout, parser.helpText());
    return 0;
  }
  if (parser.isSet(version)) {
    print(stdout, QStringLiteral("quirefold %1\n").arg(QCoreApplication::applicationVersion()));
    return 0;
  }
  const QStringList folders = parser.positionalArguments();
  if (folders.isEmpty()) {
    return usage_error(QStringLiteral("no FOLDER given"));
  }
  if (folders.size() > 1) {
    return usage_error(QStringLiteral("one FOLDER only, got %1").arg(folders.size()));
  }
  if (parser.values(output_option).size() > 1) {
    return usage_error(QStringLiteral("-o given more than once"));
  }
  const QString folder = folders.front();
  if (!QFileInfo(folder).isDir()) {
    return usage_error(
        QStringLiteral("\"%1\" is not a folder").arg(QDir::toNativeSeparators(folder)));
  }

  const QString default_output = QDir::current().filePath(QString::fromLatin1(output_file_name));
  const QString output = parser.isSet(output_option) ? parser.value(output_option) : default_output;

  install_interrupt_handlers();
  const bool done = run_command("create_pdf", [&] {
    print(stdout, QStringLiteral("正在生成PDF，加入\n"));
    bind_folder(folder, output, [](const QString& entry) { print(stdout, entry + u'\n'); });
    print(stdout, closing_line(output, default_output));
  });
  if (!done && interruption_requested()) {
    exit_as_interrupted();
  }
  return done ? 0 : exit_run_failed;
}

}  // namespace quirefold
