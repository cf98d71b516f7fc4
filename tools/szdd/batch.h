// Batch compression: one process compresses a list of files on every core.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace szdd::batch {

// Reads the file at in and compresses it; on failure returns false and sets
// error. Where asked, also gives the SHA-1 of what it read (in hex) and its size.
bool PackFile(const std::string& in, char lastChar, std::vector<uint8_t>& packed, std::string& error,
              std::string* digest = nullptr, uint64_t* size = nullptr);

// Compresses the entries of the list file at listPath, one per line:
//   SOURCE <tab> OUTPUT <tab> C      (C: the last character, or nothing for none)
// Paths are relative to the current folder. An output is written only when its
// bytes change. An entry is up to date when LIST.made, the record that the
// last successful run over the list keeps, shows its output made from the same
// source (same path, size and time) with the same last character by this
// program, and the output untouched since; or else when its output is newer
// than its source, the list and this program, as make would judge it. Outputs
// that the record names and the list no longer does are removed, if they are
// still as made. LIST.digests gets each source's size (four bytes, least
// significant first) and SHA-1, in the list's order. Progress goes to out,
// one line when the work starts and one when it ends; errors go to err,
// naming the list line and the file. Returns 0, or 1 when any entry failed
// (the failed entries' outputs are left as they were, and the record is not
// written).
int CompressList(const std::string& listPath, std::FILE* out, std::FILE* err);

}  // namespace szdd::batch
