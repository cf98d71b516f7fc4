// One install or removal of a product at a time, on the whole machine.
#pragma once

#include <windows.h>

// Takes the product's lock: "<caption>.lock" in the Windows folder, where
// only administrators can make a file, opened for this process alone and
// deleted with its last handle. The caption is "<product> Setup". While
// another process holds it, asks to wait (OK) or quit (Cancel), and with
// quiet quits at once: null then, or when it cannot be had. Held until its
// handle is closed or the process ends; a holder that was killed leaves it
// free.
HANDLE LockProduct(const char* caption, BOOL quiet);
