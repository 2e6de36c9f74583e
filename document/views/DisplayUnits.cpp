/*
 * A stored measurement preference wins outright over the system locale, which is asked only when
 * the key is absent; a stored "Centimeters" therefore gives millimetres even on a machine with an
 * imperial locale.
 */
#include "DisplayUnits.h"

#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QLocale>

int GetDisplayUnits()
{
    const QString key = kAppleMeasurementUnits;
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    if (defaults.hasValueForKey(key))
        return defaults.stringForKey(key) == QLatin1String("Inches") ? TRDisplayUnitsInches : TRDisplayUnitsMillimetres;
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                   || QLocale::system().measurementSystem() == QLocale::ImperialUKSystem
               ? TRDisplayUnitsInches
               : TRDisplayUnitsMillimetres;
}

float displayUnitFactor(int displayUnits)
{
    return displayUnits == TRDisplayUnitsInches ? 1.0f : 25.4f;
}
