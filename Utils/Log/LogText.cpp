#include "Utils/Log/LogText.h"

#include "Utils/Log/Log.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

namespace {

// Prints into a fixed buffer; the text is cut at the buffer's end.
template <std::size_t Size, class... Args>
std::string_view PrintBounded(std::array<char, Size>& buffer, const char* format, Args... args) {
    const int length = std::snprintf(buffer.data(), buffer.size(), format, args...);
    if (length < 0) return {};
    return {buffer.data(), std::min(static_cast<std::size_t>(length), buffer.size() - 1)};
}

// Cuts the texts to fit `room` characters together: the shorter ones stay
// whole and the longer ones share what is left evenly.
template <std::size_t Count>
std::array<std::string_view, Count> FitWithin(const std::array<std::string_view, Count>& texts, std::size_t room) {
    std::array<std::size_t, Count> order{};
    for (std::size_t i = 0; i < Count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return texts[a].size() < texts[b].size(); });
    std::array<std::string_view, Count> fitted{};
    for (std::size_t placed = 0; placed < Count; ++placed) {
        const std::size_t index = order[placed];
        fitted[index] = texts[index].substr(0, room / (Count - placed));
        room -= fitted[index].size();
    }
    return fitted;
}

constexpr std::string_view kLineBreaking = "\t\n\r";

// Tabs and line breaks become "\t", "\n" and "\r", so that a text stays in
// its column of its line; back slashes are kept as they are.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t at; (at = text.find_first_of(kLineBreaking)) != std::string_view::npos;
         text.remove_prefix(at + 1)) {
        out.append(text.substr(0, at));
        out.append(text[at] == '\t' ? "\\t" : text[at] == '\n' ? "\\n" : "\\r");
    }
    out.append(text);
}

std::string Escaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text);
    return escaped;
}

}  // namespace

std::string FormatLogLine(const CLogRecord& record, std::int64_t start_nanoseconds) {
    // Microseconds first, whole, then seconds: six decimals with no rounding.
    const std::int64_t microseconds = (record.timestamp - start_nanoseconds) / 1000;
    const double seconds = static_cast<double>(microseconds) / 1'000'000.0;

    std::array<char, 32> line_buffer{};
    std::array<char, 64> tail_buffer{};
    const std::string_view line_part = PrintBounded(line_buffer, "(%" PRIu32 "):\t", record.line);
    const std::string_view tail_part = PrintBounded(tail_buffer, "\t0x%" PRIX32 "\t%f\t", record.thread_id, seconds);

    // Two tabs separate function, component and kind; the parts hold the others.
    const std::size_t room = kMaxFormattedPart - line_part.size() - tail_part.size() - 2;
    const std::string names[] = {Escaped(record.function), Escaped(record.component), Escaped(record.kind)};
    const auto [function, component, kind] = FitWithin<3>({names[0], names[1], names[2]}, room);

    std::string line;
    line.reserve(record.file.size() + kMaxFormattedPart + record.message.size() + 1);
    AppendEscaped(line, record.file);
    line.append(line_part).append(function).append(1, '\t').append(component);
    line.append(1, '\t').append(kind).append(tail_part);
    AppendEscaped(line, record.message);
    line.append(1, '\n');
    return line;
}

std::string MakeLogFileName(const std::tm& local_time, unsigned milliseconds, unsigned suffix) {
    std::array<char, 79> stamp{};
    if (std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d_%H.%M.%S", &local_time) == 0) return {};
    std::array<char, 99> name{};
    const std::string_view text = suffix == 0
        ? PrintBounded(name, "%s_%u.last.tsv", stamp.data(), milliseconds)
        : PrintBounded(name, "%s_%u-%u.last.tsv", stamp.data(), milliseconds, suffix);
    return std::string(text);
}

std::string ClosedLogFileName(std::string name) {
    ReplaceAll(name, ".last.", ".");
    return name;
}
