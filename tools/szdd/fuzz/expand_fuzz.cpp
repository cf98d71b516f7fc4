// Expands arbitrary bytes as an SZDD file. Expand must refuse them with a named
// error and no output, or give exactly the size the header states; the
// sanitizers catch any read or write outside its buffers on the way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "szdd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out = {'s', 't', 'a', 'l', 'e'};
    const szdd::Error error = szdd::Expand(data, size, out);
    if (error != szdd::Error::Ok) {
        if (!out.empty() || std::strcmp(szdd::Describe(error), "unknown error") == 0) std::abort();
        return 0;
    }
    szdd::Info info;
    if (szdd::ReadInfo(data, size, info) != szdd::Error::Ok || out.size() != info.expandedSize) std::abort();
    return 0;
}
