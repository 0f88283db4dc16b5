#pragma once
// The framework's own diagnostic lines (port enumeration errors, missing images and fonts, refused
// host calls). They go to standard error; a test can catch them by installing a sink.
#include <functional>
#include <string>

namespace platform {

using LogSink = std::function<void(const std::string& line)>;

// Formats like printf and hands the line (without a trailing newline) to the sink.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sink; an empty function restores standard error. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

}  // namespace platform
