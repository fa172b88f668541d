#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One argument of a captured API call, with the members of a structured
// argument in the same form.
struct ApiCallArgument {
    enum Kind : std::uint32_t { None = 0, Signed = 1, Unsigned = 2, Double = 3, Text = 4 };

    std::string typeName;
    std::string name;
    std::string text;
    std::uint32_t kind = None;
    // The integer, or the double's bits, for the kinds Signed to Double.
    std::uint64_t value = 0;
    std::vector<ApiCallArgument> members;
};

// One captured API call; the engine keeps one per API index.
class IDXApiCall {
public:
    virtual std::uint32_t GetApiIndex() const = 0;
    virtual std::uint32_t GetCallId() const = 0;
    // Zero-terminated, valid while the call object lives.
    virtual const char* GetName() const = 0;
    virtual std::uint32_t GetArgumentCount() const = 0;
    virtual const std::vector<ApiCallArgument>& GetArguments() const = 0;

protected:
    ~IDXApiCall() = default;
};
