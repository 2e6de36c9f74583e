/*
 * Builds a bit mask of the held modifier keys, from the environment when it holds a usable number
 * and from Qt otherwise, and tests such a mask for the trace chord.
 */
#include "TRModifierKeys.h"

#include <QGuiApplication>

#include <cstdlib>

std::uint32_t GetCurrentKeyModifiers()
{
    QByteArray forced = qgetenv("TRV_MODIFIER_KEYS");
    if (!forced.isEmpty()) {
        char* end = nullptr;
        // Base 0 takes decimal, octal and hex, so 4352 and 0x1100 both mean Command with Control.
        unsigned long value = std::strtoul(forced.constData(), &end, 0);
        // Text left over after the number makes the override void, and the real keyboard is asked.
        if (end && *end == 0)
            return std::uint32_t(value & 0xFFFF);
    }
    Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    std::uint32_t modifiers = 0;
    if (held & Qt::ControlModifier)
        modifiers |= TRCommandKey;
    if (held & Qt::ShiftModifier)
        modifiers |= TRShiftKey;
    if (held & Qt::AltModifier)
        modifiers |= TROptionKey;
    if (held & Qt::MetaModifier)
        modifiers |= TRControlKey;
    return modifiers;
}

bool TRTraceKeysHeld(std::uint32_t modifiers)
{
    // Both bits must be set and others may be: 0x1300 passes, 0x0100 does not.
    return (modifiers & (TRCommandKey | TRControlKey)) == (TRCommandKey | TRControlKey);
}
