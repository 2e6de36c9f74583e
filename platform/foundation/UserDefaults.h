// User defaults over QSettings with a registration domain. Registered values
// are fallbacks for keys the user never set and are never written. Values are
// held as text: numbers, booleans, sizes ("{w, h}") and rects
// ("{{x, y}, {w, h}}") are written and read through their text forms.
#pragma once

#include "Geometry.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QSettings;

namespace fnd {

class UserDefaults {
public:
    // A store in the given settings file (INI form); tests use a file of their own.
    explicit UserDefaults(const QString& settingsPath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The application's store: the user's settings, or the file given to
    // setStandardSettingsPath (which replaces the store and its registrations).
    static UserDefaults& standard();
    static void setStandardSettingsPath(const QString& settingsPath);
    // A standard store held in memory only, starting empty: for programs
    // that read labels and must leave the user's settings alone.
    static void setStandardInMemory();

    // Adds to the registration domain; a key registered again takes the new value.
    void registerDefaults(const QMap<QString, QVariant>& values);

    // The user's value, else the registered one, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool hasValueForKey(const QString& key) const { return objectForKey(key).isValid(); }
    // The user's own value without the registration domain: invalid when the
    // user never set the key. With storedKeys, for putting stored state back.
    QVariant storedObjectForKey(const QString& key) const;
    QStringList storedKeys() const;
    // The user's own values under the keys that pass the filter (all when
    // none), and putting exactly those back: keys stored since are removed,
    // changed values written again.
    using KeyFilter = std::function<bool(const QString&)>;
    QMap<QString, QVariant> storedValues(const KeyFilter& only = {}) const;
    void restoreStoredValues(const QMap<QString, QVariant>& values, const KeyFilter& only = {});

    QString stringForKey(const QString& key) const;       // "" when absent
    int integerForKey(const QString& key) const;          // leading integer of the text, 0 when none
    float floatForKey(const QString& key) const;          // leading number of the text, 0 when none
    bool boolForKey(const QString& key) const;            // "YES"/"true"/non-zero number
    Size sizeForKey(const QString& key) const;            // zero size when absent or malformed
    Rect rectForKey(const QString& key) const;            // zero rect when absent or malformed

    void setObject(const QString& key, const QVariant& value); // lists and maps as they are; other values as text
    void setString(const QString& key, const QString& value);
    void setInteger(const QString& key, int value);
    void setFloat(const QString& key, float value);
    void setBool(const QString& key, bool value);
    void setSize(const QString& key, Size value);
    void setRect(const QString& key, const Rect& value);
    void removeObjectForKey(const QString& key);

    // Writes pending changes to the settings file.
    void synchronize();

    struct InMemory {};
    explicit UserDefaults(InMemory);

private:
    QVariant stored(const QString& key) const;
    void store(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> _settings; // null: held in _memory
    QMap<QString, QVariant> _memory;
    QMap<QString, QVariant> _registered;
};

} // namespace fnd
