// The modifier keys held at launch, in the masks the printer trace switch
// is known by: Command 0x0100 (Ctrl), Shift 0x0200, Option 0x0800 (Alt),
// Control 0x1000 (Meta). TRV_MODIFIER_KEYS overrides them for tests.
#pragma once

#include <cstdint>

constexpr std::uint32_t TRCommandKey = 0x0100;
constexpr std::uint32_t TRShiftKey = 0x0200;
constexpr std::uint32_t TROptionKey = 0x0800;
constexpr std::uint32_t TRControlKey = 0x1000;

std::uint32_t GetCurrentKeyModifiers();
// Command and Control held: the printer library traces every call.
bool TRTraceKeysHeld(std::uint32_t modifiers);
