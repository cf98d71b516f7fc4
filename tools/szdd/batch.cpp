// Batch compression: the list is read and checked whole before any work
// starts; the entries then go to one worker per core, largest first, so that
// a big file at the end of the list does not leave one core idle.
#include "batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "file_io.h"
#include "record.h"
#include "sha1.h"
#include "szdd.h"

namespace szdd::batch {
namespace {

struct Entry {
    size_t line = 0;
    std::string source, output;
    char lastChar = 0;
    uint64_t size = 0;      // of the source, for the order and the progress lines
    FileStamp sourceStamp;  // as it was before the source was read
    bool upToDate = false;
    // Set by the one worker that takes the entry (or from the record, for
    // an entry up to date).
    std::string error;      // "" when it worked
    std::string digest;     // of the source's bytes, in hex; "" while unknown
    size_t packedSize = 0;
    bool written = false;
};

// Returns the modification time of path in nanoseconds, or -1 if it has none.
int64_t ModifiedAt(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Returns the current folder, or "" if it cannot be named.
std::string CurrentFolder() {
    std::vector<char> name(4096);
    return ::getcwd(name.data(), name.size()) ? std::string(name.data()) : std::string();
}

// Splits the list into entries; on a malformed line returns false with error set.
bool ParseList(const std::string& listPath, const std::vector<uint8_t>& text, std::vector<Entry>& entries,
               std::string& error) {
    std::set<std::string> outputs;
    size_t start = 0, line = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n') ++end;
        const std::string row(text.begin() + ptrdiff_t(start), text.begin() + ptrdiff_t(end));
        start = end + 1;
        ++line;
        if (row.empty()) continue;
        const std::string where = listPath + ":" + std::to_string(line) + ": ";
        size_t tab1 = row.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : row.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || row.find('\t', tab2 + 1) != std::string::npos) {
            error = where + "expected SOURCE, OUTPUT and the last character, separated by tabs";
            return false;
        }
        Entry e;
        e.line = line;
        e.source = row.substr(0, tab1);
        e.output = row.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string last = row.substr(tab2 + 1);
        if (e.source.empty() || e.output.empty()) {
            error = where + "an empty file name";
            return false;
        }
        if (last.size() > 1) {
            error = where + "the last character is one character or none, not '" + last + "'";
            return false;
        }
        if (!outputs.insert(e.output).second) {
            error = where + e.output + ": named as an output twice";
            return false;
        }
        e.lastChar = last.empty() ? '\0' : last[0];
        entries.push_back(std::move(e));
    }
    return true;
}

// Returns the SHA-1 of count bytes in hex.
std::string Digest(const uint8_t* bytes, size_t count) {
    Sha1 hash;
    hash.Add(bytes, count);
    std::string hex;
    for (uint8_t b : hash.Finish()) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    return hex;
}

// Sets the digest of an entry that is up to date but not recorded with one.
void DigestEntry(Entry& e) {
    std::vector<uint8_t> data;
    if (!io::ReadFile(e.source, data, e.error)) {
        e.error = e.source + ": " + e.error;
        return;
    }
    e.size = data.size();
    e.digest = Digest(data.data(), data.size());
}

// Compresses one entry, writing its output only when the bytes differ from what is there.
void CompressEntry(Entry& e) {
    if (e.upToDate) {
        DigestEntry(e);
        return;
    }
    std::vector<uint8_t> packed, old;
    if (!PackFile(e.source, e.lastChar, packed, e.error, &e.digest, &e.size)) {
        e.error = e.source + ": " + e.error;
        return;
    }
    e.packedSize = packed.size();
    std::string ignored;
    if (io::ReadFile(e.output, old, ignored) && old == packed) return;
    if (!io::WriteFileAtomic(e.output, packed.data(), packed.size(), e.error)) {
        e.error = e.output + ": " + e.error;
        return;
    }
    e.written = true;
}

// Returns bytes in megabytes (10^6) with one decimal.
std::string Megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

}  // namespace

bool PackFile(const std::string& in, char lastChar, std::vector<uint8_t>& packed, std::string& error,
              std::string* digest, uint64_t* size) {
    constexpr char kTooLarge[] = "too large for SZDD (over 4 GiB - 1 bytes)";
    struct stat st;
    if (::stat(in.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) > kMaxExpandedSize) {
        error = kTooLarge;  // before reading it all
        return false;
    }
    std::vector<uint8_t> data;
    if (!io::ReadFile(in, data, error)) return false;
    if (data.size() > kMaxExpandedSize) {
        error = kTooLarge;
        return false;
    }
    packed = Compress(data.data(), data.size(), lastChar);
    if (digest != nullptr) *digest = Digest(data.data(), data.size());
    if (size != nullptr) *size = data.size();
    return true;
}

int CompressList(const std::string& listPath, std::FILE* out, std::FILE* err) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<uint8_t> text;
    std::vector<Entry> entries;
    std::string error;
    if (!io::ReadFile(listPath, text, error)) error = listPath + ": " + error;
    if (!error.empty() || !ParseList(listPath, text, entries, error)) {
        std::fprintf(err, "szdd: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> outputs;
    for (const Entry& e : entries) outputs.push_back(e.output);
    std::sort(outputs.begin(), outputs.end());

    // Up to date: made from this source as it is now, by this program, and
    // untouched since (the record); or else, as make would judge it, newer
    // than everything it is made from. The record keeps a list that changed
    // from compressing its unchanged entries again.
    FileStamp self;
    const bool knowSelf = StampOf("/proc/self/exe", self);
    const std::string recordPath = listPath + ".made";
    const std::string folder = CurrentFolder();
    const Record previous = knowSelf && !folder.empty() ? ReadRecord(recordPath, self, folder) : Record{};
    int64_t inputs = std::max(ModifiedAt(listPath), knowSelf ? self.modified : INT64_MAX);
    std::vector<Entry*> work, digestOnly;
    uint64_t totalIn = 0;
    for (Entry& e : entries) {
        FileStamp made;
        const bool haveSource = StampOf(e.source, e.sourceStamp), haveOutput = StampOf(e.output, made);
        e.size = e.sourceStamp.size;
        const auto was = previous.find(e.output);
        const bool recorded = haveSource && haveOutput && was != previous.end() && was->second.source == e.source &&
                              was->second.lastChar == e.lastChar && was->second.sourceStamp == e.sourceStamp &&
                              was->second.outputStamp == made;
        e.upToDate = recorded || (haveSource && haveOutput && made.modified > inputs &&
                                  made.modified > e.sourceStamp.modified);
        if (recorded) e.digest = was->second.digest;
        // Up to date without a digest recorded: read again, not compressed.
        if (e.upToDate && e.digest.empty()) digestOnly.push_back(&e);
        if (!e.upToDate) {
            work.push_back(&e);
            totalIn += e.size;
        }
    }
    // What the last run made and the list no longer names goes, if it is still as made.
    size_t removed = 0;
    for (const auto& [output, made] : previous) {
        FileStamp now;
        if (!std::binary_search(outputs.begin(), outputs.end(), output) && StampOf(output, now) &&
            now == made.outputStamp && ::unlink(output.c_str()) == 0) {
            ++removed;
        }
    }
    std::stable_sort(work.begin(), work.end(), [](const Entry* a, const Entry* b) { return a->size > b->size; });

    const size_t skipped = entries.size() - work.size();
    const size_t compressing = work.size();
    work.insert(work.end(), digestOnly.begin(), digestOnly.end());
    std::fprintf(out, "compressing %zu files (%s)%s ...\n", compressing, Megabytes(totalIn).c_str(),
                 skipped ? (", " + std::to_string(skipped) + " up to date").c_str() : "");
    std::fflush(out);

    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < work.size();) CompressEntry(*work[i]);
    };
    size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < std::min(cores, work.size()); ++i) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // fewer threads, same result
        }
    }
    worker();
    for (std::thread& t : helpers) t.join();

    int status = 0;
    uint64_t totalOut = 0;
    size_t written = 0;
    for (const Entry& e : entries) {
        if (!e.error.empty()) {
            std::fprintf(err, "szdd: %s:%zu: %s\n", listPath.c_str(), e.line, e.error.c_str());
            status = 1;
        }
        totalOut += e.packedSize;
        written += e.written;
    }
    if (status != 0) return status;

    Record record;
    for (const Entry& e : entries) {
        Made made{e.source, e.lastChar, e.sourceStamp, {}, e.digest};
        if (StampOf(e.output, made.outputStamp)) record[e.output] = made;
    }
    // Each source's size and SHA-1, in the list's order: what setup
    // compares a file that stands with, instead of expanding it.
    std::vector<uint8_t> digests, old;
    for (const Entry& e : entries) {
        for (int i = 0; i < 4; i++) digests.push_back(uint8_t(e.size >> (8 * i)));
        for (size_t i = 0; i + 1 < e.digest.size(); i += 2) {
            digests.push_back(uint8_t(std::stoi(e.digest.substr(i, 2), nullptr, 16)));
        }
    }
    const std::string digestsPath = listPath + ".digests";
    if ((!io::ReadFile(digestsPath, old, error) || old != digests) &&
        !io::WriteFileAtomic(digestsPath, digests.data(), digests.size(), error)) {
        std::fprintf(err, "szdd: %s: %s\n", digestsPath.c_str(), error.c_str());
        return 1;
    }
    if (knowSelf && !folder.empty() && !WriteRecord(recordPath, self, folder, record, error)) {
        std::fprintf(err, "szdd: %s: %s\n", recordPath.c_str(), error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(out, "compressed %zu files: %s to %s in %.1f s, %zu written, %zu unchanged%s\n", compressing,
                 Megabytes(totalIn).c_str(), Megabytes(totalOut).c_str(), seconds, written, compressing - written,
                 removed ? (", " + std::to_string(removed) + " removed").c_str() : "");
    return 0;
}

}  // namespace szdd::batch
