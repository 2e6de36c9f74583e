/*
 * Links the tag numbers that the layout gives to controls with the ids of their button groups, so
 * a sheet can set and read a choice by number, and turns typed text into numbers. takeButtonTags
 * has to run before selectButtonWithTag, which looks buttons up by id.
 */
#include "TRSheetControls.h"

#include <QAbstractButton>
#include <QLocale>

#include <cmath>
#include <limits>

int controlTag(const QObject* control)
{
    return control ? control->property("tag").toInt() : 0;
}

void takeButtonTags(QWidget* root)
{
    for (QButtonGroup* group : root->findChildren<QButtonGroup*>()) {
        const QList<QAbstractButton*> buttons = group->buttons();
        for (QAbstractButton* button : buttons)
            group->setId(button, controlTag(button));
    }
}

void selectButtonWithTag(QButtonGroup* group, int tag)
{
    if (!group)
        return;
    if (QAbstractButton* button = group->button(tag)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on; let go of it for a moment.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(exclusive);
}

double numberFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // Texts such as "inf" or "nan" may parse as numbers, so they are refused here along with
    // unreadable text.
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}

bool wholeNumberFromText(const QString& text, int* value)
{
    bool ok = false;
    // Parsing in 64 bits lets the range check see an overflow: 3000000000 parses, then fails
    // against the int limits.
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *value = int(number);
    return true;
}
