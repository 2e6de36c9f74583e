// Sets one of the system's static services for a test (a shared sheet or
// inspector, a factory, a bus override, a provider) and puts the service
// back when the scope ends, also when an assertion ends the test early, so
// that no test leaves its stand-in to the next one.
//
//     RecordingInspector inspector;
//     trv::test::ServiceScope shared(&TRItemInspector::setShared, &inspector);
//     trv::test::ServiceScope bus(&usb::setBusOverride, simulatedBus);
//     trv::test::ServiceScope importer([](TRImporter* i) { TRImporter::setShared(1, i); }, &fileImporter);
//
// What is put back is the empty service (null, an empty function) unless a
// third argument names it.
#pragma once

#include <functional>
#include <utility>

namespace trv::test {

class ServiceScope {
public:
    template <class Setter, class Value, class Restored = Value>
    ServiceScope(Setter set, Value value, Restored restored = Restored{})
        : _restore([set, restored = std::move(restored)]() mutable { std::invoke(set, std::move(restored)); })
    {
        std::invoke(set, std::move(value));
    }
    ~ServiceScope() { _restore(); }
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

private:
    std::function<void()> _restore;
};

} // namespace trv::test
