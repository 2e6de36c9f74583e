#pragma once
// One frame from the camera: an 8-bit grey picture and the moment it was taken.

#include <QImage>
#include <QString>

class CSGImage {
public:
    CSGImage() = default;
    CSGImage(QImage image, double sampleTime) : image_(std::move(image)), sampleTime_(sampleTime) {}

    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }

    // Seconds since the reference date (1 January 2001, UTC).
    double sampleTime() const { return sampleTime_; }
    void setSampleTime(double time) { sampleTime_ = time; }

    // "<CSGImage: 0x...> (sampleTime=12.3456)"
    QString description() const;

private:
    QImage image_;
    double sampleTime_ = 0;
};
