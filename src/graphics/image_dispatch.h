// The one door to the image codecs: format numbers, recognising a format from its first bytes,
// decoding and encoding through the right codec, converting between formats, and the translations
// between formats, data types (four-character codes) and file-name extensions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/codecs/image_write.h"
#include "graphics/dibitmap.h"

namespace qnimg {

// Format numbers (0: none).
constexpr int32_t kFormatNone = 0, kFormatGIFRunLength = 1, kFormatGIF = 2, kFormatPNG = 3, kFormatBMP = 4,
                  kFormatPICT = 5, kFormatPCX = 6, kFormatColourIcon = 7, kFormatIconPair = 8, kFormatJPEG = 9,
                  kFormatDCX = 10;

// The 42 data-type codes; a data type is an index into this table.
constexpr int32_t kDataTypeCount = 42;
FourCC DataTypeCode(int32_t dataType);  // 'NULL' outside the table
// The display name of a data type (item n of string list 621).
constexpr int16_t kDataTypeNameList = 621;

// Format of the data: -1 for null data, 0 unrecognised (the hint instead, 0 when the hint was 1).
// With info, the format's size probe fills it (the DCX probe for `page`).
int32_t DetectImageFormat(const void* data, size_t length, ImageInfo* info, int32_t hint, int32_t page);
int32_t DetectImageHandle(MemHandle handle, ImageInfo* info, int32_t hint, int32_t page);

// The reader's status. The bitmap is replaced only when the read succeeds; a failed read leaves it
// as it was. `option` is PNG's keep-alpha flag.
StatusCode DecodeImageEx(const void* data, size_t length, int32_t format, int32_t page, CDIBitmap* bitmap,
                         int32_t option);
StatusCode DecodeImage(const void* data, size_t length, int32_t format, CDIBitmap* bitmap);
StatusCode DecodeImageHandle(MemHandle handle, int32_t format, CDIBitmap* bitmap);
StatusCode DecodeImageHandleEx(MemHandle handle, int32_t format, int32_t page, CDIBitmap* bitmap, int32_t option);
// 0 with the writer's handle in *handleOut (0 when it produced nothing); 4200 for a format that
// cannot be written (the out handle untouched). Quality 0 means 80 (JPEG only).
StatusCode EncodeImage(CDIBitmap* bitmap, MemHandle* handleOut, int32_t format, int32_t quality);
StatusCode ConvertImageHandle(MemHandle source, int32_t sourceFormat, MemHandle* handleOut, int32_t targetFormat,
                              ImageInfo* info, int32_t quality);
// The status text of the last JPEG read or write through the dispatch.
const char* LastJPEGStatus();

int32_t ImageFormatToDataType(int32_t format);
int32_t DataTypeToImageFormat(int32_t dataType);
int32_t DataTypeCodeToImageFormat(FourCC code);
FourCC ImageFormatToDataTypeCode(int32_t format);
const char* ImageFormatExtension(int32_t format);
int32_t ImageFormatFromFileName(const std::string& name);
bool EndsWithNoCase(const std::string& suffix, const std::string& text);

}  // namespace qnimg
