// One install or removal of a product at a time, on the whole machine.
#pragma once

#include <windows.h>

// Takes the product's lock: a mutex in the Global namespace (which only
// administrators can make objects in), named after the caption "<product>
// Setup". The window guard sees one desktop; this sees every session.
// While another process holds it, asks to wait (OK) or quit (Cancel), and
// with quiet quits at once: null then, or when it cannot be had. Held
// until released or the process ends; a holder that was killed leaves it
// abandoned, and the next one takes it over.
HANDLE LockProduct(const char* caption, BOOL quiet);
