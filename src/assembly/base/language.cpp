#include "assembly/base/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace quirefold {

namespace {

// Installed translators must outlive every text that uses them.
std::vector<std::unique_ptr<QTranslator>> installed;

bool install(const QString& name, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get())) {
    return false;
  }
  installed.push_back(std::move(translator));
  return true;
}

}  // namespace

bool use_chinese() {
  use_english();
  // Ours is built into the program; Qt's comes with Qt (Debian:
  // qt6-translations-l10n), or is built in too where Qt has no folder
  // beside the program (Windows).
  const bool ours = install(QStringLiteral("quirefold_zh_CN"), QStringLiteral(":/i18n"));
  const bool qts =
      install(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      install(QStringLiteral("qtbase_zh_CN"), QStringLiteral(":/i18n"));
  return ours && qts;
}

void use_language_of(const QLocale& locale) {
  if (locale.language() == QLocale::Chinese) {
    use_chinese();
  } else {
    use_english();
  }
}

void use_english() {
  for (const auto& translator : installed) {
    QCoreApplication::removeTranslator(translator.get());
  }
  installed.clear();
}

}  // namespace quirefold
