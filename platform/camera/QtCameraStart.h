#pragma once
// Starting a Qt camera and waiting a bounded time for its answer. QCamera
// starts asynchronously: a device held by another program says so through
// errorOccurred after start() has returned, so the answer is taken from the
// camera's signals, not from its error read at once. A template over the
// camera, so that the waiting is tested with a camera that answers late.

#include <QCamera>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <optional>

namespace cam {

enum class CameraStart {
    Active,   // the camera reported itself running
    Refused,  // the camera reported an error
    NoAnswer, // neither within the limit: taken as started, frames may follow
};

// Waits without taking user input, so that no click reaches a half-made sheet.
template <class Camera>
CameraStart startCameraAndWait(Camera& camera, std::chrono::milliseconds limit)
{
    std::optional<CameraStart> answer;
    QEventLoop loop;
    const auto settle = [&](CameraStart result) {
        if (!answer) {
            answer = result;
            loop.quit();
        }
    };
    QObject::connect(&camera, &Camera::errorOccurred, &loop, [&](QCamera::Error error, const QString&) {
        if (error != QCamera::NoError)
            settle(CameraStart::Refused);
    });
    QObject::connect(&camera, &Camera::activeChanged, &loop, [&](bool active) {
        if (active)
            settle(CameraStart::Active);
    });
    camera.start();
    // Some backends answer inside start() itself.
    if (!answer && camera.error() != QCamera::NoError)
        answer = CameraStart::Refused;
    else if (!answer && camera.isActive())
        answer = CameraStart::Active;
    if (!answer) {
        QTimer::singleShot(limit, &loop, [&] { settle(CameraStart::NoAnswer); });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return *answer; // the connections end with the loop
}

} // namespace cam
