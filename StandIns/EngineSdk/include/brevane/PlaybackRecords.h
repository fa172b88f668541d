#pragma once

// Records that the host, the module and the engine share with fixed layouts:
// the playback settings, the device information, the metric list, geometry
// queries and request items. Declared once here so that all three build
// against the same definitions.

#include "Utils/Errors/Errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Layouts are checked with offsetof also on records that hold library
// classes; the compiler supports that for types without virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct PlaybackSettingsStrings {
    std::string texts[22];
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
    std::uint64_t value = 0;
};
static_assert(sizeof(PlaybackSettingsStrings) == 720);

// The host's playback settings; the module reads three bytes of them and
// hands the engine the rest unread.
struct PlaybackSettings {
    std::uint8_t byte0 = 0;
    std::uint8_t settings_flag_a = 0;
    std::uint32_t word4 = 0;
    std::uint8_t settings_flag_b = 0;
    std::uint8_t byte9 = 0;
    std::uint32_t word12 = 0;
    std::uint8_t byte16 = 0;
    std::uint64_t value24 = 0;
    std::uint64_t value32 = 0;
    std::uint32_t words40[4] = {};
    std::uint64_t value56 = 0;
    std::uint32_t word64 = 0;
    std::uint8_t bytes68[2] = {};
    std::uint64_t value72 = 0;
    std::uint32_t word80 = 0;
    std::uint8_t debug_information_enabled = 0;
    PlaybackSettingsStrings strings;
    std::uint64_t value808 = 0;
    std::uint8_t byte816 = 0;
};
static_assert(offsetof(PlaybackSettings, settings_flag_a) == 1);
static_assert(offsetof(PlaybackSettings, settings_flag_b) == 8);
static_assert(offsetof(PlaybackSettings, value24) == 24);
static_assert(offsetof(PlaybackSettings, value56) == 56);
static_assert(offsetof(PlaybackSettings, bytes68) == 68);
static_assert(offsetof(PlaybackSettings, debug_information_enabled) == 84);
static_assert(offsetof(PlaybackSettings, strings) == 88);
static_assert(offsetof(PlaybackSettings, value808) == 808);
static_assert(offsetof(PlaybackSettings, byte816) == 816);
static_assert(sizeof(PlaybackSettings) == 824);

// What the engine tells about the GPU it replays on.
struct DeviceInformation {
    std::string info_text;
    std::vector<std::uint64_t> info_values;
    std::uint32_t info_word_a = 0;
    std::uint32_t info_word_b = 0;
    std::uint32_t info_word_c = 0;
    // Bit 4 programmable sample positions, 6 base shading rates, 7 additional
    // shading rates, 8 editable conservative rasterisation.
    std::uint32_t feature_flags = 0;
    std::shared_ptr<void> info_extension;
};
static_assert(offsetof(DeviceInformation, info_values) == 32);
static_assert(offsetof(DeviceInformation, info_word_a) == 56);
static_assert(offsetof(DeviceInformation, feature_flags) == 68);
static_assert(offsetof(DeviceInformation, info_extension) == 72);
static_assert(sizeof(DeviceInformation) == 88);

// One measurable metric. The module reads id, value_type and name; the other
// members are the engine's information for the host.
struct MetricDescription {
    std::uint32_t id = 0;
    std::uint32_t group_id = 0;
    std::vector<std::uint32_t> counter_ids;
    std::uint32_t unit = 0;
    std::vector<std::uint32_t> category_ids;
    // 0, 1, 2 and 5: values that add up; any other: values that carry the
    // GPU duration of their range.
    std::uint8_t value_type = 0;
    std::uint8_t value_flags = 0;
    std::string name;
    std::string display_name;
    std::string description;
    std::string unit_name;
    std::string category_name;
    std::string group_name;
    std::uint32_t precision = 0;
    std::string format_text;
    std::uint8_t visible = 0;
    std::uint64_t min_value_bits = 0;
    std::uint64_t max_value_bits = 0;
    std::uint8_t hidden = 0;
    std::uint32_t pass_index = 0;
    std::uint32_t order = 0;
    std::string tooltip;
};

struct MetricsList {
    std::uint32_t header_word = 0;
    std::vector<MetricDescription> descriptions;
};

struct GeometryRequest {
    std::vector<std::uint32_t> ids;
    std::uint64_t selector = 0;
};
static_assert(sizeof(GeometryRequest) == 32);

struct GeometryResult {
    std::vector<std::uint32_t> ids;
    std::uint64_t selector = 0;
    std::uint32_t first_value = 0;
    std::vector<std::uint8_t> data;
    float second_value = 0.0f;
};
static_assert(offsetof(GeometryResult, first_value) == 32);
static_assert(offsetof(GeometryResult, data) == 40);
static_assert(offsetof(GeometryResult, second_value) == 64);
static_assert(sizeof(GeometryResult) == 72);

// The host's item; only the engine reads it.
struct RequestItem {
    std::uint8_t bytes[160] = {};
};
static_assert(sizeof(RequestItem) == 160);

struct RequestItemResult {
    std::uint32_t first_word = 0;
    std::uint32_t second_word = 1;
    std::uint64_t key = ~std::uint64_t{0};
    std::string text;
    std::uint64_t value = 0;
    error::container_t error;
};
static_assert(offsetof(RequestItemResult, text) == 16);
static_assert(offsetof(RequestItemResult, value) == 48);
static_assert(offsetof(RequestItemResult, error) == 56);
static_assert(sizeof(RequestItemResult) == 80);

#pragma GCC diagnostic pop
