// A folder row's include or exclude patterns, compiled once: a path is looked
// up among the literal ones, and tried only against those with wildcards
// whose fixed start and end it has, and their fixed parts between, in order.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wrenfield::manifest::detail {

class PatternSet {
public:
    // Adds pattern (see MatchesPattern); its index is the number added before it.
    void Add(std::string_view pattern);

    size_t size() const { return count_; }

    // Returns whether a pattern matches path; marks in used (one flag per
    // pattern) each that does. A pattern marked already is tried again only
    // while no other has matched: the answer needs one, used needs each once.
    bool Match(std::string_view path, std::vector<char>& used);

private:
    struct Wild {
        std::string text;
        std::string head, tail;           // what every path it matches starts and ends with
        std::vector<std::string> middle;  // and holds between them, in this order
        size_t index;
    };
    static bool MayMatch(const Wild& w, std::string_view path);

    std::unordered_map<std::string, std::vector<size_t>> literal_;
    std::vector<Wild> wild_;
    size_t count_ = 0;
    std::vector<char> table_;      // the matcher's, kept between paths
    std::vector<unsigned char> lengths_;
};

// Whether pattern matches path; lengths holds the UTF-8 character that starts at
// each byte of path (0 inside one), table is scratch space.
bool MatchWith(std::string_view pattern, std::string_view path, const std::vector<unsigned char>& lengths,
               std::vector<char>& table);

// Sets lengths to the length of the character starting at each byte of path, 0
// inside one; a byte that starts no well-formed sequence counts as one character.
void CharacterLengths(std::string_view path, std::vector<unsigned char>& lengths);

}  // namespace wrenfield::manifest::detail
