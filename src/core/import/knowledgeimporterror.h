#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// A knowledge import document that cannot be read at all (not JSON, a root
// that is not an object, a header value of the wrong type). Its message is
// what the knowledge screen shows after "Seed failed: ".
class KnowledgeImportError : public std::runtime_error
{
public:
    explicit KnowledgeImportError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
