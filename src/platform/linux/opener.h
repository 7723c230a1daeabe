// Opening what the user asked to see outside the program: a web or mail
// address with the desktop's default handler for it, a folder with the file
// manager, both through GIO (never a shell). Only http, https, mailto and tel
// addresses and existing local folders pass; anything else (other schemes,
// files, relative paths, text that is not a well-formed address) is refused
// before anything starts. Any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/result.h"

namespace platform::opener {

// The address to hand to the default handler: the address itself, or a
// folder's file:// address. Fails with the sentence the user sees.
util::Result<std::string, std::string> checked_uri(std::string_view target);

// Opens an address that checked_uri answered; the handler's own failure is
// answered.
util::Result<void, std::string> open_uri(const std::string& uri);

}  // namespace platform::opener
