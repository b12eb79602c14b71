#include "platform/JpegCodec.h"

#include "common/FormatError.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace varnel {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back to the
// call that started the operation with the message kept.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

void jumpOnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

void installErrorManager(jpeg_common_struct& info, ErrorManager& errors)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    errors.base.output_message = ignoreMessage; // warnings (a truncated picture) are not printed
}

// The scale denominator (1, 2, 4 or 8) that keeps the picture at least min x min large.
unsigned scaleDenominatorFor(unsigned width, unsigned height, int minWidth, int minHeight)
{
    unsigned denominator = 1;
    if (minWidth <= 0 && minHeight <= 0)
        return denominator; // no minimum: the full size
    while (denominator < 8) {
        const unsigned next = denominator * 2;
        const long long w = (width + next - 1) / next;
        const long long h = (height + next - 1) / next;
        if (w < std::max(minWidth, 1) || h < std::max(minHeight, 1))
            break;
        denominator = next;
    }
    return denominator;
}

} // namespace

int JpegCodec::encoderQuality(long long requested)
{
    const int lowByte = int(requested & 0xFF);
    return std::clamp(lowByte, 1, 100);
}

std::string JpegCodec::encode(const Bitmap& bitmap, long long quality)
{
    if (bitmap.isNull() || bitmap.pixels.size() < std::size_t(bitmap.bytesPerLine()) * bitmap.height)
        throw std::runtime_error("JPEG: empty picture");

    jpeg_compress_struct info{};
    ErrorManager errors;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    installErrorManager(*reinterpret_cast<jpeg_common_struct*>(&info), errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error(std::string("JPEG: ") + errors.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);

    info.image_width = JDIMENSION(bitmap.width);
    info.image_height = JDIMENSION(bitmap.height);
    info.input_components = Bitmap::BytesPerPixel;
    info.in_color_space = JCS_EXT_BGRX; // the bitmap's own layout: no conversion pass
    jpeg_set_defaults(&info);           // YCbCr with a JFIF header, sequential Huffman: baseline
    jpeg_set_quality(&info, encoderQuality(quality), TRUE);
    info.dct_method = JDCT_ISLOW;

    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bitmap.row(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

Bitmap JpegCodec::decode(std::string_view jpeg, int minWidth, int minHeight)
{
    if (jpeg.empty())
        throw FormatError("JPEG: empty picture");

    jpeg_decompress_struct info{};
    ErrorManager errors;
    Bitmap bitmap;

    installErrorManager(*reinterpret_cast<jpeg_common_struct*>(&info), errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        throw FormatError(std::string("JPEG: ") + errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);

    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = 1;
    info.scale_denom = scaleDenominatorFor(info.image_width, info.image_height, minWidth, minHeight);
    if (info.scale_denom > 1) {
        // A thumbnail: speed matters more than the last bit of fidelity.
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
    }
    jpeg_calc_output_dimensions(&info);
    if ((long long)info.output_width * info.output_height > MaxDecodedPixels) {
        jpeg_destroy_decompress(&info);
        throw FormatError("JPEG: picture too large");
    }

    bitmap = Bitmap(int(info.output_width), int(info.output_height));
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap.row(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return bitmap;
}

} // namespace varnel
