// The record of a compress-list run: a header line that names the program
// and the folder the run's relative paths start from, then one line per
// output: OUTPUT, SOURCE, the last character in hex, and the source's and
// the output's size and time, and the source's SHA-1 in hex, separated by tabs.
#include "record.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "file_io.h"

namespace szdd::batch {
namespace {

constexpr char kFormat[] = "szdd compress-list record 2";

std::string Header(const FileStamp& self, const std::string& folder) {
    return std::string(kFormat) + "\t" + std::to_string(self.size) + "\t" + std::to_string(self.modified) + "\t" +
           folder + "\n";
}

// Splits line at tabs.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t') fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// Reads a decimal number that fills text; false if it does not.
template <typename T>
bool Number(const std::string& text, T& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = T(value * 10 + (c - '0'));
    }
    return true;
}

}  // namespace

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.size = uint64_t(st.st_size);
    stamp.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

Record ReadRecord(const std::string& path, const FileStamp& self, const std::string& folder) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!io::ReadFile(path, bytes, error)) return {};
    const std::string text(bytes.begin(), bytes.end());
    const std::string header = Header(self, folder);
    if (text.compare(0, header.size(), header) != 0) return {};

    Record record;
    for (size_t start = header.size(); start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) return {};  // cut short
        const std::vector<std::string> f = Fields(text.substr(start, end - start));
        start = end + 1;
        Made made;
        unsigned lastChar = 0;
        if (f.size() != 8 || f[7].size() != 40 || f[7].find_first_not_of("0123456789abcdef") != std::string::npos ||
            f[0].empty() || f[1].empty() || f[2].size() != 2 ||
            std::sscanf(f[2].c_str(), "%2x", &lastChar) != 1 || !Number(f[3], made.sourceStamp.size) ||
            !Number(f[4], made.sourceStamp.modified) || !Number(f[5], made.outputStamp.size) ||
            !Number(f[6], made.outputStamp.modified)) {
            return {};
        }
        made.source = f[1];
        made.digest = f[7];
        made.lastChar = char(lastChar);
        record[f[0]] = made;
    }
    return record;
}

bool WriteRecord(const std::string& path, const FileStamp& self, const std::string& folder, const Record& record,
                 std::string& error) {
    std::string text = Header(self, folder);
    for (const auto& [output, made] : record) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(uint8_t(made.lastChar)));
        text += output + "\t" + made.source + "\t" + hex + "\t" + std::to_string(made.sourceStamp.size) + "\t" +
                std::to_string(made.sourceStamp.modified) + "\t" + std::to_string(made.outputStamp.size) + "\t" +
                std::to_string(made.outputStamp.modified) + "\t" + made.digest + "\n";
    }
    return io::WriteFileAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

}  // namespace szdd::batch
