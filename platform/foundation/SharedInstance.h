// Shared controllers own widgets, and widgets must go before the application
// object does: the instance in slot is deleted, and slot cleared, as the
// application ends.
#pragma once

#include <QCoreApplication>

#include <utility>

namespace fnd {

template <auto& slot>
void deleteWithApplication()
{
    qAddPostRoutine([] { delete std::exchange(slot, nullptr); });
}

} // namespace fnd
