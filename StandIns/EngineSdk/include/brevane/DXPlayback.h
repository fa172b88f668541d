/*
 * Lets a caller query a replayed capture through the abstract class IDXPlayback and plain records.
 * The caller fills one Request, whose lists name the resources, shaders, pixels and metric ranges
 * wanted, and Play answers in a Response. Subscribe takes metric ids and describes the resulting
 * passes in a Subscription. Caller and engine read the same bytes, so member order, widths and
 * padding are part of the contract. The static_asserts stop the build when an edit moves a checked
 * member or changes a checked size; their numbers need a std::string of 32 bytes and a std::vector
 * of 24.
 */
#pragma once

// The engine's playback of one capture: the request and response records of
// its play operation and the other queries. Operations are declared in the
// engine's slot order.

#include "brevane/PlaybackRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrum {
// A forward declaration is enough, because AttachChannel takes only a pointer to the unique_ptr;
// code that destroys the channel needs the full class.
class INetworkChannel;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct HighlightEntry {
    std::uint32_t mode = 0;
    // Lies at byte 8, because four padding bytes follow mode; with the 24-byte vector that makes
    // 40.
    std::uint64_t api_index = 0;
    // The bit patterns of three colour floats, or empty.
    std::vector<std::uint32_t> colour;
};
static_assert(sizeof(HighlightEntry) == 40);

struct ResourceEntry {
    std::uint64_t resource_id = 0;
    std::uint64_t erg_end = 0;
    std::uint32_t resource_class = 0;
    std::uint32_t selector = 0;
    std::uint32_t subresource = 0;
    std::uint32_t flag = 0;
    std::uint32_t kind = 0;
    std::uint32_t reserved0 = 0;
    // Ends at byte 44; four padding bytes then put bound_a at 48, the offset asserted below.
    std::uint32_t reserved1 = 0;
    std::uint64_t bound_a = 0;
    std::uint64_t bound_b = 0;
};
static_assert(offsetof(ResourceEntry, kind) == 32);
static_assert(offsetof(ResourceEntry, bound_a) == 48);
static_assert(sizeof(ResourceEntry) == 64);

struct ShaderCodeRequest {
    std::uint64_t api_index = 0;
    std::uint32_t kind = 0;
    std::uint32_t shader_id = 0;
};
static_assert(sizeof(ShaderCodeRequest) == 16);

struct PixelHistoryRequest {
    std::uint32_t value0 = 0;
    // Needs 8-byte alignment and so lies at byte 8; value1 to value4 then fill bytes 16 to 31 and
    // ergs starts at 32.
    std::uint64_t resource_id = 0;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::uint32_t value3 = 0;
    std::uint32_t value4 = 0;
    std::vector<std::uint32_t> ergs;
};
static_assert(offsetof(PixelHistoryRequest, ergs) == 32);
static_assert(sizeof(PixelHistoryRequest) == 56);

struct MetricRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
static_assert(sizeof(MetricRange) == 16);

struct Subresource {
    std::uint64_t index = 0;
    std::uint64_t offset = 0;
    // 64 bits wide like the Width of a D3D12_RESOURCE_DESC, where a buffer's width is its size in
    // bytes.
    std::uint64_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t slice_count = 0;
    std::uint64_t row_pitch = 0;
    std::uint64_t slice_size = 0;
};
static_assert(sizeof(Subresource) == 48);

// The contents of one resource at one erg. The unnamed words are the engine's.
struct ResourceData {
    std::uint64_t resource_id = 0;
    std::uint64_t erg_end = 0;
    std::uint32_t engine_word16 = 0;
    std::uint32_t subresource_base = 0;
    std::uint64_t engine_value24 = 0;
    std::uint32_t kind = 0;
    // Fills bytes 36 to 47, from the end of kind up to dxgi_format at 48; another array length
    // would shift the members after it.
    std::uint32_t engine_words36[3] = {};
    std::uint32_t dxgi_format = 0;
    std::uint32_t engine_word52 = 0;
    std::uint32_t subresource_stride = 0;
    std::uint32_t engine_word60 = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<Subresource> subresources;
};
static_assert(offsetof(ResourceData, subresource_base) == 20);
static_assert(offsetof(ResourceData, kind) == 32);
static_assert(offsetof(ResourceData, dxgi_format) == 48);
static_assert(offsetof(ResourceData, subresource_stride) == 56);
static_assert(offsetof(ResourceData, bytes) == 64);
static_assert(offsetof(ResourceData, subresources) == 88);
static_assert(sizeof(ResourceData) == 112);

struct ShaderCodeText {
    std::uint64_t api_index = 0;
    std::uint32_t kind = 0;
    std::uint32_t shader_id = 0;
    std::string text;
};
// 16 bytes of numbers and a 32-byte string. A build with libstdc++'s older 8-byte string would
// give 24 and stop here.
static_assert(sizeof(ShaderCodeText) == 48);

struct ShaderProfileLine {
    std::uint64_t execution_count = 0;
    double value = 0.0;
    std::uint32_t engine_word = 0;
    std::uint32_t index = 0;
    // Takes bytes 24 and 25; text needs 8-byte alignment and therefore starts at 32.
    std::uint16_t sub_index = 0;
    std::string text;
};
static_assert(offsetof(ShaderProfileLine, text) == 32);

struct ShaderProfile {
    std::uint32_t skip_summary = 0;
    std::uint32_t engine_word = 0;
    std::uint32_t shader_id = 0;
    std::string name;
    std::uint64_t engine_value = 0;
    std::string message;
    double average_cycles = 0.0;
    std::uint64_t total_cycles = 0;
    std::uint64_t invocations = 0;
    std::vector<ShaderProfileLine> lines;
    std::vector<std::string> aux_texts;
    // Ends at byte 164; tail padding rounds the record up to 168, which is the distance between
    // elements of Response::shader_profiles.
    std::uint32_t aux_value = 0;
};
static_assert(offsetof(ShaderProfile, name) == 16);
static_assert(offsetof(ShaderProfile, message) == 56);
static_assert(offsetof(ShaderProfile, lines) == 112);
static_assert(offsetof(ShaderProfile, aux_value) == 160);
static_assert(sizeof(ShaderProfile) == 168);

struct MetricForErgs {
    // 64 bits wide like the ids passed to Subscribe, whereas MetricDescription::id has 32 bits and
    // has to be widened.
    std::uint64_t id = 0;
    // One value per metric range of the request, in their order.
    std::vector<double> values;
};
static_assert(sizeof(MetricForErgs) == 32);

struct AuxiliaryEntry {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};
static_assert(sizeof(AuxiliaryEntry) == 16);

// A plain record of the engine's, copied byte for byte.
struct PixelHistoryEntry {
    // A byte array gives the record an alignment of 1, so fields inside it are to be read with
    // memcpy and not through a cast pointer.
    std::uint8_t bytes[24] = {};
};
static_assert(sizeof(PixelHistoryEntry) == 24);

struct PixelHistoryData {
    std::uint32_t dxgi_format = 0;
    std::vector<PixelHistoryEntry> history_entries;
    std::vector<std::uint8_t> history_bytes;
};
static_assert(sizeof(PixelHistoryData) == 56);

struct DebugInformationRecord {
    std::uint64_t key = 0;
    std::string text;
};
static_assert(sizeof(DebugInformationRecord) == 40);

class IDXPlayback {
public:
    // The fixed 32-bit type settles the size of the returned value for both sides of the call.
    // ForwardedCall is the one operation that returns a raw 64-bit number instead.
    enum class Result : std::int32_t {
        Success = 0,
        Failure = 1,
        // A request of a kind that this engine does not carry out.
        NotSupported = 2,
    };

    struct MetricsPart {
        std::uint32_t metric_pass = 0;
        std::uint32_t reserved = 0;
        std::vector<MetricRange> metric_ranges;
    };

    // One data request; every request starts value-initialised.
    struct Request {
        // Six vectors of 24 bytes open the record, which puts geometry at 6 * 24 = 144; a list
        // added among them would move all that follows.
        std::vector<std::uint8_t> state_modifications;
        std::vector<HighlightEntry> highlights;
        std::vector<ResourceEntry> resources;
        std::vector<ShaderCodeRequest> shaders;
        std::vector<std::uint32_t> profiled_api_indices;
        std::vector<PixelHistoryRequest> pixel_history;
        GeometryRequest geometry;
        MetricsPart metrics;
        // Starts at 176 + 32 = 208, after the metrics part, and keeps the single bytes below at
        // 240 to 242. The initialiser leaves it zero.
        std::uint8_t reserved[32] = {};
        std::uint8_t debug_information = 0;
        std::uint8_t settings_flag_a = 0;
        // Followed by five bytes of tail padding, from 243 up to the asserted size of 248.
        std::uint8_t settings_flag_b = 0;
    };

    // Play reports twice, through its returned Result and through status here, and 0 stands for
    // success in both.
    struct Response {
        // 0 when the engine carried the request out.
        std::uint8_t status = 0;
        std::vector<ResourceData> resources;
        std::vector<ShaderCodeText> shaders;
        std::vector<ShaderProfile> shader_profiles;
        std::vector<MetricForErgs> metrics;
        // Each inner vector has its own length, so an index has to be checked against the inner
        // list it is used on.
        std::vector<std::vector<AuxiliaryEntry>> auxiliary_lists;
        std::vector<PixelHistoryData> pixel_history;
        GeometryResult geometry;
        std::vector<DebugInformationRecord> debug_records;
    };

    struct Subscription {
        std::uint64_t metric_passes = 0;
        bool all_passes_together = false;
        // Starts at byte 16, because seven padding bytes follow the bool at byte 8.
        std::vector<std::vector<std::uint32_t>> passes;
    };

    // The device's owning channel pointer; the engine uses the channel only
    // while the device lives.
    virtual Result AttachChannel(std::unique_ptr<ostrum::INetworkChannel>* channel) = 0;
    virtual Result GetMetricsList(MetricsList* out) = 0;
    virtual Result Play(const Request& request, Response* out) = 0;
    virtual Result GetDeviceInfo(DeviceInformation* out) = 0;
    virtual Result ProcessItem(const RequestItem* item, RequestItemResult* out) = 0;
    virtual Result Subscribe(const std::vector<std::uint64_t>& metricIds, Subscription* out) = 0;
    virtual Result Unsubscribe() = 0;
    // A call the host addresses to the engine through the playback, passed on
    // unchanged; the engine defines its codes.
    virtual std::int64_t ForwardedCall(std::uint64_t code, const void* input, void* output) = 0;
    // Declared last, so the operations above keep virtual slots 0 to 7. Being public and virtual,
    // it allows deletion through this base, unlike the protected destructors in ObjectModel.h.
    virtual ~IDXPlayback() = default;
};

static_assert(offsetof(IDXPlayback::Request, highlights) == 24);
static_assert(offsetof(IDXPlayback::Request, resources) == 48);
static_assert(offsetof(IDXPlayback::Request, shaders) == 72);
static_assert(offsetof(IDXPlayback::Request, profiled_api_indices) == 96);
static_assert(offsetof(IDXPlayback::Request, pixel_history) == 120);
static_assert(offsetof(IDXPlayback::Request, geometry) == 144);
static_assert(offsetof(IDXPlayback::Request, metrics) == 176);
static_assert(offsetof(IDXPlayback::Request, reserved) == 208);
static_assert(offsetof(IDXPlayback::Request, debug_information) == 240);
static_assert(offsetof(IDXPlayback::Request, settings_flag_a) == 241);
static_assert(offsetof(IDXPlayback::Request, settings_flag_b) == 242);
static_assert(sizeof(IDXPlayback::Request) == 248);

static_assert(offsetof(IDXPlayback::Response, resources) == 8);
static_assert(offsetof(IDXPlayback::Response, shaders) == 32);
static_assert(offsetof(IDXPlayback::Response, shader_profiles) == 56);
static_assert(offsetof(IDXPlayback::Response, metrics) == 80);
static_assert(offsetof(IDXPlayback::Response, auxiliary_lists) == 104);
static_assert(offsetof(IDXPlayback::Response, pixel_history) == 128);
static_assert(offsetof(IDXPlayback::Response, geometry) == 152);
static_assert(offsetof(IDXPlayback::Response, debug_records) == 224);
static_assert(sizeof(IDXPlayback::Response) == 248);

#pragma GCC diagnostic pop
