// PNG and JPEG scans decoded with libpng's and libjpeg's own interfaces
// rather than through Leptonica, which lets both print their complaints
// ("Corrupt JPEG data", "libpng error") on standard error: here they go to
// the readers' log. The size is read from the header, and an image past
// the budget's pixels is never decoded.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <leptonica/allheaders.h>
#include <vector>

#include "content/contentint.h"

namespace {

// The resolution of a PNG's pHYs chunk, 0 when it has none.
int PngDpi(const unsigned char* bytes, size_t size)
{
    size_t at = 8;
    while (at + 12 <= size) {
        size_t length = ((size_t)bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
        if (length > size - at - 12) return 0;
        const unsigned char* data = bytes + at + 8;
        if (memcmp(bytes + at + 4, "pHYs", 4) == 0 && length == 9 && data[8] == 1) {
            unsigned long perMetre = ((unsigned long)data[0] << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
            return (int)(perMetre * 0.0254 + 0.5);
        }
        if (memcmp(bytes + at + 4, "IDAT", 4) == 0) return 0;
        at += length + 12;
    }
    return 0;
}

// An image of 8-bit grey, or with `colour` of 32-bit RGB.
PIX* ImagePix(int width, int height, int dpi, bool colour)
{
    PIX* pix = pixCreate(width, height, colour ? 32 : 8);
    if (pix) pixSetResolution(pix, dpi, dpi);
    return pix;
}

// Sets row y from bytes of grey, or of red, green and blue.
void SetRow(PIX* pix, int y, const unsigned char* row)
{
    l_uint32* line = pixGetData(pix) + (size_t)y * pixGetWpl(pix);
    int width = (int)pixGetWidth(pix);
    if (pixGetDepth(pix) == 32) {
        for (int x = 0; x < width; x++, row += 3) composeRGBPixel(row[0], row[1], row[2], line + x);
        return;
    }
    for (int x = 0; x < width; x++) SET_DATA_BYTE(line, x, row[x]);
}

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    LogLibraryMessage("libjpeg", text);
}

void JpegExit(j_common_ptr info)
{
    JpegMessage(info);
    longjmp(((JpegErrors*)info->err)->jump, 1);
}

}  // namespace

DecodedImage DecodePng(const unsigned char* bytes, size_t size, const TextWork& work, bool colour)
{
    DecodedImage out{nullptr, 0, 0};
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        LogLibraryMessage("libpng", image.message);
        return out;
    }
    out.width = image.width;
    out.height = image.height;
    if (!PixelsWithin(out.width, out.height, work)) {
        png_image_free(&image);
        return out;
    }
    // A grey image stays grey, and takes a third of the room.
    colour = colour && (image.format & PNG_FORMAT_FLAG_COLOR);
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    // A transparent scan is read as if on white paper.
    png_color white = {255, 255, 255};
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr)) {
        LogLibraryMessage("libpng", image.message);
        return out;
    }
    if (image.warning_or_error) LogLibraryMessage("libpng", image.message);
    out.pix = ImagePix(out.width, out.height, PngDpi(bytes, size), colour);
    size_t rowBytes = PNG_IMAGE_ROW_STRIDE(image);
    for (int y = 0; out.pix && y < out.height; y++) SetRow(out.pix, y, pixels.data() + (size_t)y * rowBytes);
    return out;
}

DecodedImage DecodeJpeg(const unsigned char* bytes, size_t size, const TextWork& work, bool colour)
{
    // libjpeg's errors leave by longjmp: nothing here has a destructor, and
    // what is set after setjmp and read after the jump is volatile.
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegExit;
    errors.manager.output_message = JpegMessage;
    PIX* volatile pix = nullptr;
    volatile long long width = 0, height = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        PIX* made = pix;
        if (made) pixDestroy(&made);
        return DecodedImage{nullptr, width, height};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    if (!PixelsWithin(width, height, work)) {
        jpeg_destroy_decompress(&info);
        return DecodedImage{nullptr, width, height};
    }
    // libjpeg turns no CMYK into grey: Leptonica decodes those few.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return DecodedImage{pixReadMem(bytes, size), width, height};
    }
    colour = colour && info.jpeg_color_space != JCS_GRAYSCALE;
    info.out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    int dpi = info.density_unit == 1 ? info.X_density : info.density_unit == 2 ? (int)(info.X_density * 2.54) : 0;
    pix = ImagePix(info.output_width, info.output_height, dpi, colour);
    JSAMPARRAY row = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (pix && info.output_scanline < info.output_height) {
        int y = info.output_scanline;
        if (jpeg_read_scanlines(&info, row, 1) != 1) break;
        SetRow(pix, y, row[0]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return DecodedImage{pix, width, height};
}

DecodedImage DecodeByLeptonica(const unsigned char* bytes, size_t size, const TextWork& work)
{
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeaderMem(bytes, size, &format, &width, &height, &bps, &spp, &colormap) != 0)
        return DecodedImage{nullptr, 0, 0};
    if (!PixelsWithin(width, height, work)) return DecodedImage{nullptr, width, height};
    return DecodedImage{pixReadMem(bytes, size), width, height};
}
