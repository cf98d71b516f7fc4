// Setup's longer texts, each with its name. The build packs them
// (tools/textpack) and Message unpacks one when it is shown: packed, they
// take about half the room, and code names them by number, without a
// relocation each. No includes but the shared prompts: the packer reads
// this file too.
#pragma once

#include "prompts.h"

// An X-macro list: each TEXT(name, text) entry becomes one MessageId, numbered by its place here,
// because messages.h expands this list into the enum. Message finds a text by skipping that many
// packed texts, so the packed order must follow this order. The %s, %d and %u placeholders are
// filled by each caller's wsprintfA. For example, ProgressMessage takes the file name, then the
// count done, then the total, so a reordered placeholder needs a matching change at the call.
// RunningCopyMessage reuses RunningCopyPrompt from prompts.h instead of a literal.
#define SETUP_MESSAGES(TEXT)                                                                       \
    TEXT(DamagedMessage, "This setup program is damaged. Please download it again.")               \
    TEXT(OtherCodePageMessage,                                                                     \
         "This setup program needs Windows code page %u, and this system uses "                    \
         "%u. Please choose a language for non-Unicode programs that uses %u.")                    \
    TEXT(NoExpansionMessage,                                                                       \
         "Setup cannot run: lz32.dll could not be loaded from the Windows system folder.")          \
    TEXT(UntrustedFolderMessage,                                                                   \
         "Setup cannot install into %s: users other than administrators can change %s. "          \
         "Please choose a new directory, or one in Program Files.")                                \
    TEXT(TooLongMessage,                                                                           \
         "The directory you entered is too long. Please choose one of at most %d characters.")    \
    TEXT(EmptyFolderMessage, "Please enter the directory you wish to install this program in.")    \
    TEXT(NotFullMessage,                                                                           \
         "Please enter a full path, beginning with a drive (such as C:\\) or a network "          \
         "share (such as \\\\server\\share\\).")                                                   \
    TEXT(RootMessage,                                                                              \
         "Setup cannot install into the root of a drive or network share. Please choose a "       \
         "directory of its own for this program.")                                                 \
    TEXT(SharedFolderMessage,                                                                      \
         "Setup cannot install into %s: it holds much more than this program, and "               \
         "uninstalling would remove it with everything in it. Please choose a "                    \
         "directory of its own for this program.")                                                 \
    TEXT(InstalledElsewhereMessage,                                                                \
         "%s is installed in %s. Please install it there, or uninstall it first.")                \
    TEXT(ForeignFolderMessage,                                                                     \
         "The directory %s is not empty.\n\nIf you install %s here, uninstalling it will "        \
         "remove this directory with everything in it, including files that do not "              \
         "belong to %s.\n\nDo you want to install here anyway?")                                   \
    TEXT(OtherProductMessage,                                                                      \
         "Another program named %s is installed on this computer. Setup cannot install "          \
         "%s beside it: please uninstall the other program first.")                               \
    TEXT(InvalidNameMessage, "The directory you entered is not a valid name.")                     \
    TEXT(RunningCopyMessage, RunningCopyPrompt)                                                    \
    TEXT(NotRecordedMessage,                                                                       \
         "Setup could not record the installation for its uninstaller, so nothing was "           \
         "installed.")                                                                             \
    TEXT(FailedFilesMessage,                                                                       \
         "Setup could not install these files:\n\n%s\n%s was not started. Close any "             \
         "program that uses them and run setup again.")                                            \
    TEXT(ProgressMessage, "Installing %s (%d of %d)...")                                          \
    TEXT(GreetingMessage, "Thank you for installing %s!")
