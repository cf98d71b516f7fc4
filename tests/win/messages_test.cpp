// Setup's texts as the dialogs show them: each unpacks to the text it was
// written as, a short one after a long one included.
#include <gtest/gtest.h>

#include "messages.h"

namespace {

struct Row {
    MessageId id;
    const char* text;
};
#define TEXT_ROW(name, text) {name, text},
const Row Texts[] = {SETUP_MESSAGES(TEXT_ROW)};
#undef TEXT_ROW

TEST(SetupMessages, EachUnpacksToTheTextItWasWrittenAs)
{
    for (const Row& row : Texts)
        EXPECT_STREQ(Message(row.id), row.text) << "text " << row.id;
    for (int i = MessageCount - 1; i >= 0; i--)
        EXPECT_STREQ(Message(Texts[i].id), Texts[i].text) << "text " << i << ", backwards";
}

}  // namespace
