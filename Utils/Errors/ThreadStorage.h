#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeinfo>

namespace Tolk::TLS {

// One typed table of a thread's registry.
class ITLSAccessor {
public:
    virtual void* Get(const std::string& key) = 0;
    virtual void* Set(const std::string& key, const void* value) = 0;
    virtual ~ITLSAccessor() = default;
};

// Values of T under text keys; a stored value keeps its address until it is
// replaced or the table is destroyed.
template <class T>
class CTLSAccessor final : public ITLSAccessor {
public:
    void* Get(const std::string& key) override {
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }
    void* Set(const std::string& key, const void* value) override {
        T& slot = m_values[key];
        const T& given = *static_cast<const T*>(value);
        if (&slot != &given) slot = given;
        return &slot;
    }

private:
    std::map<std::string, T> m_values;
};

// A thread's registry: one table per stored value type, by run-time type name.
class CThreadStorage {
public:
    CThreadStorage() = default;
    CThreadStorage(const CThreadStorage&) = delete;
    CThreadStorage& operator=(const CThreadStorage&) = delete;
    ~CThreadStorage();

    // The entry for a type name; inserted empty when absent.
    std::unique_ptr<ITLSAccessor>& Entry(const char* type_name) { return m_tables[type_name]; }

private:
    std::map<std::string, std::unique_ptr<ITLSAccessor>> m_tables;
};

// The calling thread's registry, created when `create` is set; null when it
// has none and `create` is false. The registry is freed when the thread ends,
// before a join on it returns. Throws std::runtime_error("TLS_OUT_OF_INDEXES")
// when the system has no per-thread slot left, or after the module's exit
// clean-up released the slot.
CThreadStorage* GetThreadStorage(bool create);

// Frees the calling thread's registry, resets its slot and releases the slot
// itself, so that no thread that ends later runs this module's code. Runs at
// module unload.
void OnModuleExit();

template <class T>
T* SetValue(CThreadStorage* storage, const std::string& key, const T& value) {
    auto& accessor = storage->Entry(typeid(T).name());
    if (!accessor) accessor = std::make_unique<CTLSAccessor<T>>();
    return static_cast<T*>(accessor->Set(key, &value));
}

template <class T>
T* GetValue(CThreadStorage* storage, const std::string& key) {
    auto& accessor = storage->Entry(typeid(T).name());
    return accessor ? static_cast<T*>(accessor->Get(key)) : nullptr;
}

}  // namespace Tolk::TLS
