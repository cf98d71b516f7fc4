// Questions that setup and the uninstaller both ask, each formatted with the
// product name (at most 123 characters, so each fits 256). No includes: the
// build's text packer reads them too.
#pragma once

// While the product runs.
#define RunningCopyPrompt                                                          \
    "You must close the currently running version of %s to continue with setup.\n" \
    "Press OK after you have closed it, or Cancel to quit setup."

// While another setup or uninstall of the product runs.
#define BusyPrompt                                        \
    "%s is busy with another installation or removal.\n" \
    "Press OK after it has ended, or Cancel to quit."
