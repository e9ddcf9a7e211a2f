/*
 * Reads a PNG file into 8-bit RGBA pixels, or gives an error naming the path. readPng opens the
 * file and checks its signature, then decode drives libpng. libpng errors go to onPngError, which
 * stores the message in the ReadContext and jumps back to decode's setjmp, where libpng's
 * structures are freed and failure is reported.
 */
#include "PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Refuse pictures whose pixels alone would take more than 1 GiB.
constexpr png_uint_32 MaxSide = 16384;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ReadContext {
    std::string error;
};

void onPngError(png_structp png, png_const_charp message)
{
    static_cast<ReadContext*>(png_get_error_ptr(png))->error = message;
    // png_longjmp does not return: control goes back to the setjmp in decode, which returns false
    // with this message.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

bool decode(std::FILE* file, Image& image, ReadContext& context)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, onPngError, onPngWarning);
    if (!png) {
        context.error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (context.error.empty()) context.error = "libpng could not start";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Each side is held to 16384 pixels, and 16384 × 16384 × 4 bytes is 1 GiB.
    png_set_user_limits(png, MaxSide, MaxSide);
    png_init_io(png, file);
    png_read_info(png, info);
    // Every colour type becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The rows are copied into rgba w × 4 bytes apart, so any other row size after the transforms
    // is refused before a row is read.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
        context.error = "unsupported pixel layout";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    // png_set_interlace_handling returns the number of passes, 1 for a plain file and 7 for an
    // interlaced one, and each pass reads every row again into the same place.
    for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, &image.rgba[static_cast<size_t>(y) * w * 4], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

PngReadResult readPng(const std::string& path)
{
    PngReadResult result;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.error = "cannot open " + path;
        return result;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature
        || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        result.error = path + " is not a PNG file";
        return result;
    }
    // The signature bytes were already read, so rewinding lets libpng read the file from its first
    // byte, signature included.
    std::rewind(file.get());
    ReadContext context;
    if (!decode(file.get(), result.image, context)) {
        // A failed decode may leave rows half filled, so the result holds no pixels whenever error
        // is set.
        result.image = Image{};
        result.error = "cannot read " + path + ": " + context.error;
    }
    return result;
}
