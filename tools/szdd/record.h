// What compress-list made in its last run over a list, kept beside the list
// (LIST.made): for each output, the source and last character it was made
// from and the size and time of both files then. A file whose size and time
// are as recorded is taken to be the file that was recorded: the source's
// SHA-1 as recorded too.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace szdd::batch {

struct FileStamp {
    uint64_t size = 0;
    int64_t modified = -1;  // nanoseconds since the epoch
    bool operator==(const FileStamp& o) const { return size == o.size && modified == o.modified; }
};

// Returns whether path is a regular file, with its stamp in stamp.
bool StampOf(const std::string& path, FileStamp& stamp);

struct Made {
    std::string source;
    char lastChar = 0;
    FileStamp sourceStamp, outputStamp;
    std::string digest;  // of the source, in hex
};

// Outputs by their paths as the list names them.
using Record = std::map<std::string, Made>;

// Reads the record at path. A record that is missing or damaged, or that another
// build of this program or a run from another folder wrote, reads as empty:
// the outputs are then judged by their times alone.
Record ReadRecord(const std::string& path, const FileStamp& self, const std::string& folder);

// Writes the record to path whole, or not at all; on failure sets error.
bool WriteRecord(const std::string& path, const FileStamp& self, const std::string& folder, const Record& record,
                 std::string& error);

}  // namespace szdd::batch
