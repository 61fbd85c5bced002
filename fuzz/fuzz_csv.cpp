// libFuzzer target: arbitrary bytes as a register-dump text for `zsid pack`. A text
// that parses must write back to a text that parses to the same image.
#include "lib/tune/zsid_csv.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZsidTune tune;
    ZsidCsvError error;
    if (!zsid_csv_read(reinterpret_cast<const char*>(data), size, &tune, &error)) {
        if (error.line < 1 || error.message.empty())
            std::abort(); // every refusal names its line and its reason
        return 0;
    }
    const std::string text = zsid_csv_build(tune);
    ZsidTune again;
    if (!zsid_csv_read(text.data(), text.size(), &again, &error) ||
        zsid_image_build(again) != zsid_image_build(tune))
        std::abort();
    return 0;
}
