// textpack: packs setup's texts (setup/message_texts.h) into a header for
// setup/messages.cpp. Byte pair encoding: the pair of bytes that recurs most
// becomes a new code of 128 or more, again and again while a pair recurs at
// least three times (two would save no more than the pair table costs).
// The texts are printable ASCII, so every code above 127 is free.
//
//   textpack <packed_messages.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "message_texts.h"

namespace {

#define TEXT_ENTRY(name, text) {#name, text},
const std::pair<const char*, const char*> Texts[] = {SETUP_MESSAGES(TEXT_ENTRY)};
#undef TEXT_ENTRY

constexpr int FirstPairCode = 128;
constexpr int MinimumUses = 3;

using Codes = std::vector<unsigned char>;

struct Packed {
    std::vector<Codes> texts;
    std::vector<std::pair<unsigned char, unsigned char>> pairs;
};

Packed Pack()
{
    Packed packed;
    for (const auto& [name, text] : Texts)
        packed.texts.emplace_back(text, text + std::char_traits<char>::length(text));
    for (int code = FirstPairCode; code < 256; code++) {
        // Counted without overlaps ("aaa" holds one "aa" to replace), in a
        // fixed order, so that the same texts always pack the same.
        std::map<std::pair<unsigned char, unsigned char>, int> uses;
        for (const Codes& text : packed.texts)
            for (size_t i = 0; i + 1 < text.size(); i++) {
                uses[{text[i], text[i + 1]}]++;
                if (text[i] == text[i + 1] && i + 2 < text.size() && text[i + 2] == text[i])
                    i++;
            }
        auto best = std::max_element(uses.begin(), uses.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        if (best == uses.end() || best->second < MinimumUses)
            break;
        const auto pair = best->first;
        packed.pairs.push_back(pair);
        for (Codes& text : packed.texts) {
            Codes replaced;
            for (size_t i = 0; i < text.size(); i++) {
                if (i + 1 < text.size() && text[i] == pair.first && text[i + 1] == pair.second) {
                    replaced.push_back((unsigned char)code);
                    i++;
                } else {
                    replaced.push_back(text[i]);
                }
            }
            text = std::move(replaced);
        }
    }
    return packed;
}

void Unpack(const Packed& packed, unsigned char code, std::string& out)
{
    if (code < FirstPairCode) {
        out += (char)code;
        return;
    }
    Unpack(packed, packed.pairs[code - FirstPairCode].first, out);
    Unpack(packed, packed.pairs[code - FirstPairCode].second, out);
}

void WriteBytes(std::ostream& out, const char* name, const Codes& bytes)
{
    out << "static const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); i++)
        out << (i % 16 == 0 ? "\n    " : " ") << (int)bytes[i] << ",";
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: textpack <packed_messages.h>\n";
        return 2;
    }
    const std::string output = argv[1];
    size_t longest = 0;
    for (const auto& [name, text] : Texts) {
        std::string value = text;
        if (value.empty()) {
            std::cerr << "textpack: " << name << " is empty\n";
            return 1;
        }
        for (char c : value)
            if (c < 1 || (unsigned char)c >= FirstPairCode) {
                std::cerr << "textpack: " << name << " holds a byte outside ASCII\n";
                return 1;
            }
        longest = std::max(longest, value.size());
    }

    const Packed packed = Pack();
    Codes all;
    for (size_t i = 0; i < packed.texts.size(); i++) {
        std::string unpacked;
        for (unsigned char code : packed.texts[i])
            Unpack(packed, code, unpacked);
        if (unpacked != Texts[i].second) {
            std::cerr << "textpack: " << Texts[i].first << " does not unpack to itself\n";
            return 1;
        }
        all.insert(all.end(), packed.texts[i].begin(), packed.texts[i].end());
        all.push_back(0);
    }
    Codes pairBytes;
    for (const auto& [first, second] : packed.pairs) {
        pairBytes.push_back(first);
        pairBytes.push_back(second);
    }

    std::ostringstream text;
    text << "// Made by textpack from setup/message_texts.h.\n#pragma once\n\n"
         << "enum { FirstPairCode = " << FirstPairCode << ", LongestMessage = " << longest << " };\n";
    WriteBytes(text, "MessagePairs", pairBytes);
    WriteBytes(text, "PackedMessages", all);

    // Written whole beside it, then put in place: never half a header.
    const std::string temporary = output + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text.str();
        if (!file.flush()) {
            std::cerr << "textpack: cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "textpack: cannot write " << output << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
