// Qt's own texts (the print dialog, a text field's context menu) in
// Japanese, as the rest of the program speaks.
#include "platform/ui/internal.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void LoadQtJapaneseTexts()
{
    // Without the translations installed Qt's texts stay in English.
    static QTranslator translator;
    static const bool loaded =
        translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(&translator);
}
