// Posting onto the main thread: the notification is handed to the main event
// loop without waiting and posted there on the default centre, on a later
// pass of the loop (also when posted from the main thread), in posting order.
#pragma once

#include "NotificationCenter.h"

namespace fnd {

// Packs name, object (when valid) and user info (when not empty) under
// "name", "object" and "info" and sends them to the main thread.
void postMainThreadNotification(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

// Runs on the main thread: posts the packed notification on the default centre.
void postNotificationOnMainThread(const QVariantMap& packed);

} // namespace fnd
