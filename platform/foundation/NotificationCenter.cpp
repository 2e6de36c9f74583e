/*
 * Keeps the list of observers and runs their handlers in the thread that posts. One mutex guards
 * the list and the token counter, and post() works on a copy of the matching entries, so no
 * handler runs while the lock is held.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace fnd {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const QString& name, const QVariant& object, Handler handler)
{
    std::lock_guard guard(_lock);
    ObserverToken token = _nextToken++;
    // The handler is shared so that a post under way can still run it after this entry is erased.
    _entries.push_back({token, name, object, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::lock_guard guard(_lock);
    std::erase_if(_entries, [token](const Entry& e) { return e.token == token; });
}

bool NotificationCenter::isRegistered(ObserverToken token) const
{
    std::lock_guard guard(_lock);
    return std::any_of(_entries.begin(), _entries.end(), [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const Notification& note)
{
    // Observers run outside the lock: they may post, add or remove observers.
    std::vector<std::pair<ObserverToken, std::shared_ptr<Handler>>> matching;
    {
        std::lock_guard guard(_lock);
        for (const Entry& e : _entries) {
            if (!e.name.isEmpty() && e.name != note.name)
                continue;
            if (e.object.isValid() && !(e.object == note.object))
                continue;
            // An observer added by a handler is missing from this copy and first hears the next
            // post.
            matching.emplace_back(e.token, e.handler);
        }
    }
    for (const auto& [token, handler] : matching) {
        // Asked again before each call, because an earlier handler may have removed this one.
        if (isRegistered(token))
            (*handler)(note);
    }
}

} // namespace fnd
