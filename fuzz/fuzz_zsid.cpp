// libFuzzer target: arbitrary bytes as a zsid file.
#include "fuzz/zsid_check.h"

#include "lib/engine/tables.h"
#include "platform/message_box.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zsid_check_input(data, size);
    return 0;
}
