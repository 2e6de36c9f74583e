/*
 * Sends values through the keyed archiver and back through the unarchiver, and opens some of the
 * bytes with libplist to look at the stored layout. The parameterised tests run once for binary
 * and once for XML. Both coders work on a registry that has to know the test classes before
 * objects are encoded or decoded. Errors gather in the coder, so a test runs its calls first and
 * then asks failed() and errorMessage(). The last test encodes one set of mismatched values and
 * reads it with a fresh unarchiver per case.
 */
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using namespace fnd;
using Format = KeyedArchiver::Format;

namespace {

// GoogleTest builds a new fixture for each test, so the registry is filled anew each time and
// outlives the coders a test body makes from it.
struct ArchiveTest : ::testing::TestWithParam<Format> {
    ArchiveRegistry registry;
    ArchiveTest() { registerTestClasses(registry); }

    // Runs the callback on a fresh archiver in the parameter's format. A failure is reported but
    // does not stop the test, which goes on with whatever bytes came back. Tests that want a
    // refusal therefore make their own archiver.
    QByteArray archive(const std::function<void(KeyedArchiver&)>& encode)
    {
        KeyedArchiver archiver(registry);
        archiver.setOutputFormat(GetParam());
        encode(archiver);
        // Taken before failed() is asked, so the check also covers an error met while the
        // container is being finished.
        const QByteArray data = archiver.encodedData();
        EXPECT_FALSE(archiver.failed()) << archiver.errorMessage().toStdString();
        return data;
    }
};

// The raw property list, to look at the container itself.
struct Plist {
    // Stays null when libplist cannot parse the bytes, which is what ASSERT_TRUE(p.root) relies
    // on.
    plist_t root = nullptr;
    explicit Plist(const QByteArray& d) { plist_from_memory(d.constData(), uint32_t(d.size()), &root); }
    ~Plist() { plist_free(root); }
    // The node still belongs to the tree: callers must not free it, nor use it after the Plist is
    // gone. A missing key gives null.
    plist_t operator[](const char* key) const { return plist_dict_get_item(root, key); }
};

ValueDictionary sampleRecord()
{
    // A boolean and an empty text are included on purpose: the first must not turn into a number,
    // and the second must stay an entry instead of vanishing.
    return {{"Name", Value("Ada Lovelace")}, {"__TRLABELDATAUUID", Value("5C3A-01")},
            {"__TRLABELDATAPRINT", Value(true)}, {"Zip", Value("")}};
}

} // namespace

TEST_P(ArchiveTest, ContainerHasTheStandardShape)
{
    const QByteArray data = archive([](KeyedArchiver& a) { a.encodeBool(true, "trTemplateModified"); });
    // One comparison serves both runs: the binary signature must be there for Binary and must be
    // absent for XML.
    EXPECT_EQ(data.startsWith("bplist00"), GetParam() == Format::Binary);
    Plist p(data);
    ASSERT_TRUE(p.root);
    char* s = nullptr;
    // libplist hands out a copy, which the caller frees. A node of another type leaves s null, and
    // EXPECT_STREQ reports that as a mismatch.
    plist_get_string_val(p["$archiver"], &s);
    EXPECT_STREQ(s, "NSKeyedArchiver");
    free(s);
    uint64_t version = 0;
    plist_get_uint_val(p["$version"], &version);
    EXPECT_EQ(version, 100000u);
    // Slot 0 is kept for the null marker, a text that references to nothing point at.
    plist_t null = plist_array_get_item(p["$objects"], 0);
    ASSERT_EQ(plist_get_node_type(null), PLIST_STRING);
    // A boolean at the top level stands inline in $top.
    plist_t flag = plist_dict_get_item(p["$top"], "trTemplateModified");
    ASSERT_EQ(plist_get_node_type(flag), PLIST_BOOLEAN);
    EXPECT_TRUE(plist_bool_val_is_true(flag));
}

TEST_P(ArchiveTest, EveryValueKindRoundTrips)
{
    auto inner = std::make_shared<TestItem>();
    inner->key = "trLabelItem_7";
    inner->bounds = makeRect(0.5f, -3, 100, 50.5f);
    auto box = std::make_shared<TestBoxItem>();
    box->key = "trLabelItem_1";
    // None of 7.2, 273.6 and 64.8 is exact in binary, so the equality check passes only if the
    // stored form leads back to the very same floats.
    box->bounds = makeRect(7.2f, 7.2f, 273.6f, 64.8f);
    box->scaleMethod = -2;
    box->scaleFactor = 1.f / 3.f;
    box->inner = inner;
    box->visible = true;
    box->weight = 0.1;
    // This is -1099511627776, far outside 32 bits, so any narrowing on the way would change it.
    box->serial = -(std::int64_t(1) << 40);
    box->size = makeSize(288, 144);
    box->point = makePoint(-0.f, 1e-3f);
    // Covers the dynamic kinds in one array. The byte array gets its length 3 explicitly, because
    // its first byte is NUL and would otherwise end it at once. The angle brackets need escaping
    // in XML. The letter e is written as \x65 because a plain e after \x9f would be read as
    // another hex digit.
    box->extra = ValueArray{Value(std::int64_t(42)), Value(2.5), Value(QByteArray("\0\1\2", 3)), Value(Date{1.5e8}),
                            Value(), Value(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94 <<Name>>")),
                            Value(ValueDictionary{{"nested", Value(ValueArray{})}})};

    const QByteArray data = archive([&](KeyedArchiver& a) {
        a.encodeObject(box, "trLabelItem");
        a.encodeValue(ValueArray{Value(sampleRecord())}, "trLabelData");
        a.encodeSize(makeSize(288, 144), "trLabelSize");
        // The lowest 32-bit value, -2147483648, has no positive counterpart in the type, so a
        // coder that handles sign and size separately would trip here.
        a.encodeInt32(std::numeric_limits<std::int32_t>::min(), "trLabelOptions");
        a.encodeString("$weird", "$key"); // container keys are escaped
        a.encodeObject(nullptr, "trNothing");
    });

    KeyedUnarchiver u(data, registry);
    ASSERT_FALSE(u.failed()) << u.errorMessage().toStdString();
    // The object is asserted before use because the checks below dereference it.
    auto back = u.decodeObjectOfClass<TestBoxItem>("trLabelItem");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key, box->key);
    EXPECT_EQ(back->bounds, box->bounds);
    EXPECT_EQ(back->scaleMethod, -2);
    EXPECT_EQ(back->scaleFactor, box->scaleFactor);
    EXPECT_TRUE(back->visible);
    // Exact comparison is meant: 0.1 passed through a float would come back as about 0.100000001
    // and fail.
    EXPECT_EQ(back->weight, 0.1);
    EXPECT_EQ(back->serial, box->serial);
    EXPECT_EQ(back->size, box->size);
    // Negative zero compares equal to 0, so this holds whichever sign comes back.
    EXPECT_EQ(back->point, makePoint(0, 1e-3f));
    ASSERT_TRUE(back->inner);
    EXPECT_EQ(back->inner->key, "trLabelItem_7");
    EXPECT_EQ(back->inner->bounds, inner->bounds);
    EXPECT_EQ(back->extra, box->extra);

    const ValueArray records = u.decodeArrayForKey("trLabelData");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].toDictionary(), sampleRecord());
    // Checked apart from the equality above, so that the kind itself is pinned down and not just
    // the value.
    EXPECT_TRUE(records[0].find("__TRLABELDATAPRINT")->is(Value::Kind::Bool));
    EXPECT_EQ(u.decodeSizeForKey("trLabelSize"), makeSize(288, 144));
    EXPECT_EQ(u.decodeInt32ForKey("trLabelOptions"), std::numeric_limits<std::int32_t>::min());
    // The reader must map the key just as the writer did, while the value, which also starts with
    // a dollar sign, comes back unchanged.
    EXPECT_EQ(u.decodeStringForKey("$key"), "$weird");
    // A null object still leaves its key behind. That is how it differs from an absent key,
    // although both decode to null.
    EXPECT_TRUE(u.containsValueForKey("trNothing"));
    EXPECT_EQ(u.decodeObjectForKey("trNothing"), nullptr);
    // Absent keys answer empty values and are no error.
    EXPECT_FALSE(u.containsValueForKey("trLabelMargins"));
    EXPECT_EQ(u.decodeSizeForKey("trLabelMargins"), Size{});
    EXPECT_EQ(u.decodeInt32ForKey("trAbsent"), 0);
    EXPECT_EQ(u.decodeObjectOfClass<TestItem>("trAbsent"), nullptr);
    EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
    // The six are the item, the records, the size, the options, the escaped key and the null
    // object. The inner item is missing here because it was encoded within the box.
    EXPECT_EQ(u.topLevelKeys().size(), 6);
}

TEST_P(ArchiveTest, SharedObjectsAreWrittenOnce)
{
    auto shared = std::make_shared<TestItem>();
    shared->key = "shared";
    auto other = std::make_shared<TestItem>();
    // The same object appears twice in the array and once more under its own key, so recognition
    // has to work within one call and across calls.
    const std::vector<std::shared_ptr<TestItem>> items{shared, other, shared};
    const QByteArray data = archive([&](KeyedArchiver& a) {
        a.encodeArray(items, "trLabelItems");
        a.encodeObject(shared, "trSelected");
    });

    // $null, the array, its class, two items, one item class, two keys (rects stand inline).
    Plist p(data);
    // The sum is 1 + 1 + 1 + 2 + 1 + 2 = 8. A second copy of the shared item would push it higher.
    EXPECT_EQ(plist_array_get_size(p["$objects"]), 8u);

    KeyedUnarchiver u(data, registry);
    auto back = u.decodeArrayOf<TestItem>("trLabelItems");
    ASSERT_EQ(back.size(), 3u);
    // Pointers are compared here, not contents: a repeated reference must give the same instance,
    // also when it is reached later through another top-level key.
    EXPECT_EQ(back[0], back[2]);
    EXPECT_NE(back[0], back[1]);
    EXPECT_EQ(u.decodeObjectOfClass<TestItem>("trSelected"), back[0]);
    // This key was never set. QString treats null and empty as equal, so either form passes.
    EXPECT_EQ(back[1]->key, QString());
    EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
}

// The default limits hold a label with far more records than users merge.
TEST_P(ArchiveTest, LargeRecordListsFitTheDefaultLimits)
{
    ValueArray records;
    // Each record has 10 fields, 4 from the sample and 6 added, which makes 200000 values. Seven
    // texts per record contain the index, such as "City 7", so about 140000 of them are distinct
    // and cannot be folded together.
    for (int i = 0; i < 20000; ++i) {
        ValueDictionary r = sampleRecord();
        r["__TRLABELDATAUUID"] = Value(QString::number(i));
        for (const char* field : {"Company", "Street", "City", "State", "Country", "Phone"})
            r[field] = Value(QStringLiteral("%1 %2").arg(field).arg(i));
        records.emplace_back(std::move(r));
    }
    const QByteArray data = archive([&](KeyedArchiver& a) { a.encodeValue(records, "trLabelData"); });
    KeyedUnarchiver u(data, registry);
    EXPECT_EQ(u.decodeArrayForKey("trLabelData"), records);
    EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
}

// Objects made for one key and dropped at once: each is its own object even when
// memory hands the next one the same address.
TEST_P(ArchiveTest, TemporaryObjectsAreNotTakenForEachOther)
{
    const QByteArray data = archive([&](KeyedArchiver& a) {
        for (int i = 0; i < 8; ++i) {
            auto item = std::make_shared<TestItem>();
            item->key = QString::number(i);
            // The key text is a temporary that lives only to the end of this statement, so the
            // archiver cannot rely on the pointer later.
            a.encodeObject(item, ("item" + std::to_string(i)).c_str());
        }
    });
    KeyedUnarchiver u(data, registry);
    for (int i = 0; i < 8; ++i) {
        auto back = u.decodeObjectOfClass<TestItem>(("item" + std::to_string(i)).c_str());
        ASSERT_TRUE(back) << i;
        // If item1 had been taken for item0, it would come back here with the key "0".
        EXPECT_EQ(back->key, QString::number(i));
    }
    EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
}

// A temporary freed after its encode must not lend its address to the next
// one, or the second would be written as a reference to the first.
TEST_P(ArchiveTest, TemporariesStayDistinct)
{
    const QByteArray data = archive([](KeyedArchiver& a) {
        for (const char* key : {"a", "b", "c"}) {
            auto item = std::make_shared<TestItem>();
            // Object and archive key carry the same text, so a mix-up shows as "b" returning an
            // item whose key is "a".
            item->key = key;
            a.encodeObject(item, key);
        }
    });
    KeyedUnarchiver u(data, registry);
    for (const char* key : {"a", "b", "c"}) {
        auto item = u.decodeObjectOfClass<TestItem>(key);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->key, key);
    }
}

TEST_P(ArchiveTest, FloatsKeepTheirShortestForm)
{
    const QByteArray data = archive([](KeyedArchiver& a) {
        a.encodeSize(makeSize(7.2f, 7.2f), "trLabelMargins");
        a.encodeRect(makeRect(0, 0, 100, 50.5f), "tItemBounds");
        a.encodeFloat(7.2f, "trItemScaleFactor");
    });
    Plist p(data);
    char* s = nullptr;
    plist_get_string_val(plist_dict_get_item(p["$top"], "trLabelMargins"), &s);
    // As a double, 7.2f is about 7.1999998. The text must be the shortest one that still reads
    // back as the same float, and whole numbers such as 100 get no decimal part.
    EXPECT_STREQ(s, "{7.2, 7.2}");
    free(s);
    plist_get_string_val(plist_dict_get_item(p["$top"], "tItemBounds"), &s);
    EXPECT_STREQ(s, "{{0, 0}, {100, 50.5}}");
    free(s);
    // Unlike sizes and rects, a single float is stored as a real number. It is widened without
    // rounding, so it is not the double 7.2.
    double real = 0;
    plist_get_real_val(plist_dict_get_item(p["$top"], "trItemScaleFactor"), &real);
    EXPECT_EQ(real, double(7.2f)); // the double that equals the float
    KeyedUnarchiver u(data, registry);
    EXPECT_EQ(u.decodeFloatForKey("trItemScaleFactor"), 7.2f);
}

TEST_P(ArchiveTest, OutputIsReadByPlistutil)
{
    auto item = std::make_shared<TestItem>();
    const QByteArray data = archive([&](KeyedArchiver& a) {
        a.encodeArray(std::vector{item}, "trLabelItems");
        a.encodeValue(ValueArray{Value(sampleRecord())}, "trLabelData");
    });
    QTemporaryDir dir;
    const QString path = dir.filePath("label.trvLabel");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Closing flushes the buffered bytes to disk before the other process opens the file.
    f.close();
    QProcess tool;
    tool.start("plistutil", {"-i", path, "-f", "xml"});
    // Also false when the tool could not be started, so plistutil has to be on the search path.
    // Without an output option it prints the XML, which is read below.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QByteArray xml = tool.readAllStandardOutput();
    EXPECT_TRUE(xml.contains("<string>NSKeyedArchiver</string>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<string>TestItem</string>"));
    EXPECT_TRUE(xml.contains("<string>Ada Lovelace</string>"));
}

TEST_P(ArchiveTest, UnregisteredClassCannotBeArchived)
{
    struct Stray : Archivable {
        QString className() const override { return "TRStray"; }
        // Left empty so that the missing registration is the one thing that can cause the refusal.
        void encodeWithCoder(KeyedArchiver&) const override {}
    };
    KeyedArchiver archiver(registry);
    archiver.encodeObject(std::make_shared<Stray>(), "x");
    // A failed archive yields no bytes at all, not a container cut short.
    EXPECT_TRUE(archiver.encodedData().isEmpty());
    EXPECT_TRUE(archiver.errorMessage().contains("TRStray"));
}

// The unarchiver refuses cycles, so the archiver must not write one.
TEST_P(ArchiveTest, AnObjectInsideItselfIsRefused)
{
    // The loop takes two steps, box to inner to box, so comparing an object with its direct parent
    // would not find it. The archiver has to know everything it is currently inside.
    auto box = std::make_shared<TestBoxItem>();
    auto inner = std::make_shared<TestBoxItem>();
    box->inner = inner;
    inner->inner = box;
    KeyedArchiver archiver(registry);
    archiver.setOutputFormat(GetParam());
    archiver.encodeObject(box, "item");
    EXPECT_TRUE(archiver.encodedData().isEmpty());
    EXPECT_TRUE(archiver.errorMessage().contains("contains itself")) << archiver.errorMessage().toStdString();
    inner->inner = nullptr; // break the cycle for the shared pointers
}

// The suffix becomes part of the test name, as in
// BothForms/ArchiveTest.EveryValueKindRoundTrips/XML. GoogleTest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(BothForms, ArchiveTest, ::testing::Values(Format::Binary, Format::XML),
                         [](const auto& info) { return info.param == Format::Binary ? "Binary" : "XML"; });

TEST(KeyedUnarchiver, KindsAreChecked)
{
    ArchiveRegistry registry;
    registerTestClasses(registry);
    KeyedArchiver a(registry);
    // One text for several cases: it reads as a point or a size, but not as a rect, an integer or
    // a boolean.
    a.encodeString("{1, 2}", "aString");
    // 1099511627776 exceeds the 32-bit maximum of 2147483647, and 1e300 below exceeds the largest
    // float, about 3.4e38. Both are valid in their own wide types.
    a.encodeInt64(std::int64_t(1) << 40, "aBigInteger");
    a.encodeDouble(1e300, "aHugeReal");
    a.encodeString("twelve", "notASize");
    a.encodeValue(ValueArray{Value(std::int64_t(1))}, "numbers");
    a.encodeObject(std::make_shared<TestItem>(), "item");
    const QByteArray data = a.encodedData();

    struct Row {
        const char* what;
        std::function<void(KeyedUnarchiver&)> decode;
    };
    const Row rows[] = {
        {"int from string", [](KeyedUnarchiver& u) { u.decodeInt32ForKey("aString"); }},
        {"int32 overflow", [](KeyedUnarchiver& u) { u.decodeInt32ForKey("aBigInteger"); }},
        {"float overflow", [](KeyedUnarchiver& u) { u.decodeFloatForKey("aHugeReal"); }},
        {"bool from string", [](KeyedUnarchiver& u) { u.decodeBoolForKey("aString"); }},
        {"size from junk", [](KeyedUnarchiver& u) { u.decodeSizeForKey("notASize"); }},
        {"rect from a size", [](KeyedUnarchiver& u) { u.decodeRectForKey("aString"); }},
        {"string from object", [](KeyedUnarchiver& u) { u.decodeStringForKey("item"); }},
        {"array from object", [](KeyedUnarchiver& u) { u.decodeArrayForKey("item"); }},
        {"object from array", [](KeyedUnarchiver& u) { u.decodeObjectForKey("numbers"); }},
        {"items from numbers", [](KeyedUnarchiver& u) { u.decodeArrayOf<TestItem>("numbers"); }},
        {"subclass from base", [](KeyedUnarchiver& u) { u.decodeObjectOfClass<TestBoxItem>("item"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A failure sticks to its unarchiver, so each row needs a new one or the first failure
        // would hide the rest.
        KeyedUnarchiver u(data, registry);
        ASSERT_FALSE(u.failed());
        row.decode(u);
        EXPECT_TRUE(u.failed());
        EXPECT_FALSE(u.errorMessage().isEmpty());
        // After a failure every decode answers empty values.
        EXPECT_EQ(u.decodeStringForKey("aString"), QString());
    }
    KeyedUnarchiver ok(data, registry);
    EXPECT_EQ(ok.decodePointForKey("aString"), makePoint(1, 2));
    // Reading an integer as a double is allowed, and 2 to the power 40 fits a double exactly.
    EXPECT_EQ(ok.decodeDoubleForKey("aBigInteger"), double(std::int64_t(1) << 40));
    EXPECT_FALSE(ok.failed()) << ok.errorMessage().toStdString();
}
