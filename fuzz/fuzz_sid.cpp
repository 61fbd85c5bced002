// libFuzzer target: arbitrary bytes as a .sid file, through the importer.
#include "fuzz/sid_check.h"

#include "lib/import/sid_emulation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sid_emulation_prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sid_check_input(data, size);
    return 0;
}
