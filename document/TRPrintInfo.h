// The document's print settings, archived in the platform's print-info shape:
// class "NSPrintInfo" holding its values in an attribute dictionary under
// "NSAttributes" (paper size in points as size text, orientation, margins).
#pragma once

#include "ArchiveValue.h"
#include "Geometry.h"

#include <memory>

class TRPrintInfo : public fnd::Archivable {
public:
    enum Orientation : int { Portrait = 0, Landscape = 1 };

    // The platform's defaults: US Letter, portrait, margins of 72 and 90 points.
    TRPrintInfo() = default;

    QString className() const override { return QStringLiteral("NSPrintInfo"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static void registerArchiveClass();

    fnd::Size paperSize() const { return _paperSize; }
    void setPaperSize(fnd::Size size) { _paperSize = size; }
    int orientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    float leftMargin() const { return _leftMargin; }
    float rightMargin() const { return _rightMargin; }
    float topMargin() const { return _topMargin; }
    float bottomMargin() const { return _bottomMargin; }
    void setMargins(float left, float right, float top, float bottom)
    {
        _leftMargin = left;
        _rightMargin = right;
        _topMargin = top;
        _bottomMargin = bottom;
    }

    // Further entries of the attribute dictionary (the printing road keeps
    // "currentRecordIndex" there), archived with the others; entries of
    // files that nothing here reads are kept as they came.
    const fnd::Value* attribute(const QString& key) const;
    void setAttribute(const QString& key, fnd::Value value);

    fnd::ValueDictionary attributes() const;
    friend bool operator==(const TRPrintInfo& a, const TRPrintInfo& b) { return a.attributes() == b.attributes(); }

private:
    fnd::Size _paperSize{612, 792};
    int _orientation = Portrait;
    float _leftMargin = 72;
    float _rightMargin = 72;
    float _topMargin = 90;
    float _bottomMargin = 90;
    fnd::ValueDictionary _otherAttributes;
};
