// The classes a keyed archive may contain. The unarchiver builds only classes
// registered here (plus the standard value classes it knows itself), so the
// registry is the allow-list for files and pasteboard data.
#pragma once

#include "ArchiveValue.h"

#include <QHash>

#include <functional>
#include <optional>
#include <mutex>

namespace fnd {

class KeyedUnarchiver;

using ClassDecoder = std::function<ArchivablePtr(KeyedUnarchiver& coder)>;

struct ArchivedClass {
    QString className;
    QStringList classChain; // the class and its superclasses, most derived first, ending "NSObject"
    ClassDecoder decode;
};

class ArchiveRegistry {
public:
    // The registry the archiver and unarchiver use unless given another.
    static ArchiveRegistry& shared();

    // superclasses: the archived superclass names, nearest first, without
    // "NSObject" (added). Registering a name again replaces its entry.
    void registerClass(const QString& className, const QStringList& superclasses, ClassDecoder decode);
    bool contains(const QString& className) const;
    // A copy, so that a decoder may register classes while another decodes.
    std::optional<ArchivedClass> find(const QString& className) const;

private:
    mutable std::mutex _mutex;
    QHash<QString, ArchivedClass> _classes;
};

// Registers at static initialisation: `static fnd::ClassRegistration r{"TRFrameItem", {"TRLabelItem"}, decoder};`
// Put it in a file that is certainly linked (a static library drops unreferenced objects).
struct ClassRegistration {
    ClassRegistration(const QString& className, const QStringList& superclasses, ClassDecoder decode)
    {
        ArchiveRegistry::shared().registerClass(className, superclasses, std::move(decode));
    }
};

} // namespace fnd
