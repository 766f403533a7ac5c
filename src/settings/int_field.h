#pragma once

#include <cstdint>
#include <type_traits>

// An enumeration kept as a 32-bit integer.
template <typename E>
concept Int32Enum = std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, int32_t>;

// One integer setting reached through a table (a settings-file key, a page's check box or drop
// list, an instrument command): a 32-bit integer field, or an enumeration kept as one. Tables
// read and write the integer here; everywhere else the field keeps its own type. An integer
// outside the enumeration's names is kept as it is, so a settings file reads back unchanged.
class CIntField {
public:
    CIntField() = default;
    CIntField(int32_t* field)
        : m_field(field)
        , m_get([](const void* f) { return *static_cast<const int32_t*>(f); })
        , m_set([](void* f, int32_t value) { *static_cast<int32_t*>(f) = value; })
    {
    }
    template <Int32Enum E>
    CIntField(E* field)
        : m_field(field)
        , m_get([](const void* f) { return static_cast<int32_t>(*static_cast<const E*>(f)); })
        , m_set([](void* f, int32_t value) { *static_cast<E*>(f) = static_cast<E>(value); })
    {
    }

    explicit operator bool() const { return m_field != nullptr; }
    int32_t Get() const { return m_get(m_field); }
    void Set(int32_t value) const { m_set(m_field, value); }

private:
    void* m_field = nullptr;
    int32_t (*m_get)(const void*) = nullptr;
    void (*m_set)(void*, int32_t) = nullptr;
};
