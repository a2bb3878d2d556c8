/*
 * Makes faults by running system tools and making a few system calls, each outcome coming back as
 * a plain success value. Mounting, unmounting and pipe making go through run(), while
 * run_on_terminal starts its own process because it needs the output and exit code. A
 * small_file_system unmounts on destruction only what its constructor managed to mount.
 */
#include "linux_scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <sys/stat.h>

namespace quirefold::testing {

namespace {

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A program that cannot be started, runs past 20 seconds, crashes or exits nonzero all count
  // alike as failure.
  return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

}  // namespace

small_file_system::small_file_system(const QString& folder, const QString& size)
    : folder_(folder),
      mounted_(run(QStringLiteral("mount"),
                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder})) {}

small_file_system::~small_file_system() {
  if (mounted_) {
    // A lazy unmount detaches the folder even while some process still has a file open in it.
    run(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
  }
}

bool small_file_system::make_read_only() {
  return run(QStringLiteral("mount"),
             {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder_});
}

bool holds_file_in(qint64 pid, const QString& folder) {
  const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
  // The links in /proc hold resolved paths, so the folder is resolved too; the closing slash keeps
  // /tmp/a from matching /tmp/ab.
  const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
  for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::System | QDir::Files)) {
    if (descriptor.symLinkTarget().startsWith(prefix)) {
      return true;
    }
  }
  return false;
}

bool make_fifo(const QString& path) { return run(QStringLiteral("mkfifo"), {path}); }

bool make_device_like(const QString& path, const QString& like) {
  struct stat device {};
  return ::stat(QFile::encodeName(like).constData(), &device) == 0 &&
         ::mknod(QFile::encodeName(path).constData(), device.st_mode, device.st_rdev) == 0;
}

bool send_interrupt(qint64 pid) { return ::kill(pid_t(pid), SIGINT) == 0; }

int run_on_terminal(const QString& folder, const QString& program, const QStringList& arguments,
                    QByteArray* shown) {
  // script(1) takes the command as one line of the shell.
  QString line = QStringLiteral("exec");
  for (const QString& word : QStringList{program} + arguments) {
    // Quotes each word for the shell: it's becomes 'it'\''s'.
    line += QStringLiteral(" '") + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
  }
  QProcess script;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  script.setProcessEnvironment(environment);
  script.setWorkingDirectory(folder);
  script.start(QStringLiteral("script"),
               {QStringLiteral("-qec"), line, QStringLiteral("/dev/null")});
  if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit) {
    return -1;
  }
  *shown = script.readAllStandardOutput();
  return script.exitCode();
}

}  // namespace quirefold::testing
