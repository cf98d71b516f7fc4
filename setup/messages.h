// Setup's longer texts (message_texts.h), unpacked when they are shown.
#pragma once

#include "message_texts.h"

#define MESSAGE_ID(name, text) name,
enum MessageId { SETUP_MESSAGES(MESSAGE_ID) MessageCount };
#undef MESSAGE_ID

// The text of id, in a buffer of its own that the next call reuses.
const char* Message(MessageId id);
