// The print densities that the preferences and the printing sheet offer:
// one scale for both, so that what one stores the other shows. Each item's
// tag is the value stored under "DefaultPrintDensity" and sent to the printer.
#pragma once

#include <QString>

#include <array>

class QComboBox;

struct TRPrintDensityItem {
    const char* title; // key in the "Localizable" table
    int tag;
};

// Lightest to darkest.
extern const std::array<TRPrintDensityItem, 5> TRPrintDensityItems;
// The registered default density: the middle item.
constexpr int TRNormalPrintDensity = 100;

// The tag of the item nearest to a stored density; a text that is not a
// number gives the normal density.
int TRNearestPrintDensity(const QString& stored);

// Fills the pop-up with the items (each tag as the item's data) and selects
// the one nearest to the stored default.
void TRFillPrintDensityMenu(QComboBox& menu);
// The selected item's tag; with none selected, the one nearest to the
// stored default, never a density nobody chose.
int TRSelectedPrintDensity(const QComboBox& menu);
