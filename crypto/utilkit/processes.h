// Starting a program and finding running programs by module path.
// Paths are Windows paths (mapped to the host by platform/base); narrow text
// is in the ANSI code page.
#pragma once

#include "crypto/utilkit/utilkit_export.h"

// Starts `program` with the command line " " + arguments. Milliseconds 0:
// returns true once the process exists and leaves it running. Otherwise waits
// up to that long: true when it ended, false when it had to be killed.
// False when it cannot be started, and for a missing argument text or one of
// more than 1022 characters.
UTILKIT_API bool launch_process(const char* program, const char* arguments, unsigned long milliseconds);
UTILKIT_API bool launch_process(const wchar_t* program, const wchar_t* arguments, unsigned long milliseconds);

// True when a running process has a module (its program file or a loaded
// library) whose path equals `name` ignoring case (exact), or contains it
// ignoring case (not exact). Processes whose modules cannot be read are skipped.
UTILKIT_API bool is_process_running(const char* name, bool exact);
UTILKIT_API bool is_process_running(const wchar_t* name, bool exact);
