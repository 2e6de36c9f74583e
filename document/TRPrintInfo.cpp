/*
 * Keeps six print settings in typed fields and other entries in a dictionary, and merges both into
 * one dictionary for archiving and comparison. Decoding splits them again: the six are checked and
 * converted, the rest are copied over untouched. isOwnAttribute draws the line between the two
 * groups on both ways in.
 */
#include "TRPrintInfo.h"

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <cmath>

namespace {

const QString kPaperSize = QStringLiteral("NSPaperSize");
const QString kOrientation = QStringLiteral("NSOrientation");
const QString kLeftMargin = QStringLiteral("NSLeftMargin");
const QString kRightMargin = QStringLiteral("NSRightMargin");
const QString kTopMargin = QStringLiteral("NSTopMargin");
const QString kBottomMargin = QStringLiteral("NSBottomMargin");

bool isOwnAttribute(const QString& key)
{
    return key == kPaperSize || key == kOrientation || key == kLeftMargin || key == kRightMargin || key == kTopMargin
        || key == kBottomMargin;
}

} // namespace

// Finds only the extra entries, and answers null for the six settings held in fields. The pointer
// refers to the stored value, not to a copy.
const fnd::Value* TRPrintInfo::attribute(const QString& key) const
{
    auto it = _otherAttributes.find(key);
    return it == _otherAttributes.end() ? nullptr : &it->second;
}

void TRPrintInfo::setAttribute(const QString& key, fnd::Value value)
{
    // The six own keys are ignored here, so that a setting cannot exist twice with different
    // values.
    if (!isOwnAttribute(key))
        _otherAttributes[key] = std::move(value);
}

fnd::ValueDictionary TRPrintInfo::attributes() const
{
    fnd::ValueDictionary all = _otherAttributes;
    fnd::ValueDictionary own = {
        {kPaperSize, QString::fromStdString(fnd::toString(_paperSize))},
        {kOrientation, _orientation},
        {kLeftMargin, double(_leftMargin)},
        {kRightMargin, double(_rightMargin)},
        {kTopMargin, double(_topMargin)},
        {kBottomMargin, double(_bottomMargin)},
    };
    // The fields are written last and win over an extra entry of the same name.
    for (auto& [key, value] : own)
        all[key] = value;
    return all;
}

void TRPrintInfo::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeValue(attributes(), "NSAttributes");
}

void TRPrintInfo::registerArchiveClass()
{
    fnd::ArchiveRegistry::shared().registerClass(QStringLiteral("NSPrintInfo"), {}, [](fnd::KeyedUnarchiver& coder) -> fnd::ArchivablePtr {
        // Starts from the defaults, so a setting absent from the dictionary keeps its default
        // value.
        auto info = std::make_shared<TRPrintInfo>();
        fnd::ValueDictionary attributes = coder.decodeDictionaryForKey("NSAttributes");
        for (const auto& [key, value] : attributes)
            if (!isOwnAttribute(key))
                info->_otherAttributes[key] = value;
        // Attributes we do not use are left alone; those we use must be of their kind.
        auto number = [&](const QString& key, float& out) {
            const fnd::Value* v = attributes.count(key) ? &attributes.at(key) : nullptr;
            if (!v)
                return;
            // The finite check comes before the conversion, and a refused value leaves the field
            // as it was.
            if (!(v->is(fnd::Value::Kind::Real) || v->is(fnd::Value::Kind::Integer)) || !std::isfinite(v->toReal())) {
                coder.failWithError(QStringLiteral("The print settings hold a bad %1.").arg(key));
                return;
            }
            out = float(v->toReal());
        };
        // Goes through a float because the helper writes to one. Exactly 1 means landscape;
        // another number, such as 2, becomes portrait.
        float orientation = float(info->_orientation);
        number(kOrientation, orientation);
        info->_orientation = orientation == 1 ? Landscape : Portrait;
        number(kLeftMargin, info->_leftMargin);
        number(kRightMargin, info->_rightMargin);
        number(kTopMargin, info->_topMargin);
        number(kBottomMargin, info->_bottomMargin);
        if (auto it = attributes.find(kPaperSize); it != attributes.end()) {
            auto size = fnd::sizeFromString(it->second.toString().toStdString());
            // Written as !(width > 0) so that a NaN is refused along with zero and negative sizes.
            if (!it->second.is(fnd::Value::Kind::String) || !size || !(size->width > 0) || !(size->height > 0))
                coder.failWithError(QStringLiteral("The print settings hold a bad paper size."));
            else
                info->_paperSize = *size;
        }
        return info;
    });
}
