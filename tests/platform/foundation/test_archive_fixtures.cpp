/*
 * Reads stored archives through KeyedUnarchiver and checks both what is accepted and how the rest
 * is refused. Well-formed files must yield the expected items and values; malformed ones must
 * leave the unarchiver failed, with a message that names the fault. Errors are kept in the
 * unarchiver and not thrown, so tests ask failed() after construction and again after decoding. A
 * registry filled by registerTestClasses() decides which classes may be created. The last test
 * lowers one limit at a time to show that callers control them.
 */
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace fnd;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(TRV_FIXTURES_DIR "/archive/") + name);
    // Without this failure a missing file would read as empty bytes, which could pass for the
    // malformed rows that expect "not a property list".
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return f.readAll();
}

// Each test gets its own registry, filled before the test body starts.
struct FixtureTest : ::testing::Test {
    ArchiveRegistry registry;
    FixtureTest() { registerTestClasses(registry); }
};

} // namespace

// Archives in the shape the original platform writes, in its XML form and as
// another writer's binary form, read with their shared object and references.
TEST_F(FixtureTest, PlatformShapedArchivesAreRead)
{
    // Both files hold the same label, so one set of expectations shows that the XML and binary
    // readers agree.
    for (const char* name : {"label-platform.xml", "label-platform.bplist"}) {
        SCOPED_TRACE(name);
        KeyedUnarchiver u(fixture(name), registry);
        // Ends the test if the archive is refused as a whole, because the values below would then
        // mean nothing.
        ASSERT_FALSE(u.failed()) << u.errorMessage().toStdString();
        EXPECT_TRUE(u.decodeBoolForKey("trTemplateModified"));
        EXPECT_EQ(u.decodeSizeForKey("trLabelSize"), makeSize(288, 144));
        EXPECT_EQ(u.decodeSizeForKey("trLabelMargins"), makeSize(7.2f, 7.2f));
        EXPECT_EQ(u.decodeInt32ForKey("trLabelOptions"), 2);

        const auto items = u.decodeArrayOf<TestItem>("trLabelItems");
        // Guards items[0] and items[1] below.
        ASSERT_EQ(items.size(), 2u);
        // Asking for TestItem must still build the class named in the archive. The cast gives null
        // if only a plain TestItem was made.
        auto box = std::dynamic_pointer_cast<TestBoxItem>(items[0]);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->key, "trLabelItem_3");
        EXPECT_EQ(box->bounds, makeRect(10, 20.5f, 144, 36));
        EXPECT_EQ(box->scaleMethod, 2);
        EXPECT_EQ(box->scaleFactor, 1.f);
        EXPECT_TRUE(box->visible);
        EXPECT_EQ(box->extra, Value("Tavrel & Sons, <<Name>>")); // NSMutableString form
        EXPECT_EQ(box->inner, items[1]);                         // one object, two references
        // A QString compares equal to an empty one whether it is null or just empty, so this does
        // not tell the two apart.
        EXPECT_EQ(items[1]->key, QString());                     // $null
        EXPECT_EQ(items[1]->bounds, makeRect(0, 0, 100, 50.5f));

        const ValueArray records = u.decodeArrayForKey("trLabelData");
        ASSERT_EQ(records.size(), 1u);
        const Value& record = records[0];
        EXPECT_EQ(record.find("Name")->toString(), "Grace Hopper");
        // The kind is checked, so a number in place of the boolean would not pass.
        EXPECT_EQ(record.find("__TRLABELDATAPRINT")->kind(), Value::Kind::Bool);
        EXPECT_EQ(record.find("__TRLABELDATAUUID")->toString(), "2E1F8C77-0A4B-4C39-9E51-6D0B1A2C3D4E");
        // Asked again at the end, since a decode that went wrong halfway is recorded here and may
        // otherwise only show as a default value.
        EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
    }
}

// The standard value classes in the forms the platform writes them.
TEST_F(FixtureTest, PlatformValueShapesAreRead)
{
    KeyedUnarchiver u(fixture("values-platform.xml"), registry);
    ASSERT_FALSE(u.failed()) << u.errorMessage().toStdString();
    const ValueArray values = u.decodeArrayForKey("root");
    // Split after \x9f because the following "e" would be read as part of the hex escape.
    const QString street = QString::fromUtf8("Stra\xc3\x9f" "e & <<City>>");
    // Compared as one list, so the order and the count matter as well as each value. The second
    // entry gives its length of 4 because its first byte is zero and would otherwise end it at
    // once.
    const ValueArray expected{
        Value(Date{599529600}),                  // NSDate
        Value(QByteArray("\x00\x01\x02\xff", 4)), // NSMutableData
        Value(),                                 // NSNull
        Value(QByteArray("Hello")),              // plain data
        Value(ValueArray{Value(street)}),        // NSMutableSet, as an array
        Value(std::int64_t(3)),                  // a number object
        Value(street),
        Value(false),
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(u.decodeInt32ForKey("$dollar"), -7); // "$$dollar" in the file
    EXPECT_EQ(u.decodeInt32ForKey("count"), 3);    // a number object read as an integer
    EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
}

// Every malformed archive fails with a message naming its fault; none may
// crash, hang or grow without bound (the sanitizer build runs these too).
TEST_F(FixtureTest, MalformedArchivesAreRejected)
{
    // The reason is matched as a fragment, so wording around it may change, but numbers and key
    // names in it are fixed: "2 keys but 1 values" must report those very counts.
    struct Row {
        const char* file;
        const char* reason; // a fragment of the message
    };
    const Row rows[] = {
        {"empty.bin", "not a property list"},
        {"not-a-plist.txt", "not a property list"},
        {"unknown-bplist-version.bplist", "unknown version"},
        {"truncated.bplist", "truncated"},
        {"truncated-trailer.bplist", "truncated or damaged"},
        {"truncated.xml", "not a property list"},
        {"root-is-array.xml", "not a dictionary"},
        {"wrong-archiver.xml", "$archiver"},
        {"wrong-version.xml", "$version"},
        {"missing-objects.xml", "$objects"},
        {"missing-top.xml", "$top"},
        {"top-is-array.xml", "$top"},
        {"objects-not-starting-with-null.xml", "$null"},
        {"uid-out-of-range.xml", "refers to object 99"},
        {"uid-huge.bplist", "damaged"},
        {"class-uid-out-of-range.xml", "$class"},
        {"class-without-name.xml", "$classname"},
        {"object-without-class.xml", "$class"},
        {"class-not-allowed.xml", "\"NSTask\", which is not allowed"},
        {"array-contains-itself.xml", "reference cycle"},
        {"item-contains-itself.xml", "reference cycle"},
        {"dictionary-count-mismatch.xml", "2 keys but 1 values"},
        {"dictionary-number-key.xml", "not a string"},
        {"array-without-objects.xml", "NS.objects"},
        {"bare-array-in-objects.xml", "neither a value nor an object"},
        {"bounds-is-integer.xml", "\"tItemBounds\" is an integer"},
        {"bounds-is-junk.xml", "not a rectangle"},
        {"scale-method-too-big.xml", "32-bit"},
        {"identifier-is-array.xml", "\"trItemIdentifier\" is an array"},
        {"item-is-string.xml", "\"item\" is a string"},
        {"object-count-absurd.bplist", "objects (the limit"},
        {"string-length-absurd.bplist", "truncated or damaged"},
        {"array-length-absurd.bplist", "truncated or damaged"},
        {"offset-out-of-range.bplist", "truncated or damaged"},
        {"bplist-array-contains-itself.bplist", "reference cycle"},
        {"bplist-reference-out-of-range.bplist", "refers to object 7"},
        {"bplist-doubling.bplist", "too many values"},
        {"plist-nested-deep.xml", "nested too deeply"},
        {"objects-nested-deep.bplist", "nested too deeply"},
        {"objects-doubling.bplist", "too many values"},
        {"fuzz-dictionary-key-with-nul.bplist", "key that is not a plain string"},
    };
    for (const Row& row : rows) {
        // Adds the file name to any failure, since all rows share the same checks.
        SCOPED_TRACE(row.file);
        KeyedUnarchiver u(fixture(QStringLiteral("malformed/") + row.file), registry);
        // What the document does with an archive: read the item and the values.
        if (!u.failed()) {
            // The results are dropped because only the error left behind matters. The type asked
            // for still counts: a string under "item" is a fault here.
            u.decodeObjectOfClass<TestItem>("item");
            u.decodeValueForKey("root");
        }
        // An archive that is accepted ends the whole test, so later rows are not tried.
        ASSERT_TRUE(u.failed());
        EXPECT_TRUE(u.errorMessage().contains(QLatin1String(row.reason))) << u.errorMessage().toStdString();
    }
}

TEST_F(FixtureTest, LimitsAreTheCallersToSet)
{
    const QByteArray data = fixture("label-platform.xml");
    // Starts with the default limits, and "small = {}" returns to them before each case, so only
    // the limit just set can cause the failure.
    ArchiveLimits small;
    small.maxBytes = 100;
    // Nothing is decoded from this temporary, so the size limit has to be enforced during
    // construction. The same holds for the object and node limits below.
    EXPECT_TRUE(KeyedUnarchiver(data, registry, small).errorMessage().contains("too large"));
    small = {};
    small.maxObjects = 10;
    // The message gives the number found in the archive, 20, and not the limit of 10.
    EXPECT_TRUE(KeyedUnarchiver(data, registry, small).errorMessage().contains("20 objects"));
    small = {};
    small.maxNodes = 50;
    EXPECT_TRUE(KeyedUnarchiver(data, registry, small).errorMessage().contains("too many values"));
    small = {};
    small.maxDepth = 1; // the items array holds items: two levels
    KeyedUnarchiver shallow(data, registry, small);
    // Depth is reached by following references, so the array is decoded before the message is
    // checked.
    shallow.decodeArrayForKey("trLabelItems");
    EXPECT_TRUE(shallow.errorMessage().contains("nested too deeply")) << shallow.errorMessage().toStdString();
}
