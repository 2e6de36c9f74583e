/*
 * Maps class names to their superclass chains and decoders, with registration and lookup taking
 * turns on one mutex.
 */
#include "ArchiveRegistry.h"

namespace fnd {

ArchiveRegistry& ArchiveRegistry::shared()
{
    // Built on the first call, so registrations made during static initialisation find it ready.
    static ArchiveRegistry registry;
    return registry;
}

void ArchiveRegistry::registerClass(const QString& className, const QStringList& superclasses, ClassDecoder decode)
{
    QStringList chain{className};
    chain += superclasses;
    // Registering "NSObject" itself without superclasses leaves a chain of one, not the name
    // twice.
    if (chain.last() != QLatin1String("NSObject"))
        chain += QStringLiteral("NSObject");
    std::lock_guard lock(_mutex);
    _classes.insert(className, ArchivedClass{className, chain, std::move(decode)});
}

bool ArchiveRegistry::contains(const QString& className) const
{
    std::lock_guard lock(_mutex);
    return _classes.contains(className);
}

std::optional<ArchivedClass> ArchiveRegistry::find(const QString& className) const
{
    std::lock_guard lock(_mutex);
    auto it = _classes.constFind(className);
    if (it == _classes.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace fnd
