// Resource objects: the COFF object that windres makes of a resource script
// holding file resources alone, made in time linear in their number (windres
// takes time that grows with its square: seconds for ten thousand files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resobj {

enum class Machine { I386, Amd64 };

// One resource: its type (an upper-case name, as windres stores it), id and
// bytes.
struct Resource {
    std::string type;
    uint16_t id = 0;
    std::vector<uint8_t> data;
};

// One line of a script: a type, an id and the file that holds its bytes.
struct ScriptEntry {
    size_t line = 0;
    std::string type;
    uint16_t id = 0;
    std::string file;
};

// Reads a resource script as the manifest tool writes it: "//" comments, one
// "LANGUAGE primary, sub" line before the resources, and lines
// `ID TYPE "FILE"`. Anything else is refused: on failure returns false with
// error naming the line.
bool ParseScript(const std::string& text, uint16_t& language, std::vector<ScriptEntry>& entries, std::string& error);

// Returns the object file: one .rsrc section laid out as windres lays it out
// (directories depth first, names, data entries, data in 8-byte steps), the
// data entries' addresses relocated against the section. Resources of one
// type and id twice are refused by the caller.
std::vector<uint8_t> WriteObject(std::vector<Resource> resources, uint16_t language, Machine machine);

}  // namespace resobj
