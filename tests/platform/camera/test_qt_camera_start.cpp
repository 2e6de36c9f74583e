// The answer of a Qt camera's start comes from its signals within the limit:
// a busy device reports its error only after start() has returned.
#include "QtCameraStart.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A camera that answers a moment after start(), as Qt's backends do.
class LateCamera : public QObject {
    Q_OBJECT
public:
    enum Answer { Busy, Running, Silent, BusyAtOnce };
    explicit LateCamera(Answer answer) : _answer(answer) {}

    void start()
    {
        if (_answer == BusyAtOnce) {
            _error = QCamera::CameraError;
            return;
        }
        QTimer::singleShot(20ms, this, [this] {
            if (_answer == Busy) {
                _error = QCamera::CameraError;
                emit errorOccurred(_error, QStringLiteral("Device or resource busy"));
            } else if (_answer == Running) {
                _active = true;
                emit activeChanged(true);
            }
        });
    }
    QCamera::Error error() const { return _error; }
    bool isActive() const { return _active; }

signals:
    void errorOccurred(QCamera::Error error, const QString& text);
    void activeChanged(bool active);

private:
    Answer _answer;
    QCamera::Error _error = QCamera::NoError;
    bool _active = false;
};

TEST(QtCameraStart, TakesTheAnswerThatComesAfterStart)
{
    const std::pair<LateCamera::Answer, cam::CameraStart> rows[] = {
        {LateCamera::Busy, cam::CameraStart::Refused},
        {LateCamera::Running, cam::CameraStart::Active},
        {LateCamera::Silent, cam::CameraStart::NoAnswer},
        {LateCamera::BusyAtOnce, cam::CameraStart::Refused},
    };
    for (const auto& [answer, expected] : rows) {
        LateCamera camera(answer);
        EXPECT_EQ(cam::startCameraAndWait(camera, 500ms), expected) << int(answer);
    }
}

} // namespace

#include "test_qt_camera_start.moc"
