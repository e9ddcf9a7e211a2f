/*
 * Encodes an Image as an 8-bit RGBA PNG through an AtomicFileWriter. writePng checks the pixel
 * buffer, then encode drives libpng, whose output goes through onPngWrite into the writer. A
 * failed write or a libpng error reaches onPngError, which keeps the message and jumps back to
 * encode's setjmp. Only a successful encode is committed.
 */
#include "PngWriter.h"

#include "AtomicFileWriter.h"
#include "Version.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

void onPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<AtomicFileWriter*>(png_get_io_ptr(png));
    if (!file->write({reinterpret_cast<const char*>(data), length})) {
        // png_error goes through onPngError and does not return, so a failed write ends the whole
        // encode.
        png_error(png, "the file could not be written");
    }
}

void onPngFlush(png_structp) {}

void onPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Runs the libpng calls; kept apart so that nothing with a destructor lives across setjmp.
bool encode(AtomicFileWriter& file, const Image& image, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&image.rgba[static_cast<size_t>(y) * image.width * 4]);
    png_bytepp rowPointers = rows.data();
    if (!info || setjmp(png_jmpbuf(png))) {
        if (error.empty()) error = "libpng could not start";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, onPngWrite, onPngFlush);
    // Eight bits and RGBA give rows of width × 4 bytes, the layout of image.rgba that the row
    // pointers point into.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text software{};
    software.compression = PNG_TEXT_COMPRESSION_NONE;
    software.key = const_cast<png_charp>("Software");
    software.text = const_cast<png_charp>(brennicVersionText().c_str());
    png_set_text(png, info, &software, 1);
    png_set_rows(png, info, rowPointers);
    // With the identity transform libpng writes the rows exactly as they lie in the image.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<std::string> writePng(const std::string& path, const Image& image)
{
    if (image.empty()) return "cannot write " + path + ": the image has no pixels";
    // Every row pointer is taken from this buffer, so its size must match: a 2 × 3 image needs 2 ·
    // 3 · 4 = 24 bytes.
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return "cannot write " + path + ": the pixel buffer does not match the image size";
    AtomicFileWriter file(path);
    std::string error;
    const bool encoded = encode(file, image, error);
    if (!encoded) {
        // The writer's own reason, naming the file, when writing is what failed; the
        // unfinished file is dropped with the writer.
        if (file.failure()) return file.failure();
        return "cannot write " + path + ": " + error;
    }
    // commit's result is the answer: nothing on success, otherwise its reason.
    return file.commit();
}
