#pragma once
#include <string>

#include "engine/files/FieldVisitor.h"

namespace Orvo::Data {

// A key and its value, as the designers fill registries with them.
template <class T> class DictionaryData {
public:
    std::string key;
    T value{};

    DictionaryData() = default;
    DictionaryData(std::string k, T v) : key(std::move(k)), value(std::move(v)) {}
    void Dispose() {}

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("key", key);
        v.Field("value", value);
    }
};

} // namespace Orvo::Data
