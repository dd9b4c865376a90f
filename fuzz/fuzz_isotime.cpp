// The ISO-8601 reader: every stored and received time goes through it.
#include "util/isotime.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto parsed = isotime::parse(text);
    if (!parsed)
        return 0;
    // Whatever the reader accepts, the writer prints and the reader takes
    // back as the same instant.
    const std::string printed = isotime::format(*parsed);
    const auto again = isotime::parse(printed);
    if (!again || *again != *parsed)
        std::abort();
    return 0;
}
