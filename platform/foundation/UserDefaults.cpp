/*
 * Looks a key up among the stored values first and the registered ones second. The typed getters
 * go through stringForKey() and parse its text, so a value reads alike from either place. stored()
 * and store() hide whether QSettings or the in-memory map holds the values. The lock covers making
 * and replacing the standard store; a reference from standard() ends when
 * setStandardSettingsPath() or setStandardInMemory() replaces that store.
 */
#include "UserDefaults.h"

#include <QSettings>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace fnd {

namespace {

std::mutex standardLock;
std::unique_ptr<UserDefaults>& standardStore()
{
    static std::unique_ptr<UserDefaults> store;
    return store;
}

QString asText(const QVariant& v)
{
    // QVariant's own text for a bool is "true" or "false", which integerForKey() would read as 0.
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.metaType() == QMetaType::fromType<float>() || v.metaType() == QMetaType::fromType<double>())
        return QString::fromStdString(floatToString(v.toFloat()));
    return v.toString();
}

// The leading number of a text, as the platform's text-to-number reading does
// ("12.0" reads as the integer 12, "7 pt" as 7, junk as 0).
double leadingNumber(const QString& text)
{
    QByteArray bytes = text.trimmed().toLatin1();
    const char* start = bytes.constData();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    // Infinity and NaN become 0 as well: "inf", "nan" and the overflowing "1e999" all parse, and a
    // NaN would slip past both range tests in integerForKey() into an undefined cast.
    if (end == start || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

// An empty path opens the settings found by the organization and application names, so these must
// be set before the first standard() call.
UserDefaults::UserDefaults(const QString& settingsPath)
    : _settings(settingsPath.isEmpty() ? std::make_unique<QSettings>()
                                       : std::make_unique<QSettings>(settingsPath, QSettings::IniFormat))
{
}

UserDefaults::UserDefaults(InMemory) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    std::lock_guard guard(standardLock);
    auto& store = standardStore();
    if (!store)
        store = std::make_unique<UserDefaults>(QString());
    return *store;
}

void UserDefaults::setStandardSettingsPath(const QString& settingsPath)
{
    std::lock_guard guard(standardLock);
    standardStore() = std::make_unique<UserDefaults>(settingsPath);
}

void UserDefaults::setStandardInMemory()
{
    std::lock_guard guard(standardLock);
    standardStore() = std::make_unique<UserDefaults>(InMemory{});
}

QVariant UserDefaults::stored(const QString& key) const
{
    return _settings ? _settings->value(key) : _memory.value(key);
}

void UserDefaults::store(const QString& key, const QVariant& value)
{
    if (_settings)
        _settings->setValue(key, value);
    else
        _memory.insert(key, value);
}

void UserDefaults::registerDefaults(const QMap<QString, QVariant>& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant& v = it.value();
        // Maps and lists stay as they are, because toString() would give an empty text for a map.
        bool structured = v.metaType() == QMetaType::fromType<QVariantMap>()
            || v.metaType() == QMetaType::fromType<QVariantList>()
            || v.metaType() == QMetaType::fromType<QStringList>();
        _registered.insert(it.key(), structured ? v : QVariant(asText(v)));
    }
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    // A stored empty text is valid too, and hides the registered value.
    QVariant v = stored(key);
    if (v.isValid())
        return v;
    return _registered.value(key);
}

QVariant UserDefaults::storedObjectForKey(const QString& key) const
{
    return stored(key);
}

QStringList UserDefaults::storedKeys() const
{
    return _settings ? _settings->allKeys() : QStringList(_memory.keys());
}

QMap<QString, QVariant> UserDefaults::storedValues(const KeyFilter& only) const
{
    QMap<QString, QVariant> values;
    for (const QString& key : storedKeys()) {
        if (!only || only(key))
            values.insert(key, stored(key));
    }
    return values;
}

void UserDefaults::restoreStoredValues(const QMap<QString, QVariant>& values, const KeyFilter& only)
{
    // The key list is a copy, so keys can be removed during the loop. Keys failing the filter are
    // kept.
    for (const QString& key : storedKeys()) {
        if ((!only || only(key)) && !values.contains(key))
            removeObjectForKey(key);
    }
    // Writing comes second because QSettings::remove() of "a" also drops "a/b", which is then
    // written back if values holds it.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (stored(it.key()) != it.value())
            setObject(it.key(), it.value());
    }
}

QString UserDefaults::stringForKey(const QString& key) const
{
    QVariant v = objectForKey(key);
    return v.isValid() ? asText(v) : QString();
}

int UserDefaults::integerForKey(const QString& key) const
{
    double value = leadingNumber(stringForKey(key));
    // Clamped first, since casting a double outside the int range is undefined; within it the
    // fraction is cut, so "-3.9 pt" gives -3.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int(value);
}

float UserDefaults::floatForKey(const QString& key) const
{
    return float(leadingNumber(stringForKey(key)));
}

bool UserDefaults::boolForKey(const QString& key) const
{
    QString text = stringForKey(key).trimmed();
    // These words have no leading number and need their own test; "NO" falls through to 0, and
    // "0.5" counts as true.
    if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return leadingNumber(text) != 0;
}

Size UserDefaults::sizeForKey(const QString& key) const
{
    return sizeFromString(stringForKey(key).toStdString()).value_or(Size{});
}

Rect UserDefaults::rectForKey(const QString& key) const
{
    return rectFromString(stringForKey(key).toStdString()).value_or(Rect{});
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    // An invalid value means removal, after which the registered value shows again.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    bool structured = value.metaType() == QMetaType::fromType<QVariantMap>()
        || value.metaType() == QMetaType::fromType<QVariantList>()
        || value.metaType() == QMetaType::fromType<QStringList>();
    store(key, structured ? value : QVariant(asText(value)));
}

void UserDefaults::setString(const QString& key, const QString& value) { store(key, value); }
void UserDefaults::setInteger(const QString& key, int value) { store(key, QString::number(value)); }
// The same text as asText() gives, so setFloat() and setObject() store a float alike.
void UserDefaults::setFloat(const QString& key, float value) { store(key, QString::fromStdString(floatToString(value))); }
void UserDefaults::setBool(const QString& key, bool value) { store(key, value ? QStringLiteral("1") : QStringLiteral("0")); }
void UserDefaults::setSize(const QString& key, Size value) { store(key, QString::fromStdString(toString(value))); }
void UserDefaults::setRect(const QString& key, const Rect& value) { store(key, QString::fromStdString(toString(value))); }
void UserDefaults::removeObjectForKey(const QString& key)
{
    if (_settings)
        _settings->remove(key);
    else
        _memory.remove(key);
}

// Also reads in changes other programs made to the settings; an in-memory store has nothing to do.
void UserDefaults::synchronize()
{
    if (_settings)
        _settings->sync();
}

} // namespace fnd
