/*
 * Loads the TrueType files of a folder into Qt's font database for this process and reports the
 * families gained and the files that failed, and tells the families of older barcode fonts by
 * their name.
 */
#include "TRBarcodeFonts.h"

#include "ShareFolder.h"

#include <QDir>
#include <QFontDatabase>

QString barcodeFontFolder()
{
    return fnd::shareFolderPath(QStringLiteral("Fonts"));
}

TRBarcodeFontActivation activateBarcodeFonts(const QString& folder)
{
    TRBarcodeFontActivation result;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        ++result.filesFound;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A negative id means Qt refused the file. Asking for families only after that test sends
        // both a refused file and one without families to the failure count below.
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            ++result.filesFailed;
            continue;
        }
        for (const QString& family : families)
            if (!result.fontNames.contains(family))
                result.fontNames.push_back(family);
    }
    return result;
}

bool isBarcodeFontFamily(const QString& family)
{
    return family.size() == 4 && family[0] == QChar('U') && family[1] == QChar('N') && family[3] == QChar('W');
}
