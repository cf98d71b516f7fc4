// Unpacks setup's texts. The packer (tools/textpack) replaced each pair of
// bytes that recurs by a code of 128 or more, over and over; a code stands
// for its pair, which may hold codes again.
#include "messages.h"
#include "packed_messages.h"

// The packer sizes it for the longest text.
static char MessageText[LongestMessage + 1];

static char* Unpack(unsigned char code, char* out)
{
    if (code < FirstPairCode) {
        *out = (char)code;
        return out + 1;
    }
    const unsigned char* pair = MessagePairs + 2 * (code - FirstPairCode);
    return Unpack(pair[1], Unpack(pair[0], out));
}

const char* Message(MessageId id)
{
    const unsigned char* packed = PackedMessages;
    for (int skipped = 0; skipped < id; skipped++)
        while (*packed++ != 0) {
        }
    char* out = MessageText;
    while (*packed != 0)
        out = Unpack(*packed++, out);
    *out = '\0';
    return MessageText;
}
