#pragma once

#include "Utils/Errors/Errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IDXApiCall;

// The graphics API a capture was made with.
struct ApiInfo {
    enum Api : std::uint32_t { Unknown = 0, DirectX = 1, OpenGL = 2, OpenGLES = 3, Vulkan = 4, Metal = 5 };

    std::uint32_t api = Unknown;
    std::int32_t major = -1;
    std::int32_t minor = -1;
    bool stream = false;

    friend bool operator==(const ApiInfo&, const ApiInfo&) = default;
};

struct DefaultFrameRecord {
    std::uint64_t values[4] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
};

// What the host shows about a capture.
struct FrameInfo {
    std::string engineText;
    std::string headerText0;
    std::string headerText1;
    std::string apiName;
    std::string headerText3;
    std::uint32_t headerValue0 = 0;
    std::uint32_t headerValue1 = 0;
    std::uint64_t tail = 0;
};

// One opened capture as the host sees it. The host calls by position.
struct IFrameFile {
    virtual ApiInfo GetApiInfo() const = 0;
    virtual const DefaultFrameRecord* GetDefaultFrameRecord() const = 0;
    virtual const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t kind) const = 0;
    virtual error::result_t GetFrameInfo(FrameInfo* info) const = 0;
    // The preview as a TGA image with its rows top-down.
    virtual error::result_t GetPreviewImage(std::vector<std::uint8_t>* image) const = 0;
    virtual error::result_t Unsupported5(std::uint64_t value, void* out) = 0;
    virtual error::result_t Unsupported6(std::uint64_t value, void* out) = 0;
    virtual const char* GetPath() const = 0;
    virtual ~IFrameFile() = default;
};
