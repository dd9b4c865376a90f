#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <QtGlobal>

namespace tallowick {

// Every instant the vault keeps is UTC with microsecond resolution.
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

namespace isotime {

Timestamp now();

// "2026-12-16T06:19:40.123Z", with three more digits only when the
// microseconds are not zero.
std::string format(Timestamp t);

// Accepts the extended and the basic ISO-8601 forms ("2026-12-16",
// "2026-12-16 06:19", "20261216T061940,5+0100", ...). A text without a zone
// designator is local time. Returns nothing for text it cannot read, and for
// instants outside the years 0000 to 9999, which format() cannot print.
std::optional<Timestamp> parse(std::string_view text);

Timestamp fromMillis(qint64 ms);
qint64 toMillis(Timestamp t);

} // namespace isotime
} // namespace tallowick
