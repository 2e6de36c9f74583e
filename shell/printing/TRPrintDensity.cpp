/*
 * Turns a stored density text into one of five fixed steps and offers those steps in a combo box.
 * Filling the box and reading it back both rely on TRNearestPrintDensity, so a stored value
 * between or beyond the steps still leads to an item's tag.
 */
#include "TRPrintDensity.h"

#include "LocalizedStrings.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QComboBox>
#include <QCoreApplication>

#include <cmath>
#include <cstdlib>

const std::array<TRPrintDensityItem, 5> TRPrintDensityItems{{
    {QT_TRANSLATE_NOOP("Localizable", "Lightest"), 70},
    {QT_TRANSLATE_NOOP("Localizable", "Lighter"), 85},
    {QT_TRANSLATE_NOOP("Localizable", "Normal"), TRNormalPrintDensity},
    {QT_TRANSLATE_NOOP("Localizable", "Darker"), 115},
    {QT_TRANSLATE_NOOP("Localizable", "Darkest"), 130},
}};

namespace {

QString storedDefault()
{
    return fnd::UserDefaults::standard().stringForKey(kDefaultPrintDensity);
}

} // namespace

int TRNearestPrintDensity(const QString& stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return TRNormalPrintDensity;
    // The items are 15 apart: a whole number is never half-way.
    int nearest = TRPrintDensityItems.front().tag;
    // The strict comparison keeps the earlier, lighter item on a tie: 92.5 gives 85, while 110
    // gives 115 and 200 gives 130.
    for (const TRPrintDensityItem& item : TRPrintDensityItems)
        if (std::abs(item.tag - value) < std::abs(nearest - value))
            nearest = item.tag;
    return nearest;
}

void TRFillPrintDensityMenu(QComboBox& menu)
{
    menu.clear();
    for (const TRPrintDensityItem& item : TRPrintDensityItems)
        menu.addItem(fnd::localizedString("Localizable", item.title), item.tag);
    menu.setCurrentIndex(menu.findData(TRNearestPrintDensity(storedDefault())));
}

int TRSelectedPrintDensity(const QComboBox& menu)
{
    return menu.currentIndex() >= 0 ? menu.currentData().toInt() : TRNearestPrintDensity(storedDefault());
}
