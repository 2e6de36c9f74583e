// Small archivable classes shaped like the label items: base keys, a
// subclass with its own keys, and an object inside an object.
#pragma once

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

// The key strings are a contract with the stored archives as well as between the two methods
// below: changing one makes the fixtures unreadable. "tItemBounds" also appears in an error text
// that the malformed archives are checked for.
class TestItem : public fnd::Archivable {
public:
    QString key;
    fnd::Rect bounds;
    std::int32_t scaleMethod = 0;
    float scaleFactor = 0;

    // Must equal the name given to registerClass(), which is how an archived object finds its
    // factory.
    QString className() const override { return "TestItem"; }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        coder.encodeString(key, "trItemIdentifier");
        coder.encodeRect(bounds, "tItemBounds");
        coder.encodeInt32(scaleMethod, "trItemScaleMethod");
        coder.encodeFloat(scaleFactor, "trItemScaleFactor");
    }
    // Not virtual: the factories in registerTestClasses() call it on the concrete type, and a
    // subclass must call its base's version itself.
    void initWithCoder(fnd::KeyedUnarchiver& coder)
    {
        key = coder.decodeStringForKey("trItemIdentifier");
        bounds = coder.decodeRectForKey("tItemBounds");
        scaleMethod = coder.decodeInt32ForKey("trItemScaleMethod");
        scaleFactor = coder.decodeFloatForKey("trItemScaleFactor");
    }
};

class TestBoxItem : public TestItem {
public:
    // Shared, because the same object may also be reached by another reference in the archive,
    // such as an entry of the items array.
    std::shared_ptr<TestItem> inner; // like the address item's barcode
    bool visible = false;
    double weight = 0;
    std::int64_t serial = 0;
    fnd::Size size;
    fnd::Point point;
    fnd::Value extra;

    QString className() const override { return "TestBoxItem"; }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        // Without this call the four base keys would be missing from the archive.
        TestItem::encodeWithCoder(coder);
        coder.encodeObject(inner, "trItemInner");
        coder.encodeBool(visible, "trItemVisible");
        coder.encodeDouble(weight, "trItemWeight");
        coder.encodeInt64(serial, "trItemSerial");
        coder.encodeSize(size, "trItemSize");
        coder.encodePoint(point, "trItemPoint");
        coder.encodeValue(extra, "trItemExtra");
    }
    void initWithCoder(fnd::KeyedUnarchiver& coder)
    {
        TestItem::initWithCoder(coder);
        inner = coder.decodeObjectOfClass<TestItem>("trItemInner");
        visible = coder.decodeBoolForKey("trItemVisible");
        weight = coder.decodeDoubleForKey("trItemWeight");
        serial = coder.decodeInt64ForKey("trItemSerial");
        size = coder.decodeSizeForKey("trItemSize");
        point = coder.decodePointForKey("trItemPoint");
        extra = coder.decodeValueForKey("trItemExtra");
    }
};

// Must run before an archive is read, since a class that is not registered is refused.
inline void registerTestClasses(fnd::ArchiveRegistry& registry)
{
    registry.registerClass("TestItem", {}, [](fnd::KeyedUnarchiver& coder) {
        auto item = std::make_shared<TestItem>();
        item->initWithCoder(coder);
        return item;
    });
    // The list names TestItem as the class this one derives from, which lets a box be decoded
    // where a TestItem is asked for. The factory returns only after its inner object is decoded,
    // so an item that contains itself has no finished object to refer to.
    registry.registerClass("TestBoxItem", {"TestItem"}, [](fnd::KeyedUnarchiver& coder) {
        auto item = std::make_shared<TestBoxItem>();
        item->initWithCoder(coder);
        return item;
    });
}
