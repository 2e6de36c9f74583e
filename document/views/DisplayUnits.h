// Whether lengths are shown in inches or millimetres: the one place that
// decides it, for the label setup sheet and the canvas's size caption.
#pragma once

enum TRDisplayUnits : int {
    TRDisplayUnitsInches = 1,
    TRDisplayUnitsMillimetres = 2,
};

// 1 when the "AppleMeasurementUnits" default is exactly "Inches", 2 for any
// other value; with none stored, the system locale's measurement system
// (imperial 1, else 2) stands in for the system setting.
int GetDisplayUnits();

// Display units per inch: 1 for inches, 25.4 (single precision) for millimetres.
float displayUnitFactor(int displayUnits);
