// Feeds arbitrary bytes to the keyed unarchiver the way the document reads a
// file: every top-level key as a value, then items of a registered class.
#include "ArchiveTestSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Values that must come back equal once written again: objects compare by
// identity, NaN never equals itself, and libplist strings end at a NUL.
bool comparable(const fnd::Value& v)
{
    using K = fnd::Value::Kind;
    switch (v.kind()) {
    case K::Object: return false;
    case K::Real: return !std::isnan(v.toReal());
    case K::Date: return !std::isnan(v.toDate().secondsSinceReferenceDate);
    case K::String: return !v.toString().contains(QChar(0));
    case K::Array:
        for (const auto& e : v.toArray())
            if (!comparable(e))
                return false;
        return true;
    case K::Dictionary:
        for (const auto& [k, e] : v.toDictionary())
            if (k.contains(QChar(0)) || !comparable(e))
                return false;
        return true;
    default: return true;
    }
}

// What was read is written in both forms and read again: the two must agree.
void roundTrip(const fnd::Value& v)
{
    for (auto format : {fnd::KeyedArchiver::Format::Binary, fnd::KeyedArchiver::Format::XML}) {
        const QByteArray again = fnd::KeyedArchiver::archivedData(v, "v", format);
        fnd::KeyedUnarchiver u(again);
        if (u.failed() || !(u.decodeValueForKey("v") == v))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fnd::ArchiveRegistry* registry = [] {
        auto* r = new fnd::ArchiveRegistry;
        registerTestClasses(*r);
        return r;
    }();
    fnd::ArchiveLimits limits;
    limits.maxExpanded = 1u << 16; // keep each run quick
    limits.maxNodes = 1u << 16;
    fnd::KeyedUnarchiver u(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), *registry,
                           limits);
    for (const QString& key : u.topLevelKeys()) {
        const QByteArray k = key.toUtf8();
        const fnd::Value v = u.decodeValueForKey(std::string_view(k.constData(), std::size_t(k.size())));
        if (!u.failed() && comparable(v))
            roundTrip(v);
    }
    u.decodeArrayOf<TestItem>("trLabelItems");
    u.decodeRectForKey("tItemBounds");
    u.decodeSizeForKey("trLabelSize");
    u.decodeInt32ForKey("trLabelOptions");
    return 0;
}
