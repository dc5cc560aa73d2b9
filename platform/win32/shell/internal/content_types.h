// platform/win32/shell/internal/content_types.h
//
// GIO's MIME database, which the shell layer asks for the type of a file.
#pragma once

namespace glimmora::shell {

// Loads GIO's MIME database, once for the process; every question of the shell layer to
// g_content_type_guess comes after it. GIO keeps what it loads in a form the leak checker
// of sanitizer builds cannot follow, and a leak matched against the suppression list starts
// the symbolizer over the whole program at its exit (about half a second of processor time
// in every test process that asks for a file's type): the loading's own allocations are left
// out of the check instead, and nothing the later questions allocate is.
void LoadMimeDatabase();

} // namespace glimmora::shell
