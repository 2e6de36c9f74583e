// The fonts the application ships for barcodes, activated for this process.
#pragma once

#include <QString>
#include <QStringList>

// The "Fonts" folder of the application's resources.
QString barcodeFontFolder();

struct TRBarcodeFontActivation {
    QStringList fontNames;  // families of the fonts activated
    int filesFound = 0;
    int filesFailed = 0;
    // Every shipped font loaded (and there were some to load).
    bool complete() const { return filesFound > 0 && filesFailed == 0; }
};
// Activates every .ttf file of folder; a file that fails is skipped.
TRBarcodeFontActivation activateBarcodeFonts(const QString& folder);

// A font family of the barcode fonts of older documents: four letters, "U", "N", any, "W".
bool isBarcodeFontFamily(const QString& family);
