#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>

namespace ostrum::qel {

// The host hands the module's objects back through their interfaces, and may
// hand over objects of its own making in their place. These tell the two
// apart by the dynamic type's identity, not its name, so a host class that
// happens to share a name with one of ours is still not ours; of a foreign
// object nothing but its type information is read.

// The object as the module's Own, or null when it is null or not one of ours.
template <class Own, class Interface>
Own* AsModuleObject(Interface* object) {
    static_assert(std::is_final_v<Own> && std::is_base_of_v<Interface, Own>,
                  "an exact type match must be the whole test");
    if (!object || &typeid(*object) != &typeid(Own)) return nullptr;
    return static_cast<Own*>(object);
}

// The object locked, when it lives and is one of ours; empty otherwise.
template <class Own, class Interface>
std::shared_ptr<Own> LockModuleObject(const std::weak_ptr<Interface>& object) {
    std::shared_ptr<Interface> locked = object.lock();
    Own* const own = AsModuleObject<Own>(locked.get());
    return own ? std::shared_ptr<Own>(std::move(locked), own) : nullptr;
}

}  // namespace ostrum::qel
