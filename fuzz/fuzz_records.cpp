// The stored-record decoders: rows of the vault, backup records and notes
// from peers all come through fromJson.
#include "models/decodeerror.h"
#include "models/folder.h"
#include "models/locationpreset.h"
#include "models/note.h"
#include "models/schedule.h"
#include "models/sprint.h"
#include "models/sprintitem.h"
#include "models/tag.h"
#include "util/json.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// A record that decodes encodes to JSON that decodes to the same record.
template<class R>
void roundTrip(const boost::json::object &o)
{
    try {
        const R first = R::fromJson(o);
        const boost::json::object written = first.toJson();
        const R second = R::fromJson(written);
        if (!(second.toJson() == written))
            std::abort();
    } catch (const tallowick::DecodeError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    const auto value = json::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!value || !value->is_object())
        return 0;
    const boost::json::object &o = value->get_object();
    try {
        const Note note = Note::fromJson(o);
        const Note back = Note::fromJson(note.toJson());
        if (!(back == note))
            std::abort();
        (void)note.displayTitle();
        (void)note.isKnowledge();
    } catch (const DecodeError &) {
    }
    roundTrip<Folder>(o);
    roundTrip<Tag>(o);
    roundTrip<Sprint>(o);
    roundTrip<SprintItem>(o);
    roundTrip<Schedule>(o);
    roundTrip<LocationPreset>(o);
    return 0;
}
