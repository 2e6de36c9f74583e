// Sending one call for each element of a collection, in the collection's order.
#pragma once

#include <utility>

namespace TRPerformExtras {

template <class Array, class F>
void performSelectorWithEachObjectInArray(F&& selector, const Array& array)
{
    for (const auto& element : array)
        selector(element);
}

// In the order the set lists its members.
template <class Set, class F>
void performSelectorWithEachObjectInSet(F&& selector, const Set& set)
{
    performSelectorWithEachObjectInArray(std::forward<F>(selector), set);
}

} // namespace TRPerformExtras
