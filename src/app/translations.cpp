#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace cbc {

void installChineseTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // Without the translation files Qt's own texts stay in English; everything else works.
    if (translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace cbc
