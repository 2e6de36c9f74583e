// The one shared instance of a controller: made on first use, and deleted as
// the application ends, because shared controllers own widgets and widgets
// must go before the application object does. A class with a private
// constructor names fnd::SharedInstance<itself> a friend.
#pragma once

#include <QCoreApplication>

#include <utility>

namespace fnd {

template <class T>
class SharedInstance {
public:
    static T& get()
    {
        if (!slot) {
            slot = new T;
            // Post routines run once each; a later application needs its own.
            qAddPostRoutine(&release);
        }
        return *slot;
    }
    // The instance if one has been made, else none.
    static T* existing() { return slot; }
    // Ends the instance now; the next get() makes a new one.
    static void release() { delete std::exchange(slot, nullptr); }

private:
    static inline T* slot = nullptr;
};

} // namespace fnd
