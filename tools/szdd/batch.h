// Batch compression: one process compresses a list of files on every core.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace szdd::batch {

// Reads the file at in and compresses it; on failure returns false and sets error.
bool PackFile(const std::string& in, char lastChar, std::vector<uint8_t>& packed, std::string& error);

// Compresses the entries of the list file at listPath, one per line:
//   SOURCE <tab> OUTPUT <tab> C      (C: the last character, or nothing for none)
// Paths are relative to the current folder. An output is written only when its
// bytes change, and an entry whose output is newer than its source, the list
// and this program is taken as up to date. Progress goes to out, one line when
// the work starts and one when it ends; errors go to err, naming the list line
// and the file. Returns 0, or 1 when any entry failed (the failed entries'
// outputs are left as they were).
int CompressList(const std::string& listPath, std::FILE* out, std::FILE* err);

}  // namespace szdd::batch
