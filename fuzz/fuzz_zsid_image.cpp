// libFuzzer target: arbitrary bytes as an inflated image, deflated into a valid
// container first, so the mutations reach the header checks and the renderer rather
// than dying in zlib.
#include "fuzz/zsid_check.h"

#include "lib/engine/tables.h"
#include "lib/tune/zsid_writer.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file = zsid_file_build(std::vector<uint8_t>(data, data + size));
    zsid_check_input(file.data(), file.size());
    return 0;
}
