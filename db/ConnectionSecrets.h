#pragma once

// Connection strings as they may be shown: on screen, in a terminal, in a
// log. A password never is, whatever form it was written in.

#include <string>
#include <string_view>

namespace quarn {

// What stands in the place of a removed password.
inline constexpr const char* kHiddenSecret = "...";

// `text` with every password removed: the user info of a URI
// (postgresql://user:secret@host), a password parameter of a URI or a
// keyword string in any letter case and percent-encoded, and the same inside
// a connection string nested in dbname. A text that cannot be taken apart
// and may hold a password is not shown at all.
std::string redactConnectionString(std::string_view text);

// Whether `text` may hold a password in any of those forms.
bool mayHoldPassword(std::string_view text);

// Whether `dbname` is itself a connection string (a URI, or keywords with
// '='), which libpq would send to the server as a database name.
bool isNestedConnectionString(std::string_view dbname);

}  // namespace quarn
