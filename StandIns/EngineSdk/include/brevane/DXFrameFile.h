#pragma once

// The engine's object for one opened capture, and the API ranges it lists.
// Operations are declared in the engine's slot order.

#include "D3D12Types.h"
#include "IStateInstance.h"
#include "Utils/VariantTree/Variant.h"
#include "brevane/DXApiCall.h"
#include "brevane/StateGroup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine lists ranges of the types 2, 3, 5, 6 and 12; ergs are type 2.
inline constexpr std::uint32_t kErgRangeType = 2;

// Erg kinds as the engine reports them.
enum class DXErgKind : std::uint32_t {
    Clear = 0,
    Draw = 1,
    Dispatch = 2,
    StateObjectWork = 3,
    Present = 6,
};

// The arguments of the call that ends a range, from byte 8: for a call that
// names its target by a CPU descriptor handle, word 0 is the descriptor
// heap's object id and word 1 the byte offset into the heap; for a draw, the
// draw arguments of its kind.
struct DXCallArguments {
    static constexpr std::size_t kWordCount = 6;
    // Kinds of the arguments.
    static constexpr std::uint32_t kDraw = 0;
    static constexpr std::uint32_t kDrawIndexed = 1;
    static constexpr std::uint32_t kHeapSlot = 2;

    std::uint32_t kind = 0;
    std::uint32_t count = 0;
    union {
        std::uint64_t words[kWordCount] = {};
        D3D12_DRAW_ARGUMENTS draw;
        D3D12_DRAW_INDEXED_ARGUMENTS drawIndexed;
    };
};
static_assert(offsetof(DXCallArguments, words) == 8);
static_assert(offsetof(DXCallArguments, draw) == 8 && offsetof(DXCallArguments, drawIndexed) == 8);

// A range of API calls in the captured frame. The objects a range reaches are
// handed out as variants holding shared pointers to them.
class IDXApiRange {
public:
    virtual std::uint32_t GetType() const = 0;
    // Id of the range's command list, to be passed to GetObject.
    virtual std::uint64_t GetObjectKey() const = 0;
    virtual std::uint32_t GetBeginApiIndex() const = 0;
    // Inclusive, below the number of API calls.
    virtual std::uint64_t GetEndApiIndex() const = 0;
    // The engine object with the id (an empty variant when there is none);
    // for GetObjectKey() a std::shared_ptr<ostrum::D3D12GraphicsCommandList>.
    virtual const Tolk::CVariantSimpleFlavor& GetObject(std::uint64_t id) const = 0;
    // A DXErgKind number for ergs.
    virtual std::uint32_t GetKind() const = 0;
    virtual const char* GetApiName() const = 0;
    virtual const DXCallArguments* GetCallArguments() const = 0;

protected:
    ~IDXApiRange() = default;
};

// The fixed header of a capture: NUL-terminated texts and two numbers.
struct DXCaptureHeader {
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint64_t frameIndex = 0;
    char applicationName[128] = {};
    char machineName[128] = {};
    char apiName[128] = {};
    char driverText[136] = {};
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
};
static_assert(offsetof(DXCaptureHeader, applicationName) == 16);
static_assert(offsetof(DXCaptureHeader, machineName) == 144);
static_assert(offsetof(DXCaptureHeader, apiName) == 272);
static_assert(offsetof(DXCaptureHeader, driverText) == 400);
static_assert(offsetof(DXCaptureHeader, frameWidth) == 536);
static_assert(offsetof(DXCaptureHeader, frameHeight) == 540);

class IDXFrameFile {
public:
    // 0 when the capture was opened.
    virtual std::int32_t Open(const std::string& path, bool readAll, bool flag) = 0;
    virtual bool IsOpen() const = 0;
    // An 18-byte TGA header, then the rows.
    virtual const std::vector<std::uint8_t>& GetPreviewBytes() const = 0;
    virtual const DXCaptureHeader& GetHeader() const = 0;
    // The ranges of a type in API order; valid while the object lives.
    virtual const std::vector<std::shared_ptr<IDXApiRange>>& GetRanges(std::uint32_t type) const = 0;
    virtual void BuildStateInstance(std::shared_ptr<np::IStateInstance>* out, const std::vector<StateGroup>* groups,
                                    const void* descriptionBlock) const = 0;
    virtual std::vector<std::uint8_t> BuildStateModifications(const np::IStateInstance& instance,
                                                              std::uint64_t sequence) const = 0;
    // One call per API index; the module always asks for kind 2.
    virtual const std::vector<std::shared_ptr<IDXApiCall>>& GetCalls(std::uint32_t kind) const = 0;
    // Empty for an object without a name.
    virtual const std::string& GetObjectName(std::uint64_t id) const = 0;
    virtual std::string GetDescriptionText() const = 0;
    virtual ~IDXFrameFile() = default;
};
