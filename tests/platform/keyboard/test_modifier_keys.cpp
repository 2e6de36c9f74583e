/*
 * Puts key masks into an environment variable and checks that tracing needs both 0x0100 and
 * 0x1000, whatever other bits are set; 4352 is 0x1100.
 */
#include "TRModifierKeys.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(ModifierKeys, TheTraceSwitchNeedsCommandAndControl)
{
    struct Row {
        const char* keys;
        bool traces;
    } rows[] = {
        {"0x1100", true}, {"0x1300", true}, {"0x1900", true}, {"0x0100", false},
        {"0x1000", false}, {"0", false},    {"4352", true},
    };
    for (const Row& row : rows) {
        qputenv("TRV_MODIFIER_KEYS", row.keys);
        EXPECT_EQ(TRTraceKeysHeld(GetCurrentKeyModifiers()), row.traces) << row.keys;
    }
    qunsetenv("TRV_MODIFIER_KEYS");
}
