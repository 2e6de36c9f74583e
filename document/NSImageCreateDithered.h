#pragma once
// Turns a picture into pure black and white the way the label printer prints
// it: grey levels adjusted by brightness and contrast, then thresholded at
// their mean, with or without error diffusion.

#include <QImage>

#include <cstdint>

enum TRDitherMethod : int32_t {
    TRDitherThreshold = 0,
    TRDitherFloydSteinberg = 1,
    TRDitherBurkes = 2,
};

// Answers an 8-bit grey picture of the source's pixel size and resolution
// holding only 0 and 255; any method other than Floyd-Steinberg and Burkes
// thresholds without diffusion. A null picture when the source is empty or
// memory runs out.
QImage NSImageCreateDithered(const QImage& image, int32_t method, float brightness, float contrast);
