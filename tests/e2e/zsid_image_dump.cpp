// zsid_image_dump FILE: writes a zsid file's inflated image to stdout, inflated with
// zlib alone (not the project's loader), so the tune tool's round trips can be
// checked byte for byte against an independent reading. Exits 1 when the file
// cannot be read or does not inflate to its declared size.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zsid_image_dump FILE\n");
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> raw;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        raw.insert(raw.end(), chunk, chunk + got);
    std::fclose(file);
    if (raw.size() < 4) {
        std::fprintf(stderr, "%s: shorter than 4 bytes\n", argv[1]);
        return 1;
    }
    const uLongf declared = uLongf(raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t(raw[3]) << 24);
    std::vector<uint8_t> image(declared);
    uLongf size = declared;
    if (uncompress(image.data(), &size, raw.data() + 4, uLong(raw.size() - 4)) != Z_OK || size != declared) {
        std::fprintf(stderr, "%s: does not inflate to its declared %lu bytes\n", argv[1], declared);
        return 1;
    }
    return std::fwrite(image.data(), 1, size, stdout) == size ? 0 : 1;
}
