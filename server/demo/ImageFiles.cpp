/*
 * Compresses pixels in memory into JPEG or PNG bytes. Both encoders get a library handle, encode,
 * release the handle, then return the bytes or set the error text. TurboJPEG reports failure by
 * return code, libpng by jumping back to a setjmp point, and that shapes the order of steps in
 * EncodePng.
 */
#include "server/demo/ImageFiles.h"

#include <png.h>
#include <turbojpeg.h>

namespace vr360::server::demo {

std::optional<Bytes> EncodeJpeg(const Raster& raster, int quality, std::string& error) {
    tjhandle handle = tjInitCompress();
    if (!handle) {
        error = "TurboJPEG did not start";
        return std::nullopt;
    }
    // Null and zero make TurboJPEG allocate the buffer, so it goes back through tjFree once its
    // bytes are copied.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, raster.Bytes().data(), raster.Width(), raster.Width() * 3, raster.Height(),
                               TJPF_RGB, &out, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    std::optional<Bytes> result;
    if (rc == 0) {
        result = Bytes(out, out + size);
    } else {
        error = std::string("JPEG encoding failed: ") + tjGetErrorStr2(handle);
    }
    tjFree(out);
    tjDestroy(handle);
    return result;
}

namespace {

void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// AppendToBytes already puts the data in the vector, so nothing waits to be flushed.
void NoFlush(png_structp) {}

}  // namespace

std::optional<Bytes> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error) {
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        error = "PNG encoding: wrong pixel count";
        return std::nullopt;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Runs with png null, or with png made but info not; the call accepts both.
        png_destroy_write_struct(&png, nullptr);
        error = "libpng did not start";
        return std::nullopt;
    }
    Bytes out;
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    // A libpng error in the calls below lands here by longjmp, which runs no destructors, so out
    // and rows are created before this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return std::nullopt;
    }
    png_set_write_fn(png, &out, AppendToBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace vr360::server::demo
