// The folder rows' patterns: the matcher, and a set of patterns compiled once.
#include "patterns.h"

#include "manifest.h"

namespace wrenfield::manifest::detail {

void CharacterLengths(std::string_view path, std::vector<unsigned char>& lengths) {
    lengths.assign(path.size() + 1, 1);
    for (size_t j = 0; j < path.size();) {
        const unsigned char lead = static_cast<unsigned char>(path[j]);
        const size_t expected = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : 0;
        size_t n = 1;
        while (n <= expected && j + n < path.size() && (static_cast<unsigned char>(path[j + n]) & 0xC0) == 0x80) {
            lengths[j + n] = 0;
            ++n;
        }
        lengths[j] = static_cast<unsigned char>(n);
        j += n;
    }
}

bool MatchWith(std::string_view pattern, std::string_view path, const std::vector<unsigned char>& lengths,
               std::vector<char>& table) {
    // at(i, j): whether pattern from i matches path from j, filled from the ends;
    // a table rather than backtracking, which takes exponential time on many stars.
    const size_t width = path.size() + 1;
    table.assign((pattern.size() + 1) * width, 0);
    const auto at = [&](size_t i, size_t j) -> char& { return table[i * width + j]; };
    at(pattern.size(), path.size()) = 1;
    for (size_t i = pattern.size(); i-- > 0;) {
        const bool doubleStar = pattern[i] == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*';
        const bool afterDouble = i > 0 && pattern[i - 1] == '*' && pattern[i] == '*';
        for (size_t j = path.size() + 1; j-- > 0;) {
            const bool more = j < path.size();
            char& m = at(i, j);
            if (doubleStar) {
                // "**/" also matches no folder at all; "**" otherwise any run, '/' included.
                const size_t rest = i + 2;
                m = at(rest, j) || (more && at(i, j + 1));
                if (!m && rest < pattern.size() && pattern[rest] == '/' && (j == 0 || path[j - 1] == '/')) {
                    m = at(rest + 1, j);
                }
            } else if (afterDouble) {
                m = 0;  // reached only through the first star of the pair
            } else if (pattern[i] == '*') {
                m = at(i + 1, j) || (more && path[j] != '/' && at(i, j + 1));
            } else if (pattern[i] == '?') {
                // One character, all the bytes of it.
                m = more && path[j] != '/' && lengths[j] && at(i + 1, j + lengths[j]);
            } else {
                m = more && path[j] == pattern[i] && at(i + 1, j + 1);
            }
        }
    }
    return at(0, 0);
}

// Whether "**" ends just before i: a '/' after it may match nothing ("**/a.htm" takes "a.htm").
static bool AfterDoubleStar(std::string_view pattern, size_t i) {
    return i >= 2 && pattern[i - 1] == '*' && pattern[i - 2] == '*';
}

void PatternSet::Add(std::string_view pattern) {
    const size_t first = pattern.find_first_of("*?");
    if (first == std::string_view::npos) {
        literal_[std::string(pattern)].push_back(count_++);
        return;
    }
    Wild w{std::string(pattern), std::string(pattern.substr(0, first)), "", {}, count_++};
    const size_t last = pattern.find_last_of("*?") + 1;
    for (size_t i = first; i < last;) {
        if (pattern[i] == '*' || pattern[i] == '?') {
            ++i;
            continue;
        }
        const size_t end = pattern.find_first_of("*?", i);
        const size_t skip = AfterDoubleStar(pattern, i) && pattern[i] == '/' ? 1 : 0;
        if (end - i > skip) w.middle.emplace_back(pattern.substr(i + skip, end - i - skip));
        i = end;
    }
    const size_t skip = last < pattern.size() && AfterDoubleStar(pattern, last) && pattern[last] == '/' ? 1 : 0;
    w.tail = std::string(pattern.substr(last + skip));
    wild_.push_back(std::move(w));
}

// Whether path has what every path that w matches has: a cheap test before the matcher.
bool PatternSet::MayMatch(const Wild& w, std::string_view path) {
    if (path.size() < w.head.size() + w.tail.size() || path.compare(0, w.head.size(), w.head) != 0 ||
        path.compare(path.size() - w.tail.size(), w.tail.size(), w.tail) != 0) {
        return false;
    }
    const size_t end = path.size() - w.tail.size();
    size_t from = w.head.size();
    for (const std::string& part : w.middle) {
        const size_t at = path.find(part, from);
        if (at == std::string_view::npos || at + part.size() > end) return false;
        from = at + part.size();
    }
    return true;
}

bool PatternSet::Match(std::string_view path, std::vector<char>& used) {
    bool any = false;
    if (!literal_.empty()) {
        if (const auto found = literal_.find(std::string(path)); found != literal_.end()) {
            for (size_t index : found->second) used[index] = 1;
            any = true;
        }
    }
    bool lengthsKnown = false;
    for (const Wild& w : wild_) {
        if ((any && used[w.index]) || !MayMatch(w, path)) continue;
        if (!lengthsKnown) {
            CharacterLengths(path, lengths_);
            lengthsKnown = true;
        }
        if (MatchWith(w.text, path, lengths_, table_)) any = used[w.index] = 1;
    }
    return any;
}

}  // namespace wrenfield::manifest::detail

namespace wrenfield::manifest {

bool MatchesPattern(std::string_view pattern, std::string_view path) {
    std::vector<unsigned char> lengths;
    std::vector<char> table;
    detail::CharacterLengths(path, lengths);
    return detail::MatchWith(pattern, path, lengths, table);
}

}  // namespace wrenfield::manifest
