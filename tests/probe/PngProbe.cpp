// Checks pixels of a PNG file, for tests of pictures the executable writes:
//   png_probe FILE X Y RRGGBB TOLERANCE [X Y RRGGBB TOLERANCE ...]
// X, Y count from the top-left corner; a pixel matches when each of its red, green and blue
// values is within TOLERANCE of the expected one. Exit status 0 when every pixel matches, 1
// when one does not (each mismatch is printed with the colour found), 2 for bad arguments or
// a file that cannot be read.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Number(const char* text, int base, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, base);
    return *text != '\0' && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 2) % 4 != 0) {
        std::fprintf(stderr,
                     "usage: png_probe FILE X Y RRGGBB TOLERANCE [X Y RRGGBB TOLERANCE ...]\n");
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(argv[1], &width, &height, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "png_probe: %s: %s\n", argv[1], stbi_failure_reason());
        return 2;
    }
    int status = 0;
    for (int i = 2; i + 3 < argc; i += 4) {
        long x = 0, y = 0, rgb = 0, tolerance = 0;
        if (!Number(argv[i], 10, x) || !Number(argv[i + 1], 10, y) ||
            !Number(argv[i + 2], 16, rgb) || !Number(argv[i + 3], 10, tolerance) || x < 0 ||
            y < 0 || x >= width || y >= height) {
            std::fprintf(stderr, "png_probe: bad probe \"%s %s %s %s\" for a %d x %d picture\n",
                         argv[i], argv[i + 1], argv[i + 2], argv[i + 3], width, height);
            status = 2;
            break;
        }
        const stbi_uc* p = pixels + (y * width + x) * 3;
        long want[3] = {(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff};
        bool match = true;
        for (int c = 0; c < 3; ++c)
            match &= std::labs(long(p[c]) - want[c]) <= tolerance;
        if (!match) {
            std::printf("%s: pixel (%ld, %ld) is %02x%02x%02x, expected %s within %ld\n", argv[1],
                        x, y, p[0], p[1], p[2], argv[i + 2], tolerance);
            status = 1;
        }
    }
    stbi_image_free(pixels);
    return status;
}
