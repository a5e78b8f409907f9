#include "app/ui/translations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace cbc {

void installChineseTranslations(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    // Without the translation files the dialogs stay in English; everything else works.
    if (translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace cbc
