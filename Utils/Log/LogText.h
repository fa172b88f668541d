#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

class CLogRecord;

// The first line of every log file.
inline constexpr const char kLogHeader[] = "location\tfunction\tcomponent\tkind\tthread\ttimestamp\tmessage\n";

// The longest part of a line between the file text and the message.
inline constexpr std::size_t kMaxFormattedPart = 1022;

// Replaces every occurrence of `from`, scanning on after each replacement;
// nothing when `from` is empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// One tab-separated line, ended by "\n": file "(" line "):", function,
// component, kind, "0x" thread id in upper-case hex, seconds since `start`
// with six decimals, message. Tabs and line breaks inside the texts are
// written as "\t", "\n" and "\r" (back slashes as they are), so the line
// holds no other line break and exactly seven columns. The part between the
// file text and the message stays within kMaxFormattedPart characters:
// over-long function, component and kind texts are cut, the shorter ones
// kept whole.
std::string FormatLogLine(const CLogRecord& record, std::int64_t start_nanoseconds);

// "YYYY-mm-dd_HH.MM.SS_<ms>.last.tsv" from the local time and the milliseconds
// (no leading zeros); a non-zero `suffix` makes it "..._<ms>-<suffix>.last.tsv"
// so that files made in the same millisecond get names of their own.
std::string MakeLogFileName(const std::tm& local_time, unsigned milliseconds, unsigned suffix);

// The name a file takes when it is closed: every ".last." becomes ".".
std::string ClosedLogFileName(std::string name);
