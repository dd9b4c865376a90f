#pragma once

#include "moving/pibridgeexception.h"

namespace tallowick {

// The Pi desk service refused the request because nobody is logged in there;
// the user has to log in on the desk itself, the bridge sends no credentials.
class PiBridgeAuthException : public PiBridgeException
{
public:
    using PiBridgeException::PiBridgeException;
};

} // namespace tallowick
