// Feeds arbitrary bytes to the keyed unarchiver the way the document reads a
// file: every top-level key as a value, then items of a registered class.
#include "ArchiveTestClasses.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fnd::ArchiveRegistry* registry = [] {
        auto* r = new fnd::ArchiveRegistry;
        registerTestClasses(*r);
        return r;
    }();
    fnd::ArchiveLimits limits;
    limits.maxExpanded = 1u << 16; // keep each run quick
    fnd::KeyedUnarchiver u(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), *registry,
                           limits);
    for (const QString& key : u.topLevelKeys()) {
        const QByteArray k = key.toUtf8();
        u.decodeValueForKey(std::string_view(k.constData(), std::size_t(k.size())));
    }
    u.decodeArrayOf<TestItem>("trLabelItems");
    u.decodeRectForKey("tItemBounds");
    u.decodeSizeForKey("trLabelSize");
    u.decodeInt32ForKey("trLabelOptions");
    return 0;
}
