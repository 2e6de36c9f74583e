#include "LocalizedStrings.h"
#include "ShareFolder.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace fnd {

QString localizedString(const char* table, const char* text)
{
    return QCoreApplication::translate(table, text);
}

QString localizedString(const char* table, const QString& key)
{
    return QCoreApplication::translate(table, key.toUtf8().constData());
}

namespace {

QString stringsFolder()
{
    return shareFolderPath(QStringLiteral("Strings"));
}

// Installed translators answer for the application's lifetime; a table
// that is not there installs nothing.
bool install(QTranslator* translator, bool loaded)
{
    if (loaded && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

bool loadStringsTables()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    const QString folder = stringsFolder();
    auto* english = new QTranslator(application);
    const bool found = install(english, english->load(QStringLiteral("TavrelDesigner_en"), folder));
    // Installed later, the user's own language is asked first.
    if (QLocale().language() != QLocale::English) {
        auto* own = new QTranslator(application);
        install(own, own->load(QLocale(), QStringLiteral("TavrelDesigner"), QStringLiteral("_"), folder));
    }
    return found;
}

} // namespace fnd
