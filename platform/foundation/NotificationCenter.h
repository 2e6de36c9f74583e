// Named notifications with an object and a user-info map, delivered
// synchronously to the observers registered for the name and/or the object.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fnd {

// The object travels as a QVariant: a value (an error message, a printer ID)
// or a sender's identity made with objectVariant(). Observers registered for
// an object match it with QVariant equality, so pointers match by identity
// and texts by value.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;

    // The sender when the object was made from a pointer, else nullptr.
    template <class T>
    T* sender() const
    {
        return object.metaType() == QMetaType::fromType<void*>() ? static_cast<T*>(object.value<void*>()) : nullptr;
    }
};

inline QVariant objectVariant(const void* sender)
{
    return sender ? QVariant::fromValue(const_cast<void*>(sender)) : QVariant();
}

using ObserverToken = std::uint64_t;

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name observes every name; an invalid object every object.
    ObserverToken addObserver(const QString& name, const QVariant& object, Handler handler);
    ObserverToken addObserver(const QString& name, Handler handler) { return addObserver(name, QVariant(), std::move(handler)); }
    // Removing an unknown or already removed token does nothing. An observer
    // removed while a post runs is not called by that post any more.
    void removeObserver(ObserverToken token);

    // Calls the matching observers, in the order they were added, before it returns.
    void post(const Notification& note);
    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {})
    {
        post(Notification{name, object, userInfo});
    }

private:
    struct Entry {
        ObserverToken token;
        QString name;
        QVariant object;
        std::shared_ptr<Handler> handler;
    };
    bool isRegistered(ObserverToken token) const;

    mutable std::mutex _lock;
    std::vector<Entry> _entries;
    ObserverToken _nextToken = 1;
};

// Removes its observer when it goes out of scope.
class ScopedObserver {
public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter& center, ObserverToken token) : _center(&center), _token(token) {}
    ScopedObserver(ScopedObserver&& other) noexcept : _center(other._center), _token(other._token) { other._center = nullptr; }
    ScopedObserver& operator=(ScopedObserver&& other) noexcept
    {
        if (this != &other) {
            reset();
            _center = other._center;
            _token = other._token;
            other._center = nullptr;
        }
        return *this;
    }
    ~ScopedObserver() { reset(); }
    void reset()
    {
        if (_center)
            _center->removeObserver(_token);
        _center = nullptr;
    }

private:
    NotificationCenter* _center = nullptr;
    ObserverToken _token = 0;
};

} // namespace fnd
